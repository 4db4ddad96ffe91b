#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ExportFields.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

inline constexpr std::u16string_view DefaultAnkiDeck = u"Tavorin スペイン語動詞";

// A text file that Anki imports as it is (UTF-8, LF line ends), following
// its text-import file headers:
//   #separator:tab
//   #html:false
//   #deck:<deck>
//   #guid column:3
//   #tags column:4
//   #if matches:update current
// No #columns: with column names Anki maps a column to the note type's
// field of the same name, and the stock Basic type's fields are named in
// the profile's language ("表面"/"裏面", "Front"/"Back" ...). Without them
// it maps by position: the first two columns to the first two fields. No
// #notetype either, for the same reason: the import takes the type chosen
// in its dialog.
//
// One note per verb and tense, in the table's order: the front is the
// infinitive and the tense's Japanese name, "hablar（直説法現在）"; the back
// begins with the record's two free fields (the meaning the learner wrote),
// one line each, and an empty line when there are any; then the tense's
// forms, one "person: form" line each (a form left empty is left out, and
// so is the imperative's first slot, which has no person). A tense whose
// forms are all empty gives no note, nor does a record without an
// infinitive. The back's line breaks are kept by quoting the field as CSV
// does, which Anki reads; a tab inside a field is written as a blank, since
// it would split the field.
//
// The ID is stable per infinitive and tense (ankiGuid), and the "if
// matches" header makes Anki update the notes it already has on a second
// import instead of keeping them as they are. The tag names the tense:
// tavorin::presente ... Anki replaces an updated note's tags with the
// file's, so tags added in Anki to an updated note are dropped.
std::string ankiText(std::span<const verbdata::VerbRecord> records, std::u16string_view deck = DefaultAnkiDeck);
// The same of a table's stored records, read in blocks.
std::string ankiText(const StoredRecords& records, std::u16string_view deck = DefaultAnkiDeck);

// ankiText record by record: the headers first, then each record's notes
// as it comes, for a caller that hands the bytes on as they grow.
class AnkiWriter {
public:
    explicit AnkiWriter(std::u16string_view deck = DefaultAnkiDeck);

    void record(const ExportFields& fields);

    void reserve(std::size_t bytes) { room(bytes); }
    // What is written since the start or the last clear().
    std::string_view bytes() const { return std::string_view(out_.data(), used_); }
    std::string take()
    {
        out_.resize(used_);
        used_ = 0;
        return std::move(out_);
    }
    // Forgets what is written (handed on), keeping its room.
    void clear() { used_ = 0; }

private:
    // Makes room for `bytes` more past what is written; the room is kept
    // across clear(), so that a stream fills it without clearing it first.
    char* room(std::size_t bytes);
    void put(std::string_view bytes);

    // Its first used_ bytes are written.
    std::string out_;
    std::size_t used_ = 0;
    // How many records so far had each infinitive.
    std::unordered_map<std::string, int> seen_;
};

// "tavorin-" + 16 hex digits of the infinitive (without surrounding blanks)
// + "-" + the tense's index; a later record with the same infinitive gets
// "-2", "-3" ... after it, as its `occurrence`.
std::string ankiGuid(std::u16string_view infinitive, int tense, int occurrence = 1);

// The tag of a tense: ASCII without blanks.
std::string_view ankiTenseTag(int tense);

} // namespace exchange
