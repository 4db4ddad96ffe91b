/*
 * Looks up the display names of fields, tenses and persons by index, throwing std::out_of_range
 * for an index outside the table. The field names are joined from the tense titles and a form
 * number on first use; all the views returned point to static storage and stay valid until the
 * program ends.
 */
#include "FieldNames.h"

#include <array>
#include <stdexcept>
#include <string>

#include "verbdata/VerbRecord.h"

namespace exchange {

namespace {

// Needs one entry for each field before FirstForm, since fieldName indexes it directly.
constexpr std::array<std::u16string_view, 5> Heads = {u"不定法", u"過去分詞", u"現在分詞", u"追加項目 1", u"追加項目 2"};

constexpr std::array<std::u16string_view, TenseCount> Tenses = {
    u"直説法現在", u"直説法不完了過去", u"直説法未来", u"接続法現在",
    u"接続法過去 ra 形", u"直説法過去未来", u"直説法過去", u"命令法",
};

constexpr std::array<std::u16string_view, PersonCount> Persons = {
    u"yo", u"tú", u"él/ella/usted", u"nosotros", u"vosotros", u"ellos/ustedes",
};

} // namespace

std::u16string_view fieldName(int index)
{
    static const std::array<std::u16string, verbdata::VerbRecord::FieldCount> names = [] {
        std::array<std::u16string, verbdata::VerbRecord::FieldCount> n;
        for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i) {
            if (i < verbdata::VerbRecord::FirstForm) {
                n[i] = Heads[i];
            } else {
                const int form = i - verbdata::VerbRecord::FirstForm;
                // Field 18 is form 13: 13 / 6 picks tense 2 and 13 % 6 leaves 1, giving "直説法未来 2".
                // The single digit holds while PersonCount is at most 9.
                n[i] = std::u16string(Tenses[form / PersonCount]) + u' ' + char16_t(u'1' + form % PersonCount);
            }
        }
        return n;
    }();
    if (index < 0 || index >= verbdata::VerbRecord::FieldCount)
        throw std::out_of_range("field index out of range");
    return names[static_cast<std::size_t>(index)];
}

std::u16string_view tenseName(int tense)
{
    if (tense < 0 || tense >= TenseCount)
        throw std::out_of_range("tense out of range");
    return Tenses[static_cast<std::size_t>(tense)];
}

std::u16string_view personName(int person)
{
    if (person < 0 || person >= PersonCount)
        throw std::out_of_range("person out of range");
    return Persons[static_cast<std::size_t>(person)];
}

} // namespace exchange
