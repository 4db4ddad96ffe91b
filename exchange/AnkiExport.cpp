#include "AnkiExport.h"

#include <array>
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

// Without tabs, which would split the field (a tab is one byte in UTF-8).
void withoutTabs(std::string& field)
{
    for (char& c : field)
        if (c == '\t')
            c = ' ';
}

// A field in Anki's file: quoted as CSV when it holds a quote or a line
// break, or begins with '#', which Anki would take for a comment line.
void appendField(std::string& out, std::string_view field)
{
    bool quote = !field.empty() && field[0] == '#';
    for (char c : field)
        if (c == '"' || c == '\n' || c == '\r')
            quote = true;
    if (!quote) {
        out += field;
        return;
    }
    out.push_back('"');
    std::size_t from = 0;
    for (std::size_t q = field.find('"'); q != std::string_view::npos; q = field.find('"', q + 1)) {
        out.append(field.substr(from, q + 1 - from));
        out.push_back('"');
        from = q + 1;
    }
    out.append(field.substr(from));
    out.push_back('"');
}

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
std::string guidStem(std::u16string_view infinitive)
{
    static const char hex[] = "0123456789abcdef";
    std::uint64_t h = fnv1a(toUtf8(trimmed(infinitive)));
    std::string stem = "tavorin-0123456789abcdef-";
    for (std::size_t i = 8 + 15; i >= 8; --i, h >>= 4)
        stem[i] = hex[h & 0xF];
    return stem;
}

void appendGuid(std::string& out, const std::string& stem, int tense, int occurrence)
{
    out += stem;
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
    appendGuid(guid, guidStem(infinitive), tense, occurrence);
    return guid;
}

std::string ankiText(std::span<const VerbRecord> records, std::u16string_view deck)
{
    std::string deckName = toUtf8(trimmed(deck));
    for (char& c : deckName)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    if (deckName.empty())
        deckName = toUtf8(DefaultAnkiDeck);

    std::string out;
    // About 1.6 kB of notes per verb.
    out.reserve(records.size() * 1600 + 256);
    out += "#separator:tab\n";
    out += "#html:false\n";
    out += "#deck:" + deckName + "\n";
    // No #columns: named columns make Anki match them to the note type's
    // field names, which are in the profile's language; unnamed ones go by
    // position, front and back to the first two fields whatever they're called.
    out += "#guid column:3\n";
    out += "#tags column:4\n";
    out += "#if matches:update current\n";

    std::unordered_map<std::u16string, int> seen;
    std::string front;
    std::string meaning;
    std::string back;
    for (const VerbRecord& record : records) {
        const std::u16string infinitive(trimmed(record.fieldView(field::Infinitive)));
        if (infinitive.empty())
            continue;
        const int occurrence = ++seen[infinitive];
        const std::string stem = guidStem(infinitive);
        meaning.clear();
        for (int free : {field::Extra1, field::Extra2}) {
            const std::u16string_view text = trimmed(record.fieldView(free));
            if (text.empty())
                continue;
            if (!meaning.empty())
                meaning += '\n';
            appendUtf8(meaning, text);
        }
        for (int tense = 0; tense < TenseCount; ++tense) {
            back.clear();
            for (int person = 0; person < PersonCount; ++person) {
                if (!hasForm(tense, person))
                    continue;
                const std::u16string_view form = trimmed(record.fieldView(fieldOf(tense, person)));
                if (form.empty())
                    continue;
                if (!back.empty())
                    back += '\n';
                appendUtf8(back, PersonNames[static_cast<std::size_t>(person)]);
                back += ": ";
                appendUtf8(back, form);
            }
            if (back.empty())
                continue;
            if (!meaning.empty())
                back.insert(0, meaning + "\n\n");
            front.clear();
            appendUtf8(front, infinitive);
            front += "（";
            appendUtf8(front, TenseNames[static_cast<std::size_t>(tense)]);
            front += "）";
            withoutTabs(front);
            withoutTabs(back);
            appendField(out, front);
            out.push_back('\t');
            appendField(out, back);
            out.push_back('\t');
            appendGuid(out, stem, tense, occurrence);
            out.push_back('\t');
            out += ankiTenseTag(tense);
            out.push_back('\n');
        }
    }
    return out;
}

} // namespace exchange
