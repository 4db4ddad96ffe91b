#include "ModRecord.h"

#include <algorithm>
#include <vector>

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

void ModRecord::SetCurrentRecord(int n) { CurrentRecord = static_cast<std::int16_t>(n); }

void ModRecord::GoToRecord(int n)
{
    CurrentRecord = static_cast<std::int16_t>(n);
    LoadRecord();
}

void ModRecord::CloseDataFile() { DataFile.close(); }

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
    kept_ = cardRecord();
}

namespace {

bool allBlank(const VerbRecord& record)
{
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        if (!verbdata::withoutFilling(record.fieldView(i)).empty())
            return false;
    }
    return true;
}

} // namespace

void ModRecord::StoreRecord()
{
    GatherCard();
    // A record the file has never held stays out of it until it holds
    // something; one stored before is written whatever it holds.
    if (CurrentRecord > fileRecordCount() && allBlank(WorkRecord))
        return;
    // Written first: a store refused (the table replaced meanwhile) leaves
    // the card's edits still edits, and the list as the file has it.
    DataFile.write(CurrentRecord, WorkRecord);
    kept_ = WorkRecord;
    list_->setCell(CurrentRecord, 0, listForm(CurrentRecord));
    for (int column = 1; column <= 5; ++column)
        list_->setCell(CurrentRecord, column, WorkRecord.field(column - 1));
}

bool ModRecord::AddRecord()
{
    if (RecordCount >= verbdata::MaxRecords)
        return false;
    RecordCount = static_cast<std::int16_t>(RecordCount + 1);
    CurrentRecord = RecordCount;
    // The label first, so that the indicator never shows two numbers.
    indicator_->setMaximum(CurrentRecord);
    indicator_->setLabel(plainForm(CurrentRecord));
    indicator_->setPosition(CurrentRecord);
    // Read as any record made current is: what the file holds there, bytes
    // a partial record left or blanks, becomes WorkRecord; the card is
    // blanked after.
    LoadRecord();
    list_->insertRow(u"", CurrentRecord);
    ClearCard();
    return true;
}

bool ModRecord::AppendRecords(std::span<const VerbRecord> records)
{
    const std::int64_t last = fileRecordCount();
    if (last + static_cast<std::int64_t>(records.size()) > verbdata::MaxRecords)
        return false;
    DataFile.append(records);
    // Rows of records added and not stored are there already.
    const std::int64_t rows = RecordCount;
    const std::int64_t end = last + static_cast<std::int64_t>(records.size());
    std::u16string row;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int n = static_cast<int>(last + 1 + static_cast<std::int64_t>(i));
        bool hasTab = false;
        for (int f = 0; f < ListFields; ++f)
            hasTab = hasTab || records[i].fieldView(f).find(u'\t') != std::u16string_view::npos;
        // A row's text is split at tabs, so a field holding one is set as a cell.
        if (n <= rows || hasTab) {
            if (n > rows)
                list_->insertRow(u"", n);
            list_->setCell(n, 0, listForm(n));
            for (int column = 1; column <= ListFields; ++column)
                list_->setCell(n, column, records[i].field(column - 1));
            continue;
        }
        row = listForm(n);
        for (int f = 0; f < ListFields; ++f) {
            row += u'\t';
            row += records[i].fieldView(f);
        }
        list_->insertRow(row, n);
    }
    RecordCount = static_cast<std::int16_t>(std::max(rows, end));
    indicator_->setMaximum(RecordCount);
    if (CurrentRecord > last && CurrentRecord <= end)
        LoadRecord();
    return true;
}

bool ModRecord::StoreRecords(std::span<const verbdata::VerbFile::NumberedRecord> records)
{
    if (records.empty())
        return true;
    std::int64_t highest = 0;
    for (const auto& r : records)
        highest = std::max(highest, r.number);
    if (highest > verbdata::MaxRecords)
        return false;
    DataFile.writeBatch(records);
    const std::int64_t rows = RecordCount;
    // Rows past the list's go in one after the other, lowest first.
    std::vector<const verbdata::VerbFile::NumberedRecord*> order;
    for (const auto& r : records)
        order.push_back(&r);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->number < b->number; });
    bool cardAmong = false;
    for (const auto* r : order) {
        putListRow(static_cast<int>(r->number), r->record, std::max<std::int64_t>(rows, r->number - 1));
        cardAmong = cardAmong || r->number == CurrentRecord;
    }
    RecordCount = static_cast<std::int16_t>(std::max(rows, highest));
    indicator_->setMaximum(RecordCount);
    if (cardAmong)
        LoadRecord();
    return true;
}

void ModRecord::putListRow(int n, const VerbRecord& record, std::int64_t rows)
{
    if (n > rows)
        list_->insertRow(u"", n);
    list_->setCell(n, 0, listForm(n));
    for (int column = 1; column <= ListFields; ++column)
        list_->setCell(n, column, record.field(column - 1));
}

bool ModRecord::HasUnstoredEdits() const
{
    return card_ && cardRecord() != kept_;
}

VerbRecord ModRecord::cardRecord() const
{
    // As GatherCard would take it, so a card shown and left alone is no edit
    // whatever filling the record had.
    VerbRecord shown;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        shown.setField(i, card_->fieldText(i));
    return shown;
}

void ModRecord::DropUnstoredRecord()
{
    if (CurrentRecord != RecordCount || RecordCount < 1 || CurrentRecord <= fileRecordCount())
        return;
    const std::int16_t current = CurrentRecord;
    RecordCount = static_cast<std::int16_t>(RecordCount - 1);
    list_->removeLastRow(current);
    // A lower maximum moves the indicator's position down with it, and its
    // change handling reads that record; the caller moves on from here.
    indicator_->setMaximum(RecordCount);
    CurrentRecord = current;
}

void ModRecord::ClearCard()
{
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        SavedRecord.setField(i, u"");
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        card_->setFieldText(i, u"");
    kept_ = cardRecord();
}

void ModRecord::RevertRecord()
{
    WorkRecord = SavedRecord;
    ShowRecord();
}

void ModRecord::OpenDataFile(const std::string& fileName) { openDataFile(fileName, false); }

void ModRecord::OpenDataFileToRead(const std::string& fileName) { openDataFile(fileName, true); }

void ModRecord::openDataFile(const std::string& fileName, bool toRead)
{
    RecordLength = verbdata::FileRecordLength;
    if (toRead)
        DataFile.openToRead(fileName, RecordLength);
    else
        DataFile.open(fileName, RecordLength);
    const std::int64_t count = fileRecordCount();
    if (count > verbdata::MaxRecords) {
        DataFile.close();
        throw verbdata::FileError(verbdata::FileError::Operation::Open, fileName,
                                  verbdata::FileError::Kind::TooManyRecords);
    }
    RecordCount = static_cast<std::int16_t>(count);
}

namespace {

// A record as the card gives it back when it shows it unedited.
VerbRecord asShown(const VerbRecord& record)
{
    VerbRecord shown;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        shown.setField(i, verbdata::withoutFilling(record.fieldView(i)));
    return shown;
}

} // namespace

void ModRecord::setListRow(int n)
{
    VerbRecord record;
    DataFile.read(n, record);
    list_->setCell(n, 0, listForm(n));
    for (int column = 1; column <= ListFields; ++column)
        list_->setCell(n, column, record.field(column - 1));
}

Reopened ModRecord::reopenReplaced()
{
    Reopened out;
    const bool edits = HasUnstoredEdits();
    const VerbRecord ours = card_ ? cardRecord() : WorkRecord;
    const VerbRecord base = kept_;
    const std::int64_t oldFile = fileRecordCount();
    const int oldRows = RecordCount;
    const bool newCard = CurrentRecord > oldFile;
    const verbdata::Replacement replacement = DataFile.reopenReplaced();
    out.refusal = replacement.refusal;
    if (!out.reopened())
        return out;
    const std::int64_t newFile = replacement.newCount;
    out.changed = static_cast<int>(replacement.changed.size());
    out.added = static_cast<int>(std::max<std::int64_t>(newFile - oldFile, 0));
    out.removed = static_cast<int>(std::max<std::int64_t>(oldFile - newFile, 0));

    // The card's record went with the other side's: an edited card becomes
    // a new record after the last, an unedited one shows the last.
    const bool recordGone = !newCard && CurrentRecord > newFile;
    const bool cardIsNew = newCard || (recordGone && edits);
    if (list_) {
        for (const std::int64_t n : replacement.changed)
            setListRow(static_cast<int>(n));
        if (newFile < oldFile) {
            list_->removeLastRow(static_cast<int>(newFile + 1));
            if (cardIsNew)
                list_->insertRow(u"", static_cast<int>(newFile + 1));
        }
        // Before the row of a new card, which moves down with them.
        for (std::int64_t n = oldFile + 1; n <= newFile; ++n) {
            list_->insertRow(u"", static_cast<int>(n));
            setListRow(static_cast<int>(n));
        }
    }
    RecordCount = static_cast<std::int16_t>(newFile + (cardIsNew ? 1 : 0));
    if (cardIsNew) {
        CurrentRecord = RecordCount;
        if (recordGone) {
            out.cardRecordChanged = true;
            for (int i = 0; i < VerbRecord::FieldCount; ++i)
                SavedRecord.setField(i, u"");
            kept_ = asShown(SavedRecord);
        }
    } else if (recordGone) {
        out.cardRecordChanged = true;
        CurrentRecord = static_cast<std::int16_t>(newFile);
        if (card_)
            LoadRecord();
    } else if (std::binary_search(replacement.changed.begin(), replacement.changed.end(), CurrentRecord)) {
        out.cardRecordChanged = true;
        if (!edits) {
            if (card_)
                LoadRecord();
        } else {
            VerbRecord theirs;
            DataFile.read(CurrentRecord, theirs);
            WorkRecord = theirs;
            SavedRecord = theirs;
            kept_ = asShown(theirs);
            for (int i = 0; i < VerbRecord::FieldCount; ++i) {
                if (ours.fieldView(i) == kept_.fieldView(i))
                    continue;
                FieldChoice choice;
                choice.field = i;
                choice.here = card_->fieldText(i);
                choice.there = std::u16string(verbdata::withoutFilling(theirs.fieldView(i)));
                choice.takeThere = ours.fieldView(i) == base.fieldView(i);
                out.choices.push_back(std::move(choice));
            }
            ChooseFields(out.choices);
        }
    }
    out.cardKeptEdits = edits && HasUnstoredEdits();

    if (indicator_) {
        // The position first where the maximum goes down, so that it is
        // never moved by the maximum: that would read the record over the card.
        if (RecordCount >= oldRows)
            indicator_->setMaximum(RecordCount);
        indicator_->setLabel(plainForm(CurrentRecord));
        indicator_->setPosition(CurrentRecord);
        if (RecordCount < oldRows)
            indicator_->setMaximum(RecordCount);
    }
    if (list_ && CurrentRecord >= 1)
        list_->setCell(CurrentRecord, 0, CurrentRecord <= newFile ? listForm(CurrentRecord) : u"");
    return out;
}

void ModRecord::ChooseFields(const std::vector<FieldChoice>& choices)
{
    if (!card_)
        return;
    for (const FieldChoice& choice : choices)
        card_->setFieldText(choice.field, choice.takeThere ? choice.there : choice.here);
}

void ModRecord::ReadListRows(const ListRowsBlock& take)
{
    const std::int64_t count = fileRecordCount();
    RecordCount = static_cast<std::int16_t>(count);
    if (count == 0)
        return;
    // Blocks of a size that stays in the processor's cache.
    constexpr int BlockRecords = 128;
    std::vector<char16_t> cells(static_cast<std::size_t>(BlockRecords) * ListFields * VerbRecord::FieldWidth);
    for (std::int64_t first = 1; first <= count; first += BlockRecords) {
        const int n = static_cast<int>(std::min<std::int64_t>(BlockRecords, count - first + 1));
        DataFile.readFields(first, n, ListFields, cells.data());
        take(static_cast<int>(first), n, cells.data());
    }
    DataFile.read(count, WorkRecord);
}

std::int64_t ModRecord::fileRecordCount()
{
    return verbdata::recordCount(DataFile.length(), RecordLength);
}

bool ModRecord::isBeyondStored(std::int64_t n)
{
    return verbdata::isBeyondStored(n, DataFile.length(), RecordLength);
}

void ModRecord::ReadStoredRecord(std::int64_t n, verbdata::VerbRecord& into) { DataFile.read(n, into); }

void ModRecord::ReadStoredFields(std::int64_t first, std::int64_t count, int fieldCount, char16_t* out)
{
    DataFile.readFields(first, count, fieldCount, out);
}

void ModRecord::ReadStoredBytes(std::int64_t first, std::int64_t count, char* out)
{
    DataFile.readRecords(first, count, out);
}

RecordSearchHits ModRecord::FindRecords(const RecordSearch& search, const RecordSearchOverlay& overlay)
{
    return search.run(DataFile, RecordCount, overlay);
}

} // namespace editing
