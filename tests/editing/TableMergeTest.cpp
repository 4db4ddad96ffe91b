// Two versions of one table merged record by record: what is compared, what
// each side added, the default of each differing field, the copies refused,
// and the result written as one batch whose journal a crash can undo.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "editing/ModRecord.h"
#include "editing/TableMerge.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/Journal.h"
#include "verbdata/VerbFile.h"

using editing::OtherTable;
using editing::TableMerge;
using verbdata::VerbRecord;
using Choice = TableMerge::Choice;

namespace {

constexpr std::size_t RecordBytes = 1060;

VerbRecord rec(std::u16string infinitive, const std::map<int, std::u16string>& fields = {})
{
    VerbRecord r;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        r.setField(i, u"");
    r.setField(0, infinitive);
    for (const auto& [i, text] : fields)
        r.setField(i, text);
    return r;
}

std::vector<std::u16string> infinitives(const std::vector<verbdata::VerbFile::NumberedRecord>& records)
{
    std::vector<std::u16string> out;
    for (const auto& r : records)
        out.emplace_back(verbdata::trimmed(r.record.fieldView(0)));
    return out;
}

std::vector<std::int64_t> numbers(const std::vector<verbdata::VerbFile::NumberedRecord>& records)
{
    std::vector<std::int64_t> out;
    for (const auto& r : records)
        out.push_back(r.number);
    return out;
}

struct ShapeCase {
    const char* name;
    std::vector<VerbRecord> ours;
    std::vector<VerbRecord> theirs;
    std::int64_t shared;
    std::int64_t oursAdded;
    std::int64_t theirsAdded;
    std::vector<std::int64_t> written;           // numbers the result writes
    std::vector<std::u16string> writtenVerbs;    // their infinitives
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class Shape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shape, ComparesByNumberAndKeepsWhatEachSideAdded)
{
    const ShapeCase& c = GetParam();
    TableMerge merge(c.ours, c.theirs);
    EXPECT_EQ(merge.shared(), c.shared);
    EXPECT_EQ(merge.oursAdded(), c.oursAdded);
    EXPECT_EQ(merge.theirsAdded(), c.theirsAdded);
    EXPECT_EQ(merge.mergedCount(), static_cast<std::int64_t>(c.ours.size()) + c.theirsAdded);
    const auto result = merge.result();
    EXPECT_EQ(numbers(result), c.written);
    EXPECT_EQ(infinitives(result), c.writtenVerbs);
}

INSTANTIATE_TEST_SUITE_P(
    Records, Shape,
    ::testing::Values(
        // Each machine added its own verbs after the two they shared: this
        // one's stay, the other's go after them, none is compared with another.
        ShapeCase{"AppendedOnBothSides",
                  {rec(u"hablar"), rec(u"comer"), rec(u"vivir")},
                  {rec(u"hablar"), rec(u"comer"), rec(u"poner"), rec(u"salir")},
                  2, 1, 2, {4, 5}, {u"poner", u"salir"}},
        ShapeCase{"CopyWithMoreRecords",
                  {rec(u"hablar"), rec(u"comer")},
                  {rec(u"hablar"), rec(u"comer"), rec(u"vivir")},
                  2, 0, 1, {3}, {u"vivir"}},
        ShapeCase{"CopyWithFewerRecords",
                  {rec(u"hablar"), rec(u"comer"), rec(u"vivir")},
                  {rec(u"hablar", {{1, u"hablado"}}), rec(u"comer")},
                  2, 1, 0, {1}, {u"hablar"}},
        // An infinitive corrected on one side in the middle is a field that
        // differs, not a record added: the shared part runs to the last
        // number both give the same verb.
        ShapeCase{"InfinitiveChangedInTheMiddle",
                  {rec(u"hablar"), rec(u"comr"), rec(u"vivir")},
                  {rec(u"hablar"), rec(u"comer"), rec(u"vivir")},
                  3, 0, 0, {2}, {u"comr/comer"}},
        ShapeCase{"SameTables",
                  {rec(u"hablar"), rec(u"comer")},
                  {rec(u"hablar"), rec(u"comer")},
                  2, 0, 0, {}, {}},
        ShapeCase{"NothingShared",
                  {rec(u"hablar")},
                  {rec(u"ser"), rec(u"estar")},
                  0, 1, 2, {2, 3}, {u"ser", u"estar"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldCase {
    const char* name;
    std::u16string ours;
    std::u16string theirs;
    Choice defaultChoice;
    std::u16string merged; // what the default writes
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class Field : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Field, SameFieldChangedOnBothSidesDefaultsToBothWhereTheyFit)
{
    const FieldCase& c = GetParam();
    TableMerge merge({rec(u"comer", {{5, c.ours}})}, {rec(u"comer", {{5, c.theirs}})});
    ASSERT_EQ(merge.differences().size(), 1u);
    const TableMerge::Difference& d = merge.differences()[0];
    EXPECT_EQ(d.record, 1);
    EXPECT_EQ(d.field, 5);
    EXPECT_EQ(d.ours, c.ours);
    EXPECT_EQ(d.theirs, c.theirs);
    EXPECT_EQ(d.choice, c.defaultChoice);
    EXPECT_EQ(d.chosen(), c.merged);
    const auto result = merge.result();
    if (c.merged == c.ours) {
        EXPECT_TRUE(result.empty());
    } else {
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(verbdata::withoutFilling(result[0].record.fieldView(5)), c.merged);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, Field,
    ::testing::Values(
        FieldCase{"BothFit", u"como", u"comí", Choice::Both, u"como/comí"},
        // 20 letters but 22 bytes: each accented letter takes two in the file.
        FieldCase{"FitInLettersNotInBytes", u"comeríamos", u"comeríais", Choice::Ours, u"comeríamos"},
        FieldCase{"TooLong", u"comeríamos", u"comiéramos", Choice::Ours, u"comeríamos"},
        FieldCase{"ExactlyTwentyBytes", u"comeríamos", u"comerias", Choice::Both, u"comeríamos/comerias"},
        FieldCase{"OursBlank", u"", u"comiendo", Choice::Both, u"comiendo"},
        FieldCase{"TheirsBlank", u"comiendo", u"", Choice::Both, u"comiendo"},
        // A field merged once already holds the other value among its own.
        FieldCase{"AlreadyAmongOurs", u"como/comí", u"comí", Choice::Both, u"como/comí"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableMerge, ChoicesPerFieldGiveTheResult)
{
    TableMerge merge({rec(u"ir", {{5, u"voy"}, {6, u"vas"}}), rec(u"ser", {{5, u"soy"}})},
                     {rec(u"ir", {{5, u"boy"}, {6, u"bas"}}), rec(u"ser", {{5, u"zoy"}})});
    ASSERT_EQ(merge.differences().size(), 3u);
    merge.choose(0, Choice::Ours);
    merge.choose(1, Choice::Theirs);
    const auto result = merge.result();
    ASSERT_EQ(numbers(result), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(verbdata::withoutFilling(result[0].record.fieldView(5)), u"voy");
    EXPECT_EQ(verbdata::withoutFilling(result[0].record.fieldView(6)), u"bas");
    EXPECT_EQ(verbdata::withoutFilling(result[1].record.fieldView(5)), u"soy/zoy");

    // Both cannot be taken where both do not fit.
    TableMerge tooLong({rec(u"ir", {{5, u"comeríamos"}})}, {rec(u"ir", {{5, u"comiéramos"}})});
    tooLong.choose(0, Choice::Both);
    EXPECT_EQ(tooLong.differences()[0].choice, Choice::Ours);
    EXPECT_TRUE(tooLong.changesNothing());
}

// The bytes of a table made of these records.
std::string tableBytes(const std::vector<VerbRecord>& records)
{
    std::string out;
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    for (const VerbRecord& r : records) {
        for (int f = 0; f < VerbRecord::FieldCount; ++f) {
            const auto slot = codec.encode(r.fieldView(f));
            out.append(slot.data(), slot.size());
        }
    }
    return out;
}

TEST(OtherTable, TornForeignAndEmptyCopiesAreRefused)
{
    const std::string sound = tableBytes({rec(u"hablar"), rec(u"ñoñear")});
    std::string png = sound;
    png.replace(RecordBytes + 40, 8, "\x89PNG\r\n\x1a\n", 8);
    std::string invalid = sound;
    invalid[RecordBytes * 1 + 20 * 7] = '\x81'; // a lead byte and a blank: no character
    struct Case {
        const char* name;
        std::string bytes;
        OtherTable::Verdict verdict;
        std::int64_t record;
        int field;
    };
    const std::vector<Case> cases = {
        {"Sound", sound, OtherTable::Verdict::Sound, 0, 0},
        {"CutShort", sound.substr(0, sound.size() - 100), OtherTable::Verdict::Torn, 0, 0},
        {"OneByteMore", sound + " ", OtherTable::Verdict::Torn, 0, 0},
        {"ControlBytes", png, OtherTable::Verdict::Foreign, 2, 2},
        {"NoCharacter", invalid, OtherTable::Verdict::Foreign, 2, 7},
        {"Empty", "", OtherTable::Verdict::Empty, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OtherTable table = OtherTable::fromBytes(c.bytes);
        EXPECT_EQ(table.verdict, c.verdict);
        EXPECT_EQ(table.record, c.record);
        EXPECT_EQ(table.field, c.field);
        EXPECT_EQ(table.records.size(), c.verdict == OtherTable::Verdict::Sound ? 2u : 0u);
    }
    EXPECT_EQ(OtherTable::fromBytes(sound).records[1].field(0), verbdata::fixedWidth(u"ñoñear"));
}

TEST(OtherTable, ReadsAFileAndRefusesWhatIsNoFile)
{
    support::TempDir dir;
    const std::string path = dir.path() + "/esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat";
    support::writeBytes(path, tableBytes({rec(u"hablar")}));
    const OtherTable table = OtherTable::read(path);
    ASSERT_EQ(table.verdict, OtherTable::Verdict::Sound);
    EXPECT_EQ(table.records.size(), 1u);
    support::writeBytes(path, tableBytes({rec(u"hablar")}) + "abc");
    EXPECT_EQ(OtherTable::read(path).verdict, OtherTable::Verdict::Torn);
    EXPECT_THROW(OtherTable::read(dir.path()), verbdata::FileError);
    EXPECT_THROW(OtherTable::read(dir.path() + "/none.dat"), verbdata::FileError);
}

// Views that only count what the record editing tells them.
struct Views : editing::CardView, editing::ListView, editing::RecordIndicator {
    std::array<std::u16string, VerbRecord::FieldCount> card;
    int rows = 0;
    std::map<int, std::u16string> firstCells;
    int maximum = 0;
    void setFieldText(int index, const std::u16string& text) override { card.at(index) = text; }
    std::u16string fieldText(int index) const override { return card.at(index); }
    void setCell(int row, int column, const std::u16string& text) override
    {
        if (column == 1)
            firstCells[row] = text;
    }
    void insertRow(const std::u16string&, int index) override { rows = std::max(rows, index); }
    void removeLastRow(int) override { --rows; }
    void setLabel(const std::u16string&) override {}
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int) override {}
};

class Stored : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path() + "/esp_verb.dat";
        support::writeBytes(path, tableBytes({rec(u"hablar", {{5, u"hablo"}}), rec(u"comer"), rec(u"vivir")}));
        modRecord.attachCard(&views);
        modRecord.attachList(&views);
        modRecord.attachIndicator(&views);
        modRecord.OpenDataFile(path);
        views.rows = 3;
        modRecord.GoToRecord(1);
    }
    support::TempDir dir;
    std::string path;
    Views views;
    editing::ModRecord modRecord;
};

TEST_F(Stored, MergeIsWrittenInOneBatchAndTheViewsFollow)
{
    TableMerge merge(editing::storedRecords(modRecord),
                     {rec(u"hablar", {{5, u"hablé"}}), rec(u"comer"), rec(u"salir"), rec(u"poner")});
    ASSERT_EQ(merge.shared(), 2);
    ASSERT_TRUE(merge.apply(modRecord));
    EXPECT_EQ(modRecord.recordCount(), 5);
    EXPECT_EQ(views.maximum, 5);
    EXPECT_EQ(views.rows, 5);
    EXPECT_EQ(views.firstCells[4], verbdata::fixedWidth(u"salir"));
    // The card showed record 1, which the merge changed.
    EXPECT_EQ(views.card[5], u"hablo/hablé");
    const std::vector<VerbRecord> after = editing::storedRecords(modRecord);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(verbdata::trimmed(after[0].fieldView(5)), u"hablo/hablé");
    EXPECT_EQ(verbdata::trimmed(after[2].fieldView(0)), u"vivir");
    EXPECT_EQ(verbdata::trimmed(after[4].fieldView(0)), u"poner");
    // Between stores the journal is empty.
    EXPECT_EQ(support::readBytes(modRecord.dataFile().journalName()), "");
}

TEST_F(Stored, BatchTornByACrashIsPutBackAtTheNextOpen)
{
    const std::string before = support::readBytes(path);
    // The batch's journal entry as a store of records 1 .. 4 writes it,
    // then the crash after part of the new bytes reached the file.
    verbdata::JournalEntry entry;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    entry.file = verbdata::FileIdentity::of(st);
    entry.recordLength = RecordBytes;
    entry.offset = 0;
    entry.records = 4;
    entry.batch = true;
    entry.oldLength = static_cast<std::int64_t>(before.size());
    entry.oldBytes = before;
    entry.newBytes = tableBytes({rec(u"hablar", {{5, u"hablé"}}), rec(u"comer"), rec(u"vivir"), rec(u"salir")});
    verbdata::JournalEntry parsed;
    ASSERT_EQ(verbdata::Journal::parse(verbdata::Journal::encode(entry), RecordBytes, parsed),
              verbdata::Journal::Content::Whole);
    modRecord.CloseDataFile();
    support::writeBytes(path + "-journal", verbdata::Journal::encode(entry));
    std::string torn = entry.newBytes.substr(0, RecordBytes + 500) + before.substr(RecordBytes + 500);
    {
        // In place, so the inode stays the one the journal names.
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fwrite(torn.data(), 1, torn.size(), f);
        std::fclose(f);
    }
    verbdata::VerbFile file;
    file.open(path, RecordBytes);
    EXPECT_TRUE(file.setAsideJournal().empty());
    file.close();
    EXPECT_EQ(support::readBytes(path), before);
}

} // namespace
