// The whole-table check on threads gives what a check record by record gives,
// in record order.
#include <gtest/gtest.h>

#include "Tables.h"
#include "services/OpenTable.h"
#include "services/TableCheck.h"
#include "support/TempDir.h"
#include "verbdata/FieldCodec.h"

namespace {

using verbdata::VerbRecord;

TEST(TableCheck, GivesEveryBlockInRecordOrderWithItsDifferences)
{
    // Records over three blocks of the check, with differences in the last
    // block and the first, an empty record and one that is no verb.
    std::vector<VerbRecord> records(300, servicestest::byRule(u"hablar"));
    records[289].setForms(36, u"hablí");
    records[4].setForms(0, u"hablu");
    records[4].setForms(1, u"hablás");
    records[199].setPastParticiple(u"hablido   ");
    records[129] = VerbRecord();
    records[130].setInfinitive(u"xyz");
    support::TempDir dir;
    servicestest::writeTable(dir.file("esp_verb.dat"), records);

    services::ReadOnlyTable table(dir.file("esp_verb.dat"));
    std::vector<services::CheckDifference> differences;
    std::int64_t lastRecord = 0;
    int blocks = 0;
    const services::CheckCounts counts = services::checkTable(table.record(), [&](const services::CheckedBlock& block) {
        ++blocks;
        for (const services::CheckDifference& d : block.differences) {
            EXPECT_GE(d.record, lastRecord);
            lastRecord = d.record;
            differences.push_back(d);
        }
    });

    EXPECT_EQ(blocks, 3);
    const struct {
        std::int64_t record;
        int field;
        std::u16string stored, rule;
    } expected[] = {
        {5, VerbRecord::FirstForm + 0, u"hablu", u"hablo"},
        {5, VerbRecord::FirstForm + 1, u"hablás", u"hablas"},
        {200, 1, u"hablido", u"hablado"},
        {290, VerbRecord::FirstForm + 36, u"hablí", u"hablé"},
    };
    ASSERT_EQ(differences.size(), std::size(expected));
    for (std::size_t i = 0; i < differences.size(); ++i) {
        EXPECT_EQ(differences[i].record, expected[i].record) << i;
        EXPECT_EQ(differences[i].field, expected[i].field) << i;
        EXPECT_EQ(differences[i].stored, expected[i].stored) << i;
        EXPECT_EQ(differences[i].rule, expected[i].rule) << i;
    }
    EXPECT_EQ(counts.checked, 298);
    EXPECT_EQ(counts.empty, 1);
    EXPECT_EQ(counts.notAVerb, 1);
    EXPECT_EQ(counts.differingRecords, 3);
    EXPECT_EQ(counts.differingFields, 4);
}

// A rule form longer than the field's 20 bytes is stored as far as it goes:
// that is no difference, and it is said to be one that cannot fit. A wrong
// form of the same length still differs.
TEST(TableCheck, AFormTooLongForItsFieldIsNotADifference)
{
    const std::u16string_view verb = u"internacionalizar";
    std::vector<VerbRecord> records{servicestest::byRule(verb), servicestest::byRule(verb)};
    const int raNosotros = VerbRecord::FirstForm + 27; // internacionalizáramos, 22 bytes
    records[1].setForms(27, u"internacionalizaramos");
    support::TempDir dir;
    servicestest::writeTable(dir.file("esp_verb.dat"), records);

    const conjugation::Conjugation rule = conjugation::Conjugator().conjugate(verb);
    std::int64_t longForms = 0;
    for (int f = 0; f < VerbRecord::FieldCount; ++f)
        longForms += verbdata::FieldCodec::local().encodedLength(rule.field(f)) > 20;
    ASSERT_GT(longForms, 0);

    services::ReadOnlyTable table(dir.file("esp_verb.dat"));
    std::vector<services::CheckDifference> differences;
    const services::CheckCounts counts = services::checkTable(table.record(), [&](const services::CheckedBlock& block) {
        differences.insert(differences.end(), block.differences.begin(), block.differences.end());
    });
    EXPECT_EQ(counts.tooLong, 2 * longForms - 1);
    EXPECT_EQ(counts.differingFields, 1);
    EXPECT_EQ(counts.differingRecords, 1);
    int wrong = 0;
    for (const services::CheckDifference& d : differences) {
        if (d.tooLong) {
            EXPECT_EQ(d.stored, d.rule.substr(0, d.stored.size())) << d.field;
        } else {
            ++wrong;
            EXPECT_EQ(d.record, 2);
            EXPECT_EQ(d.field, raNosotros);
            EXPECT_EQ(d.rule, u"internacionalizáramos");
        }
    }
    EXPECT_EQ(wrong, 1);
}

TEST(TableCheck, AnEmptyTableGivesNoBlock)
{
    support::TempDir dir;
    servicestest::writeTable(dir.file("esp_verb.dat"), {});
    services::ReadOnlyTable table(dir.file("esp_verb.dat"));
    int blocks = 0;
    const services::CheckCounts counts = services::checkTable(table.record(), [&](const services::CheckedBlock&) { ++blocks; });
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(counts.checked, 0);
}

} // namespace
