#include "exchange/AnkiExport.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "exchange/FieldNames.h"
#include "exchange/Utf8.h"

namespace exchange {

namespace {

using verbdata::VerbRecord;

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

std::u16string_view trimmed(std::u16string_view text)
{
    text = verbdata::withoutFilling(text);
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    return text;
}

// Without tabs, which would split the field, and without line breaks where
// the field is one line.
std::u16string oneField(std::u16string_view text, bool keepLineBreaks)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c == u'\t' || (!keepLineBreaks && (c == u'\n' || c == u'\r')))
            c = u' ';
    return out;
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
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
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

std::string ankiGuid(std::u16string_view infinitive, int tense, int occurrence)
{
    static const char hex[] = "0123456789abcdef";
    std::uint64_t h = fnv1a(toUtf8(trimmed(infinitive)));
    std::string digest(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4)
        digest[static_cast<std::size_t>(i)] = hex[h & 0xF];
    std::string guid = "tavorin-";
    guid += digest;
    guid += '-';
    guid += std::to_string(tense);
    if (occurrence > 1) {
        guid += '-';
        guid += std::to_string(occurrence);
    }
    return guid;
}

std::string ankiText(std::span<const VerbRecord> records, std::u16string_view deck)
{
    std::u16string deckName = oneField(trimmed(deck), false);
    if (deckName.empty())
        deckName = DefaultAnkiDeck;

    std::string out;
    out += "#separator:tab\n";
    out += "#html:false\n";
    out += "#deck:" + toUtf8(deckName) + "\n";
    out += "#columns:表面\t裏面\tID\tタグ\n";
    out += "#guid column:3\n";
    out += "#tags column:4\n";

    std::unordered_map<std::u16string, int> seen;
    std::u16string front;
    std::u16string back;
    for (const VerbRecord& record : records) {
        const std::u16string infinitive(trimmed(record.fieldView(0)));
        if (infinitive.empty())
            continue;
        const int occurrence = ++seen[infinitive];
        for (int tense = 0; tense < TenseCount; ++tense) {
            back.clear();
            for (int person = tense == ImperativeTense ? 1 : 0; person < PersonCount; ++person) {
                const std::u16string_view form =
                    trimmed(record.fieldView(VerbRecord::FirstForm + tense * PersonCount + person));
                if (form.empty())
                    continue;
                if (!back.empty())
                    back += u'\n';
                back += personName(person);
                back += u": ";
                back += form;
            }
            if (back.empty())
                continue;
            front = infinitive;
            front += u"（";
            front += tenseName(tense);
            front += u"）";
            appendField(out, toUtf8(oneField(front, true)));
            out.push_back('\t');
            appendField(out, toUtf8(oneField(back, true)));
            out.push_back('\t');
            out += ankiGuid(infinitive, tense, occurrence);
            out.push_back('\t');
            out += ankiTenseTag(tense);
            out.push_back('\n');
        }
    }
    return out;
}

} // namespace exchange
