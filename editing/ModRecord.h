#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "CardView.h"
#include "ListView.h"
#include "RecordIndicator.h"
#include "RecordSearch.h"
#include "Reopened.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"

namespace editing {

// The state all windows share and the operations that carry a record
// between the data file, the card and the list.
class ModRecord {
public:
    explicit ModRecord(verbdata::SystemCalls& calls = verbdata::SystemCalls::real());

    void attachCard(CardView* card) { card_ = card; }
    void attachList(ListView* list) { list_ = list; }
    void attachIndicator(RecordIndicator* indicator) { indicator_ = indicator; }
    // The card attached, if any, read only: the find window searches what
    // it shows.
    const CardView* cardView() const { return card_; }

    // The shared state, read by the windows; only the operations below
    // change it.
    const verbdata::VerbRecord& workRecord() const { return WorkRecord; }
    const verbdata::VerbRecord& savedRecord() const { return SavedRecord; }
    std::int16_t recordLength() const { return RecordLength; }
    std::int16_t recordCount() const { return RecordCount; }
    std::int16_t currentRecord() const { return CurrentRecord; }
    // The open file's name, journal and state; reading and writing go
    // through the operations.
    const verbdata::VerbFile& dataFile() const { return DataFile; }

    // Makes n the current record, not yet read: the card's loading reads it.
    void SetCurrentRecord(int n);
    // Makes n the current record and loads it, as the handlers step.
    void GoToRecord(int n);
    void CloseDataFile();

    void ShowRecord();
    void GatherCard();
    void LoadRecord();
    // A record added and not yet in the file whose 53 fields are all blank
    // is not written, nor its list row set: an untouched new card leaves no
    // blank record behind.
    void StoreRecord();
    // Whether the card differs from the record as the file holds it: as it
    // was read or last stored, or blank for a record just added.
    bool HasUnstoredEdits() const;
    // A record added and still not in the file, the last one, taken back
    // when the card moves on without it: RecordCount goes down by one, its
    // row goes from the list (the new-entry row takes its place) and the
    // indicator's maximum with it. CurrentRecord stays as it was, for the
    // caller to move on from; nothing is done for any other record.
    void DropUnstoredRecord();
    // A new record after the last: RecordCount and CurrentRecord go up by
    // one, the indicator is set to it, the record is loaded (what the file
    // holds there, in WorkRecord), its list row goes in and the card is
    // cleared. False, with nothing changed, when the file already has the
    // most records it may hold; the windows tell the user.
    bool AddRecord();
    void ClearCard();
    void RevertRecord();
    // Appends `records` after the last record the file holds, all or none
    // (VerbFile::append), and gives the list their rows and the indicator
    // its new maximum; CurrentRecord and the records before stay. A record
    // added and not stored has no bytes, so the batch takes its number: its
    // row gets the first record's cells and the card shows that record
    // (store the card first to keep what was typed there); any other card
    // stays as it is. False, with nothing written, when the table would
    // pass MaxRecords; a failure throws FileError, the file as before.
    bool AppendRecords(std::span<const verbdata::VerbRecord> records);

    // Writes `records` by number in one batch (VerbFile::writeBatch): some
    // the file holds, some after its last, as a merge of two tables gives
    // them. Their list rows are set or put in, the indicator's maximum
    // follows, and the card, when its record is among them, shows what the
    // file now holds (store the card first to keep what was typed there).
    // False, with nothing written, when the table would pass MaxRecords; a
    // failure throws FileError, the file as before.
    bool StoreRecords(std::span<const verbdata::VerbFile::NumberedRecord> records);

    // Start-up: sets RecordLength, opens the data file into DataFile and
    // sets RecordCount from its length. A file holding more records than
    // record numbers reach is closed again and refused (FileError of kind
    // TooManyRecords), as is any file the file layer refuses.
    void OpenDataFile(const std::string& fileName);
    // The same for what only reads the table (the command line's check,
    // search and exports): VerbFile::openToRead, beside other readers, with
    // no journal made and nothing written.
    void OpenDataFileToRead(const std::string& fileName);

    // Whether the table's name leads to another file than the open one
    // (VerbFile::nameLeadsToAnotherFile): a synchroniser or an editor put
    // a new table in its place.
    bool tableReplaced() const { return DataFile.nameLeadsToAnotherFile(); }
    // Takes the table now at the name in place of the open one when it is
    // a sound table (VerbFile::reopenReplaced), and carries the change to
    // the windows: the list's rows of records that changed, came or went,
    // the indicator's maximum and position. The card keeps its edits not
    // stored: on a record the other side left alone nothing changes; a
    // new record not stored takes the number after the new table's last;
    // a card without edits shows its record as the new table has it. A
    // card with edits whose record the other side changed too shows, for
    // each field where the two differ, the default of its FieldChoice,
    // and the choices are returned for the user (ChooseFields); nothing is
    // stored. A refusal changes nothing. A failure throws FileError.
    Reopened reopenReplaced();
    // The card takes each field's chosen value, as edits not stored.
    void ChooseFields(const std::vector<FieldChoice>& choices);

    // The list's rows, a block at a time: `take(first, count, cells)` gets
    // records first .. first + count - 1, each as its five list fields of
    // VerbRecord::FieldWidth units, filling blanks included, one after the
    // other. The rows are those of the open file's count; reading them
    // leaves WorkRecord holding the last record, as reading every record
    // through it does.
    using ListRowsBlock = std::function<void(int first, int count, const char16_t* cells)>;
    void ReadListRows(const ListRowsBlock& take);
    static constexpr int ListFields = 5;
    static constexpr int ListFieldWidth = verbdata::VerbRecord::FieldWidth;

    // The count of the open file by the rounding rule.
    std::int64_t fileRecordCount();
    // Whether record n is beyond what the open file holds whole.
    bool isBeyondStored(std::int64_t n);

    // Record n as the open file holds it, into `into`; WorkRecord and
    // SavedRecord stay as they are, so a card being edited loses nothing.
    // The drill reads its answers this way.
    void ReadStoredRecord(std::int64_t n, verbdata::VerbRecord& into);
    // Fields 0 .. fieldCount - 1 of records first .. first + count - 1 as
    // the open file holds them (VerbFile::readFields); nothing else changes.
    void ReadStoredFields(std::int64_t first, std::int64_t count, int fieldCount, char16_t* out);
    // The bytes of records first .. first + count - 1 as the open file
    // holds them, undecoded (VerbFile::readRecords): count * recordLength()
    // bytes, blanks where the file ends; nothing else changes. For what
    // only needs to know where a field is blank, without decoding it.
    void ReadStoredBytes(std::int64_t first, std::int64_t count, char* out);
    // The search over the open file's records, the card's overlay given.
    RecordSearchHits FindRecords(const RecordSearch& search, const RecordSearchOverlay& overlay = {});

private:
    void openDataFile(const std::string& fileName, bool toRead);
    // Record n's row in the list: set when the list has it (`rows` of them), put in after.
    void putListRow(int n, const verbdata::VerbRecord& record, std::int64_t rows);
    verbdata::VerbRecord cardRecord() const;
    // Record n's list row as the open file holds it.
    void setListRow(int n);

    verbdata::VerbRecord WorkRecord;
    verbdata::VerbRecord SavedRecord;
    std::int16_t RecordLength = 0;
    std::int16_t RecordCount = 0;
    verbdata::VerbFile DataFile;
    std::int16_t CurrentRecord = 0;

    CardView* card_ = nullptr;
    ListView* list_ = nullptr;
    RecordIndicator* indicator_ = nullptr;
    // The record as the file holds it for the card, what HasUnstoredEdits
    // compares with: SavedRecord stays as read, for revert, also after a store.
    verbdata::VerbRecord kept_;
};

// "12"
std::u16string plainForm(int number);
// " 12"
std::u16string listForm(int number);

} // namespace editing
