#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "RecordLayout.h"

namespace vocabulary {

// The tenses' titles as the card shows them, in its order.
inline constexpr std::array<std::u16string_view, TenseCount> TenseNames = {
    u"直説法現在", u"直説法不完了過去", u"直説法未来", u"接続法現在",
    u"接続法過去 ra 形", u"直説法過去未来", u"直説法過去", u"命令法",
};

// The tenses a drill may ask that the card does not hold, made from its
// forms: tense numbers TenseCount (8) to 15, in this order.
inline constexpr int DrillOnlyTenseCount = 8;
inline constexpr std::array<std::u16string_view, DrillOnlyTenseCount> DrillOnlyTenseNames = {
    u"直説法現在完了", u"直説法過去完了", u"直説法直前過去", u"直説法未来完了",
    u"直説法過去未来完了", u"接続法現在完了", u"接続法過去完了", u"接続法過去 se 形",
};

// The title of tense `tense`, the card's (0..7) or a drill-only one (8..15).
constexpr std::u16string_view tenseName(int tense)
{
    if (tense >= 0 && tense < TenseCount)
        return TenseNames[static_cast<std::size_t>(tense)];
    if (tense >= TenseCount && tense < TenseCount + DrillOnlyTenseCount)
        return DrillOnlyTenseNames[static_cast<std::size_t>(tense - TenseCount)];
    throw std::out_of_range("tense out of range");
}

// The persons of a tense's six forms.
inline constexpr std::array<std::u16string_view, PersonCount> PersonNames = {
    u"yo", u"tú", u"él/ella/usted", u"nosotros", u"vosotros", u"ellos/ellas/ustedes",
};

// The imperative's persons: it is said to tú and vosotros, and with the
// present subjunctive's forms to usted, nosotros and ustedes, so its third
// persons are usted and ustedes alone ("hable usted", never "él hable").
inline constexpr std::array<std::u16string_view, PersonCount> ImperativePersonNames = {
    u"yo", u"tú", u"usted", u"nosotros", u"vosotros", u"ustedes",
};

// The person of tense `tense`'s form `person`, as the card, the print, the
// drill and the voice name it.
constexpr std::u16string_view personName(int tense, int person)
{
    const auto& names = tense == tense::Imperative ? ImperativePersonNames : PersonNames;
    return names.at(static_cast<std::size_t>(person));
}

// The captions of the fields before the forms.
inline constexpr std::array<std::u16string_view, field::FirstForm> HeadNames = {
    u"不定法", u"過去分詞", u"現在分詞", u"追加項目 1", u"追加項目 2",
};

namespace detail {

struct FieldNameText {
    std::array<char16_t, 16> units{};
    std::size_t size = 0;

    constexpr void append(std::u16string_view text)
    {
        for (char16_t c : text)
            units[size++] = c;
    }
};

// A form's name is its tense's and its place in the tense: "直説法現在 1".
constexpr std::array<FieldNameText, FieldCount> fieldNames()
{
    std::array<FieldNameText, FieldCount> names{};
    for (int i = 0; i < FieldCount; ++i) {
        FieldNameText& name = names[static_cast<std::size_t>(i)];
        if (!isForm(i)) {
            name.append(HeadNames[static_cast<std::size_t>(i)]);
            continue;
        }
        name.append(TenseNames[static_cast<std::size_t>(tenseOf(i))]);
        name.append(u" ");
        name.units[name.size++] = static_cast<char16_t>(u'1' + personOf(i));
    }
    return names;
}

inline constexpr std::array<FieldNameText, FieldCount> FieldNames = fieldNames();

} // namespace detail

// The name of field `index` ("不定法", "直説法現在 1" ...): what a screen
// reader says for the card's field, the CSV heading, the import's problem
// texts and the printed card.
constexpr std::u16string_view fieldName(int index)
{
    if (index < 0 || index >= FieldCount)
        throw std::out_of_range("field index out of range");
    const detail::FieldNameText& name = detail::FieldNames[static_cast<std::size_t>(index)];
    return std::u16string_view(name.units.data(), name.size);
}

// A field as its tooltip and 活用の解説 title it: a form by its tense and
// person ("直説法現在 — yo"), the fields before the forms by their names.
// The imperative's first field is its yo, where the card sets it, though
// no verb has that form.
inline std::u16string fieldTitle(int index)
{
    if (!isForm(index))
        return std::u16string(fieldName(index));
    std::u16string title(TenseNames[static_cast<std::size_t>(tenseOf(index))]);
    title += u" — ";
    title += personName(tenseOf(index), personOf(index));
    return title;
}

// The data file, in the working folder.
inline constexpr char DataFileName[] = "esp_verb.dat";

// Told when a record more would pass MaxRecords (UTF-8).
inline constexpr char TableFullText[] = "登録できる活用表は 32767 件までです";

} // namespace vocabulary
