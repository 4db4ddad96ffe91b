#include "ModRecord.h"

namespace editing {

using verbdata::VerbRecord;

namespace {

std::u16string digits(int number)
{
    std::string ascii = std::to_string(number);
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

std::u16string plainForm(int number) { return digits(number); }
std::u16string listForm(int number)
{
    std::u16string text(1, u' ');
    text += digits(number);
    return text;
}

ModRecord::ModRecord(verbdata::SystemCalls& calls)
    : DataFile(calls)
{
}

void ModRecord::ShowRecord()
{
    // The card gets each value without its filling, so the caret lands
    // after the value and nothing typed after it is lost; GatherCard fills
    // again, and an unedited record is written back as it was.
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        card_->setFieldText(i, std::u16string(verbdata::withoutFilling(WorkRecord.fieldView(i))));
}

void ModRecord::GatherCard()
{
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        WorkRecord.setField(i, card_->fieldText(i));
}

void ModRecord::LoadRecord()
{
    DataFile.read(CurrentRecord, WorkRecord);
    SavedRecord = WorkRecord;
    ShowRecord();
}

void ModRecord::StoreRecord()
{
    GatherCard();
    list_->setCell(CurrentRecord, 0, listForm(CurrentRecord));
    for (int column = 1; column <= 5; ++column)
        list_->setCell(CurrentRecord, column, WorkRecord.field(column - 1));
    DataFile.write(CurrentRecord, WorkRecord);
}

bool ModRecord::AddRecord()
{
    if (RecordCount >= verbdata::MaxRecords)
        return false;
    RecordCount = static_cast<std::int16_t>(RecordCount + 1);
    CurrentRecord = RecordCount;
    indicator_->setMaximum(CurrentRecord);
    indicator_->setPosition(CurrentRecord);
    indicator_->setLabel(plainForm(CurrentRecord));
    list_->insertRow(u"", CurrentRecord);
    ClearCard();
    return true;
}

void ModRecord::ClearCard()
{
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        SavedRecord.setField(i, u"");
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        card_->setFieldText(i, u"");
}

void ModRecord::RevertRecord()
{
    WorkRecord = SavedRecord;
    ShowRecord();
}

std::int64_t ModRecord::fileRecordCount()
{
    return verbdata::recordCount(DataFile.length(), RecordLength);
}

bool ModRecord::isBeyondStored(std::int64_t n)
{
    return verbdata::isBeyondStored(n, DataFile.length(), RecordLength);
}

} // namespace editing
