// The layout's arithmetic against its named fields, and the names, which
// the CSV heading and the import tell apart by their text alone.
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/Utf8.h"
#include "vocabulary/Names.h"
#include "vocabulary/TenseNotes.h"

using support::utf8;
using namespace vocabulary;

TEST(RecordLayout, EveryFormFieldIsOneTenseAndPersonAndBack)
{
    std::set<int> seen;
    for (int tense = 0; tense < TenseCount; ++tense)
        for (int person = 0; person < PersonCount; ++person) {
            const int field = fieldOf(tense, person);
            EXPECT_TRUE(isForm(field)) << field;
            EXPECT_EQ(tenseOf(field), tense) << field;
            EXPECT_EQ(personOf(field), person) << field;
            seen.insert(field);
        }
    EXPECT_EQ(seen.size(), std::size_t{FormCount});
    EXPECT_EQ(*seen.begin(), field::FirstForm);
    EXPECT_EQ(*seen.rbegin(), FieldCount - 1);
    for (int i = 0; i < field::FirstForm; ++i)
        EXPECT_FALSE(isForm(i)) << i;
}

TEST(RecordLayout, EachTensesNamedFieldIsItsFirstForm)
{
    const int named[TenseCount] = {field::Present, field::Imperfect, field::Future, field::PresentSubjunctive,
                                   field::ImperfectSubjunctive, field::Conditional, field::Preterite,
                                   field::Imperative};
    for (int tense = 0; tense < TenseCount; ++tense)
        EXPECT_EQ(named[tense], fieldOf(tense, person::Yo)) << utf8(TenseNames[std::size_t(tense)]);
}

TEST(Names, EveryFieldHasANameOfItsOwn)
{
    std::set<std::u16string_view> names;
    for (int i = 0; i < FieldCount; ++i) {
        EXPECT_FALSE(fieldName(i).empty()) << i;
        EXPECT_TRUE(names.insert(fieldName(i)).second) << utf8(fieldName(i));
    }
    EXPECT_THROW(fieldName(-1), std::out_of_range);
    EXPECT_THROW(fieldName(FieldCount), std::out_of_range);
}

// A form's title names its tense and person from the one list of each; the
// fields before the forms keep their names. Every title is told apart.
TEST(Names, EachFieldsTitleNamesItsTenseAndPerson)
{
    const struct {
        int field;
        const char* title;
    } cases[] = {
        {field::Infinitive, "不定法"},
        {field::PresentParticiple, "現在分詞"},
        {field::Extra2, "追加項目 2"},
        {field::Present, "直説法現在 — yo"},
        {field::Imperfect + 1, "直説法不完了過去 — tú"},
        {field::ImperfectSubjunctive + 2, "接続法過去 ra 形 — él/ella/usted"},
        {field::Preterite + 5, "直説法過去 — ellos/ellas/ustedes"},
        {field::Imperative, "命令法 — yo"},
        {field::Imperative + 1, "命令法 — tú"},
        // Said to usted and ustedes, never to él or ellos.
        {field::Imperative + 2, "命令法 — usted"},
        {field::Imperative + 5, "命令法 — ustedes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(fieldTitle(c.field)), c.title) << c.field;
    std::set<std::u16string> titles;
    for (int i = 0; i < FieldCount; ++i) {
        const std::u16string title = fieldTitle(i);
        EXPECT_TRUE(titles.insert(title).second) << utf8(title);
        if (isForm(i) && tenseOf(i) != tense::Imperative) {
            EXPECT_EQ(title, std::u16string(TenseNames[std::size_t(tenseOf(i))]) + u" — " +
                                 std::u16string(PersonNames[std::size_t(personOf(i))])) << i;
        }
    }
    EXPECT_THROW(fieldTitle(-1), std::out_of_range);
    EXPECT_THROW(fieldTitle(FieldCount), std::out_of_range);
}

TEST(Names, EveryTenseADrillAsksHasANameOfItsOwn)
{
    std::set<std::u16string_view> names;
    for (int tense = 0; tense < TenseCount + DrillOnlyTenseCount; ++tense) {
        EXPECT_FALSE(tenseName(tense).empty()) << tense;
        EXPECT_TRUE(names.insert(tenseName(tense)).second) << utf8(tenseName(tense));
    }
    EXPECT_EQ(utf8(tenseName(tense::Present)), "直説法現在");
    EXPECT_EQ(utf8(tenseName(TenseCount)), "直説法現在完了");
    EXPECT_EQ(utf8(tenseName(TenseCount + 2)), "直説法直前過去");
    EXPECT_EQ(utf8(tenseName(TenseCount + 7)), "接続法過去 se 形");
    EXPECT_THROW(tenseName(-1), std::out_of_range);
    EXPECT_THROW(tenseName(TenseCount + DrillOnlyTenseCount), std::out_of_range);
}

// Each tense's note opens with its title and gives the name textbooks use.
TEST(TenseNotes, EveryTenseHasANoteUnderItsTitle)
{
    for (int tense = 0; tense < TenseCount + DrillOnlyTenseCount; ++tense) {
        std::u16string_view note = tenseNote(tense);
        EXPECT_EQ(utf8(note.substr(0, tenseName(tense).size())), utf8(tenseName(tense))) << tense;
        EXPECT_GT(note.size(), tenseName(tense).size() + 10) << utf8(tenseName(tense));
    }
    EXPECT_THROW(tenseNote(-1), std::out_of_range);
    EXPECT_THROW(tenseNote(TenseCount + DrillOnlyTenseCount), std::out_of_range);
    const struct {
        int tense;
        std::u16string_view name;
    } textbook[] = {{tense::Preterite, u"点過去"}, {tense::Imperfect, u"線過去"},
                    {TenseCount + 1, u"大過去"}, {tense::Conditional, u"可能法"}};
    for (const auto& t : textbook)
        EXPECT_NE(tenseNote(t.tense).find(t.name), std::u16string_view::npos) << utf8(t.name);
}
