// What the drill takes from the table.
#include <gtest/gtest.h>

#include "Tables.h"
#include "services/DrillSource.h"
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

} // namespace
