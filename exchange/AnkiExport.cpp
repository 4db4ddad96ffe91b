#include "AnkiExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "Utf8.h"
#include "vocabulary/Names.h"

namespace exchange {

namespace {

using verbdata::VerbRecord;
using verbdata::trimmed;
using namespace vocabulary;

constexpr std::array<std::string_view, TenseCount> Tags = {
    "tavorin::presente",
    "tavorin::imperfecto",
    "tavorin::futuro",
    "tavorin::presente_subjuntivo",
    "tavorin::imperfecto_subjuntivo_ra",
    "tavorin::condicional",
    "tavorin::preterito",
    "tavorin::imperativo",
};

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace

std::string_view ankiTenseTag(int tense)
{
    if (tense < 0 || tense >= TenseCount)
        throw std::out_of_range("tense out of range");
    return Tags[static_cast<std::size_t>(tense)];
}

namespace {

// "tavorin-" and the infinitive's digest, then "-": the part of the IDs
// that the tenses of one verb share.
// `infinitive` in UTF-8, without surrounding blanks.
std::string guidStem(std::string_view infinitive)
{
    static const char hex[] = "0123456789abcdef";
    std::uint64_t h = fnv1a(infinitive);
    std::string stem = "tavorin-0123456789abcdef-";
    for (std::size_t i = 8 + 15; i >= 8; --i, h >>= 4)
        stem[i] = hex[h & 0xF];
    return stem;
}

void appendGuid(std::string& out, const std::string& stem, int tense, int occurrence)
{
    out += stem;
    if (tense >= 0 && tense < 10)
        out += static_cast<char>('0' + tense);
    else
        out += std::to_string(tense);
    if (occurrence > 1) {
        out += '-';
        out += std::to_string(occurrence);
    }
}

} // namespace

std::string ankiGuid(std::u16string_view infinitive, int tense, int occurrence)
{
    std::string guid;
    appendGuid(guid, guidStem(toUtf8(trimmed(infinitive))), tense, occurrence);
    return guid;
}

namespace {

// Without the leading blanks (the trailing ones are gone already): as
// trimmed() has it, blanks being one byte in UTF-8 too.
std::string_view trimmedUtf8(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// The tenses' and persons' names in UTF-8, made once.
struct Utf8Names {
    std::array<std::string, TenseCount> tenses;
    // By tense: the imperative's persons are its own.
    std::array<std::array<std::string, PersonCount>, TenseCount> persons;
    Utf8Names()
    {
        for (std::size_t t = 0; t < tenses.size(); ++t) {
            tenses[t] = toUtf8(TenseNames[t]);
            for (std::size_t p = 0; p < PersonCount; ++p)
                persons[t][p] = toUtf8(vocabulary::personName(static_cast<int>(t), static_cast<int>(p))) + ": ";
        }
    }
};

const Utf8Names& utf8Names()
{
    static const Utf8Names names;
    return names;
}

} // namespace

AnkiWriter::AnkiWriter(std::u16string_view deck)
{
    std::string deckName = toUtf8(trimmed(deck));
    for (char& c : deckName)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    if (deckName.empty())
        deckName = toUtf8(DefaultAnkiDeck);

    put("#separator:tab\n");
    put("#html:false\n");
    put("#deck:" + deckName + "\n");
    // No #columns: named columns make Anki match them to the note type's
    // field names, which are in the profile's language; unnamed ones go by
    // position, front and back to the first two fields whatever they're called.
    put("#guid column:3\n");
    put("#tags column:4\n");
    put("#if matches:update current\n");
}

char* AnkiWriter::room(std::size_t bytes)
{
    if (out_.size() - used_ < bytes)
        out_.resize(std::max(out_.size() * 2, used_ + bytes));
    return out_.data() + used_;
}

void AnkiWriter::put(std::string_view bytes)
{
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
}

namespace {

// A piece of a field: whether it has what makes Anki's file quote the
// field (a quote, a line break) or what must be written otherwise (a tab,
// which would split the field, or the quote that quoting doubles).
struct Piece {
    std::string_view text;
    bool special = false;
    bool plain = true; // no tab, no quote: written as it is
};

// What each byte makes of a piece: 1 special, 2 not plain.
constexpr std::array<std::uint8_t, 256> ByteKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    kinds['"'] = 3;
    kinds['\n'] = 1;
    kinds['\r'] = 1;
    kinds['\t'] = 2;
    return kinds;
}();

Piece piece(std::string_view text)
{
    unsigned kind = 0;
    for (char c : text)
        kind |= ByteKinds[static_cast<unsigned char>(c)];
    return Piece{text, (kind & 1) != 0, (kind & 2) == 0};
}

// The piece as it goes between the quotes of a field: tabs as blanks,
// quotes doubled. When the field is written without quotes it has no quote
// to double, so these are its bytes either way.
char* putPiece(char* p, const Piece& piece)
{
    if (piece.plain) {
        std::memcpy(p, piece.text.data(), piece.text.size());
        return p + piece.text.size();
    }
    for (char c : piece.text) {
        if (c == '\t') {
            *p++ = ' ';
            continue;
        }
        if (c == '"')
            *p++ = '"';
        *p++ = c;
    }
    return p;
}

char* putBytes(char* p, std::string_view bytes)
{
    std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
}

// Closes the field that began with a quote at `open` and ends at `p`: one
// that needs no quotes (no quote, no line break, no leading '#') loses the
// opening one.
char* closeField(char* open, char* p, bool special)
{
    if (special || (p > open + 1 && open[1] == '#')) {
        *p++ = '"';
        return p;
    }
    std::memmove(open, open + 1, static_cast<std::size_t>(p - open - 1));
    return p - 1;
}

// The most one record gives: per tense, a front of the infinitive (each
// byte at most doubled) and the tense's name, a back of the two free
// fields and the six persons' lines (doubled at most), the ID and the tag.
constexpr std::size_t FieldBytes = 3 * verbdata::VerbRecord::FieldWidth;
constexpr std::size_t MostNameBytes = 64;
constexpr std::size_t MostRecordBytes =
    TenseCount * (2 * FieldBytes + 2 * MostNameBytes + 2 * (2 * FieldBytes + 4 + PersonCount * (MostNameBytes + 2 * FieldBytes + 1)) +
                  64 + MostNameBytes + 8);

} // namespace

void AnkiWriter::record(const ExportFields& fields)
{
    const Utf8Names& names = utf8Names();
    const std::string_view infinitive = trimmedUtf8(fields.field(field::Infinitive));
    if (infinitive.empty())
        return;
    const int occurrence = ++seen_[std::string(infinitive)];
    const std::string stem = guidStem(infinitive);
    std::string number;
    if (occurrence > 1) {
        number = "-";
        number += std::to_string(occurrence);
    }

    const Piece front = piece(infinitive);
    std::array<Piece, 2> meaning;
    int meanings = 0;
    for (int free : {field::Extra1, field::Extra2}) {
        const std::string_view text = trimmedUtf8(fields.field(free));
        if (!text.empty())
            meaning[static_cast<std::size_t>(meanings++)] = piece(text);
    }
    // Each tense's forms, and which persons have one.
    std::array<Piece, vocabulary::FormCount> forms;
    std::array<unsigned, TenseCount> persons{};
    for (int tense = 0; tense < TenseCount; ++tense) {
        for (int person = 0; person < PersonCount; ++person) {
            const int form = fieldOf(tense, person);
            Piece& p = forms[static_cast<std::size_t>(form - field::FirstForm)];
            p = piece(trimmedUtf8(fields.field(form)));
            if (hasForm(tense, person) && !p.text.empty())
                persons[static_cast<std::size_t>(tense)] |= 1u << person;
        }
    }

    char* const start = room(MostRecordBytes);
    char* p = start;
    for (int tense = 0; tense < TenseCount; ++tense) {
        const auto t = static_cast<std::size_t>(tense);
        if (persons[t] == 0)
            continue;

        char* open = p;
        *p++ = '"';
        p = putPiece(p, front);
        p = putBytes(p, "（");
        p = putBytes(p, names.tenses[t]);
        p = putBytes(p, "）");
        p = closeField(open, p, front.special);
        *p++ = '\t';

        open = p;
        *p++ = '"';
        bool special = meanings > 0;
        for (int m = 0; m < meanings; ++m) {
            if (m > 0)
                *p++ = '\n';
            p = putPiece(p, meaning[static_cast<std::size_t>(m)]);
        }
        if (meanings > 0)
            p = putBytes(p, "\n\n");
        bool first = true;
        for (unsigned left = persons[t]; left != 0; left &= left - 1) {
            const int person = std::countr_zero(left);
            const Piece& form = forms[static_cast<std::size_t>(fieldOf(tense, person) - field::FirstForm)];
            if (!first) {
                *p++ = '\n';
                special = true;
            }
            first = false;
            p = putBytes(p, names.persons[t][static_cast<std::size_t>(person)]);
            p = putPiece(p, form);
            special = special || form.special;
        }
        for (int m = 0; m < meanings; ++m)
            special = special || meaning[static_cast<std::size_t>(m)].special;
        p = closeField(open, p, special);
        *p++ = '\t';

        p = putBytes(p, stem);
        if (tense < 10)
            *p++ = static_cast<char>('0' + tense);
        p = putBytes(p, number);
        *p++ = '\t';
        p = putBytes(p, Tags[t]);
        *p++ = '\n';
    }
    assert(static_cast<std::size_t>(p - start) <= MostRecordBytes);
    used_ += static_cast<std::size_t>(p - start);
}

namespace {

std::string wholeAnki(RecordFeed feed, std::u16string_view deck)
{
    AnkiWriter writer(deck);
    // About 1.8 kB of notes per verb.
    writer.reserve(static_cast<std::size_t>(feed.count()) * 1900 + 256);
    ExportFields fields;
    while (feed.next(fields))
        writer.record(fields);
    return writer.take();
}

} // namespace

std::string ankiText(std::span<const VerbRecord> records, std::u16string_view deck)
{
    return wholeAnki(RecordFeed(records), deck);
}

std::string ankiText(const StoredRecords& records, std::u16string_view deck)
{
    return wholeAnki(RecordFeed(records), deck);
}

} // namespace exchange
