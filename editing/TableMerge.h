#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"

namespace editing {

class ModRecord;

// A second table as the merge reads it: its records when it is a sound
// table, or why it is refused.
struct OtherTable {
    enum class Verdict {
        Sound,
        // Its length is not a whole number of records: cut short while it
        // was copied or written.
        Torn,
        // Bytes that no table of this program holds: not text in a field.
        Foreign,
        // No record at all.
        Empty,
    };
    Verdict verdict = Verdict::Empty;
    std::vector<verbdata::VerbRecord> records;
    // For Foreign, the first record (from 1) and field (from 0) that is not text.
    std::int64_t record = 0;
    int field = 0;

    // The bytes of a data file judged and decoded.
    static OtherTable fromBytes(std::string_view bytes);
    // The file read whole, beside other readers (VerbFile::openToRead):
    // what is not a file, or cannot be read, throws FileError.
    static OtherTable read(const std::string& fileName);
};

// The records the open table holds, decoded, without touching the card.
std::vector<verbdata::VerbRecord> storedRecords(ModRecord& rec);

// Two versions of one table, this machine's and another's (a synchroniser's
// conflict copy, or any table the user chose), merged record by record.
//
// Records only ever grow: a table gains records at its end and edits them
// in place. So records are compared by number up to the last one both
// tables give the same infinitive (the part they still share); what either
// has after that was added on one side only. This table's stay where they
// are, the other's are appended after this table's last, so nothing added
// on either side is lost. In the shared part each field that differs is a
// difference the user decides, by default both values where they fit in
// the field's 20 bytes, joined by "/", otherwise this machine's.
class TableMerge {
public:
    enum class Choice { Both, Ours, Theirs };

    struct Difference {
        std::int64_t record = 0;
        int field = 0;
        std::u16string ours;
        std::u16string theirs;
        // Both values in one field: empty when they do not fit.
        std::u16string both;
        bool bothFits() const { return !both.empty(); }
        Choice choice = Choice::Ours;
        // The field's value the choice gives.
        const std::u16string& chosen() const;
    };

    // What joins two values kept in one field: the slash that dictionaries
    // write between two forms of one word (hubiera/hubiese), one byte in the
    // file, and in no Spanish spelling, so it reads as "either" at a glance.
    static constexpr char16_t Separator = u'/';

    TableMerge(std::vector<verbdata::VerbRecord> ours, std::vector<verbdata::VerbRecord> theirs);

    const std::vector<Difference>& differences() const { return differences_; }
    // Both is taken only where both values fit; otherwise nothing changes.
    void choose(std::size_t difference, Choice choice);

    // Records compared by number: 1 .. shared().
    std::int64_t shared() const { return shared_; }
    // This table's records after the shared part, kept where they are.
    std::int64_t oursAdded() const { return static_cast<std::int64_t>(ours_.size()) - shared_; }
    // The other's, appended after this table's last.
    std::int64_t theirsAdded() const { return static_cast<std::int64_t>(theirs_.size()) - shared_; }
    // Records in the table once merged.
    std::int64_t mergedCount() const { return static_cast<std::int64_t>(ours_.size()) + theirsAdded(); }
    // Whether the other table holds nothing this one lacks.
    bool changesNothing() const;

    // The records to write, by number: the shared records a choice changes
    // and the other's added ones after this table's last, lowest first.
    std::vector<verbdata::VerbFile::NumberedRecord> result() const;
    // Writes the result in one journaled batch (ModRecord::StoreRecords);
    // false, nothing written, when the table would pass the most records it
    // may hold.
    bool apply(ModRecord& rec) const;

    // Both values in one field, or empty when they do not fit in its 20
    // bytes. A blank value gives the other; a value already among the
    // other's alternatives gives the other.
    static std::u16string bothValues(std::u16string_view ours, std::u16string_view theirs);

private:
    std::vector<verbdata::VerbRecord> ours_;
    std::vector<verbdata::VerbRecord> theirs_;
    std::int64_t shared_ = 0;
    std::vector<Difference> differences_;
};

} // namespace editing
