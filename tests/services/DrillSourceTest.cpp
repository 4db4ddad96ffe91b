// What the drill takes from the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>

#include "Tables.h"
#include "services/DrillSource.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using verbdata::VerbRecord;

class DrillSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VerbRecord hablar;
        hablar.setInfinitive(u" hablar");
        hablar.setForms(0, u"  hablo");
        hablar.setForms(36, u"hablí");
        VerbRecord noForms;
        noForms.setInfinitive(u"comer");
        VerbRecord vivir;
        vivir.setInfinitive(u"vivir");
        vivir.setForms(47, u"vivan");
        servicestest::writeTable(dir.file("esp_verb.dat"), {hablar, noForms, vivir});
        rec.OpenDataFile(dir.file("esp_verb.dat"));
    }
    void TearDown() override { rec.CloseDataFile(); }

    support::TempDir dir;
    editing::ModRecord rec;
};

TEST_F(DrillSourceTest, TakesTheVerbsWithTheFormsTheyHave)
{
    services::DrillSource source(rec);
    const std::vector<study::DrillVerb> verbs = source.verbs();
    ASSERT_EQ(verbs.size(), 2u);
    EXPECT_EQ(verbs[0].record, 1);
    EXPECT_EQ(verbs[0].filled, (std::uint64_t(1) << 0) | (std::uint64_t(1) << 36));
    EXPECT_EQ(verbs[1].record, 3);
    EXPECT_EQ(verbs[1].filled, std::uint64_t(1) << 47);
}

TEST_F(DrillSourceTest, GivesFormsTrimmedAndTheRulesFormOnlyWhereItDiffers)
{
    services::DrillSource source(rec);
    const struct {
        study::Item item;
        std::u16string form, ruleDiffers;
    } cases[] = {
        {{1, 0, 0}, u"hablo", u""},
        {{1, 6, 0}, u"hablí", u"hablé"},
        {{3, 7, 5}, u"vivan", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source.form(c.item), c.form) << c.item.form();
        EXPECT_EQ(source.ruleDiffers(c.item), c.ruleDiffers) << c.item.form();
    }
    EXPECT_EQ(source.infinitive(1), u"hablar");
}

// Read as the drill takes a blank: nothing but spaces, U+0000 and U+3000.
bool readsBlank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\0' || c == u'\u3000'; });
}

TEST_F(DrillSourceTest, FormsOfFullWidthSpacesAreBlank)
{
    const struct {
        std::u16string_view form;
        bool filled;
    } cases[] = {
        {u"\u3000", false},       {u" \u3000 \u3000", false}, {u"\u3000hablo", true},
        {u"\u3000\u3000@", true}, {u"\uFF48", true} /* a full-width letter */,
    };
    std::vector<VerbRecord> records;
    for (const auto& c : cases) {
        VerbRecord r;
        r.setInfinitive(u"hablar");
        r.setForms(0, u"hablo");
        r.setForms(5, c.form);
        records.push_back(r);
    }
    rec.CloseDataFile();
    servicestest::writeTable(dir.file("esp_verb.dat"), records);
    rec.OpenDataFile(dir.file("esp_verb.dat"));
    const std::vector<study::DrillVerb> verbs = services::DrillSource(rec).verbs();
    ASSERT_EQ(verbs.size(), std::size(cases));
    for (std::size_t i = 0; i < verbs.size(); ++i)
        EXPECT_EQ((verbs[i].filled >> 5) & 1, cases[i].filled ? 1u : 0u) << i;
}

// The blank test reads the file's bytes: it must tell every slot as its
// decoded text reads, whatever bytes it holds. Slots of blank bytes (0x20,
// 0x00, the full-width space 0x81 0x40), some spoiled by one byte anywhere:
// a lone lead byte, a trail that follows another lead, a letter, the
// full-width space's trail on its own.
TEST_F(DrillSourceTest, TellsEveryFormBlankAsItsDecodedTextReads)
{
    constexpr int Records = 400;
    constexpr int Slot = 20;
    std::mt19937 random(23);
    std::string bytes(static_cast<std::size_t>(Records) * verbdata::FileRecordLength, ' ');
    for (int n = 0; n < Records; ++n) {
        char* record = bytes.data() + static_cast<std::size_t>(n) * verbdata::FileRecordLength;
        for (int k = 0; k < VerbRecord::FormCount; ++k) {
            char* slot = record + (VerbRecord::FirstForm + k) * Slot;
            for (int i = 0; i < Slot;) {
                const unsigned roll = random() % 3;
                if (roll == 2 && i + 1 < Slot) {
                    slot[i++] = '\x81';
                    slot[i++] = '\x40';
                } else {
                    slot[i++] = roll == 0 ? ' ' : '\0';
                }
            }
            static const char spoilers[] = {'\x81', '\x40', 'a', '\x82', '\x88', '\xA0', '\x85'};
            if (random() % 2 == 0)
                slot[random() % Slot] = spoilers[random() % sizeof spoilers];
        }
    }
    rec.CloseDataFile();
    support::writeBytes(dir.file("esp_verb.dat"), bytes);
    rec.OpenDataFile(dir.file("esp_verb.dat"));

    std::map<int, std::uint64_t> told;
    for (const study::DrillVerb& v : services::DrillSource(rec).verbs())
        told[v.record] = v.filled;
    int blanks = 0;
    int wideOnly = 0;
    for (int n = 1; n <= Records; ++n) {
        VerbRecord r;
        rec.ReadStoredRecord(n, r);
        std::uint64_t filled = 0;
        for (int k = 0; k < VerbRecord::FormCount; ++k) {
            const std::u16string_view form = r.fieldView(VerbRecord::FirstForm + k);
            if (!readsBlank(form))
                filled |= std::uint64_t(1) << k;
            else {
                ++blanks;
                wideOnly += form.find(u'\u3000') != std::u16string_view::npos;
            }
        }
        EXPECT_EQ(told.count(n) ? told[n] : 0, filled) << n;
    }
    // Both kinds were met, full-width spaces among the blanks.
    EXPECT_GT(blanks, Records * 10);
    EXPECT_LT(blanks, Records * 40);
    EXPECT_GT(wideOnly, Records);
}

// What the card holds and the file does not is never asked: an edit not
// stored leaves a verb without forms out.
TEST_F(DrillSourceTest, TakesTheFileNotTheCard)
{
    struct Card : editing::CardView {
        std::array<std::u16string, VerbRecord::FieldCount> fields;
        void setFieldText(int index, const std::u16string& text) override { fields.at(index) = text; }
        std::u16string fieldText(int index) const override { return fields.at(index); }
    } card;
    rec.attachCard(&card);
    rec.GoToRecord(2);
    card.fields[VerbRecord::FirstForm + 3] = u"come";
    rec.GatherCard();
    ASSERT_NE(rec.workRecord(), rec.savedRecord());

    const std::vector<study::DrillVerb> verbs = services::DrillSource(rec).verbs();
    ASSERT_EQ(verbs.size(), 2u);
    EXPECT_EQ(verbs[0].record, 1);
    EXPECT_EQ(verbs[1].record, 3);
    rec.attachCard(nullptr);
}

// A drill of patterns takes the verbs with forms that follow one of them.
TEST_F(DrillSourceTest, KeepsTheVerbsOfTheChosenPatterns)
{
    std::vector<VerbRecord> records;
    for (std::u16string_view infinitive : {u"hablar", u"pensar", u"empezar", u"tener", u"contar", u"pagar"}) {
        records.push_back(servicestest::byRule(infinitive));
    }
    for (int k = 0; k < VerbRecord::FormCount; ++k)
        records[4].setForms(k, u""); // contar, without forms: never asked
    rec.CloseDataFile();
    servicestest::writeTable(dir.file("esp_verb.dat"), records);
    rec.OpenDataFile(dir.file("esp_verb.dat"));

    const struct {
        std::vector<std::string> keys;
        std::vector<int> records;
    } cases[] = {
        {{"stem:e-ie"}, {2, 3, 4}}, // tener: tienes
        {{"spelling:z-c", "spelling:g-gu"}, {3, 6}},
        {{"stem:o-ue"}, {}},
        {{"regular"}, {1}},
        {{"family:tener", "regular"}, {1, 4}},
        {{"no such pattern"}, {}},
        {{}, {}},
    };
    services::DrillSource source(rec);
    std::map<int, std::uint64_t> all;
    for (const study::DrillVerb& v : source.verbs())
        all[v.record] = v.filled;
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const study::DrillVerb& v : source.verbs(c.keys)) {
            got.push_back(v.record);
            // The same forms as without a pattern.
            EXPECT_EQ(v.filled, all[v.record]);
        }
        EXPECT_EQ(got, c.records) << (c.keys.empty() ? std::string() : c.keys.front());
    }
}

// A verb whose infinitive was stored anew is judged by its new one.
TEST_F(DrillSourceTest, PatternsFollowAnInfinitiveStoredSince)
{
    services::DrillSource source(rec);
    ASSERT_TRUE(source.verbs({"stem:e-ie"}).empty());
    VerbRecord pensar;
    pensar.setInfinitive(u"pensar");
    pensar.setForms(0, u"pienso");
    rec.CloseDataFile();
    {
        verbdata::VerbFile file;
        file.open(dir.file("esp_verb.dat"), verbdata::FileRecordLength);
        file.write(3, pensar);
    }
    rec.OpenDataFile(dir.file("esp_verb.dat"));
    const std::vector<study::DrillVerb> verbs = source.verbs({"stem:e-ie"});
    ASSERT_EQ(verbs.size(), 1u);
    EXPECT_EQ(verbs[0].record, 3);
}

// The drill-only tenses come from the rules, for verbs only; a wrong answer
// is classified from the record as the file holds it.
TEST_F(DrillSourceTest, MakesTheDrillOnlyFormsAndClassifiesMistakes)
{
    VerbRecord notAVerb;
    notAVerb.setInfinitive(u"xyz");
    notAVerb.setForms(0, u"xyz");
    rec.CloseDataFile();
    servicestest::writeTable(dir.file("esp_verb.dat"), {servicestest::byRule(u"hablar"), notAVerb});
    rec.OpenDataFile(dir.file("esp_verb.dat"));
    services::DrillSource source(rec);
    const std::vector<study::DrillVerb> verbs = source.verbs(); // vivir, record 3, stays
    ASSERT_EQ(verbs.size(), 3u);
    EXPECT_EQ(verbs[0].drillOnly, (std::uint64_t(1) << 48) - 1);
    EXPECT_EQ(verbs[1].drillOnly, 0u);

    const struct {
        study::Item item;
        std::u16string form;
    } forms[] = {
        {{1, 8, 0}, u"he hablado"}, {{1, 14, 5}, u"hubieran hablado"}, {{1, 15, 2}, u"hablase"},
        {{1, 0, 0}, u"hablo"}, {{2, 8, 0}, u""},
    };
    for (const auto& f : forms) {
        EXPECT_EQ(source.form(f.item), f.form) << f.item.tense << "/" << f.item.person;
        EXPECT_EQ(source.ruleDiffers(f.item), u"") << f.item.tense << "/" << f.item.person;
    }

    const study::Drill::Classifier classify = source.classifier();
    const struct {
        study::Item item;
        std::u16string typed;
        study::Mistake mistake;
    } answers[] = {
        {{1, 0, 0}, u"hablas", study::Mistake::Person},
        {{1, 0, 0}, u"hablé", study::Mistake::Tense},
        {{1, 8, 0}, u"ha hablado", study::Mistake::Person},
    };
    for (const auto& a : answers)
        EXPECT_EQ(classify(a.item, a.typed, source.form(a.item)), a.mistake) << std::string(a.typed.begin(), a.typed.end());
}

} // namespace
