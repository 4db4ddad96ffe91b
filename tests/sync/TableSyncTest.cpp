// The table in a folder that the real Syncthing keeps on two "machines"
// (two instances on the loopback address), opened by the editing layer as
// the running program opens it: a store on one reaches the other's open
// table, which is read again with its card's edit kept; stores on both
// while they are apart leave a conflict copy, and once it is merged both
// tables hold both stores.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StIgnore.h"
#include "SyncthingPair.h"
#include "editing/ModRecord.h"
#include "editing/TableMerge.h"
#include "services/ConflictCopies.h"
#include "support/FileBytes.h"
#include "support/OpenedTable.h"
#include "support/TempDir.h"

using editing::ModRecord;
using editing::OtherTable;
using editing::TableMerge;
using verbdata::VerbFile;
using verbdata::VerbRecord;
namespace fs = std::filesystem;

namespace {

constexpr int Fields = VerbRecord::FieldCount;
constexpr int Length = verbdata::FileRecordLength;
// The field of the first form of the present, blank in the tables written
// here, so that a merge keeps whichever side filled it.
constexpr int Yo = 5;

// One machine's program: the table open, the list filled, the card on a record.
using Program = support::OpenedTable;

class TableSync : public testing::Test {
protected:
    void SetUp() override
    {
        if (synctest::SyncthingPair::program().empty())
            GTEST_SKIP() << "syncthing is not installed (Debian: apt install syncthing): the tests with the real "
                            "synchroniser are not run";
        pair_ = std::make_unique<synctest::SyncthingPair>(root_.path(), synctest::StIgnore);
        ASSERT_TRUE(pair_->started()) << pair_->error() << "\n" << state();
        // The table both start from, written on A and carried to B.
        VerbFile file;
        file.open(a(), Length);
        const std::u16string verbs[] = {u"hablar", u"comer", u"vivir"};
        for (std::int64_t n = 1; n <= 3; ++n) {
            VerbRecord record;
            for (int i = 0; i < Fields; ++i)
                record.setField(i, u"");
            record.setField(0, verbs[n - 1]);
            file.write(n, record);
        }
        file.close();
        ASSERT_TRUE(pair_->settle([&] { return sameTables(); })) << state();
    }

    std::string a() const { return pair_->a() + "/esp_verb.dat"; }
    std::string b() const { return pair_->b() + "/esp_verb.dat"; }
    bool sameTables() const
    {
        const std::string bytes = support::readBytes(a());
        return !bytes.empty() && bytes == support::readBytes(b());
    }

    // A field of a record as the file at `path` holds it.
    static std::u16string field(const std::string& path, std::size_t n, int f)
    {
        const OtherTable table = OtherTable::read(path);
        if (table.verdict != OtherTable::Verdict::Sound || n > table.records.size())
            return u"(none)";
        return std::u16string(verbdata::trimmed(table.records[n - 1].fieldView(f)));
    }

    // Both folders' files and both logs, for a failure's message.
    std::string state() const
    {
        std::string text;
        for (const std::string& folder : {pair_->a(), pair_->b()}) {
            text.append(folder).append(":");
            for (const auto& entry : fs::directory_iterator(folder))
                text.append(" ").append(entry.path().filename().string());
            text.append("\n");
        }
        return text + pair_->logs();
    }

    support::TempDir root_;
    std::unique_ptr<synctest::SyncthingPair> pair_;
};

TEST_F(TableSync, AStoreThereIsReadIntoTheOpenTableAndTheCardKeepsItsEdit)
{
    Program desktop;
    desktop.open(b(), 1);
    desktop.card.fields[Yo] = u"hablo";
    ASSERT_TRUE(desktop.rec.HasUnstoredEdits());
    {
        Program laptop;
        laptop.open(a(), 1);
        ASSERT_TRUE(laptop.rec.AddRecord());
        laptop.card.fields[0] = u"ir";
        laptop.rec.StoreRecord();
        laptop.rec.CloseDataFile();
    }
    ASSERT_FALSE(fs::exists(a() + "-journal"));
    // Syncthing puts the other's table in place by a rename.
    ASSERT_TRUE(pair_->settle([&] { return sameTables(); })) << state();
    EXPECT_TRUE(desktop.rec.tableReplaced());

    const editing::Reopened r = desktop.rec.reopenReplaced();
    ASSERT_TRUE(r.reopened()) << editing::refusalText(r.refusal);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.changed, 0);
    EXPECT_FALSE(r.cardRecordChanged);
    EXPECT_TRUE(r.cardKeptEdits);
    EXPECT_EQ(desktop.list.infinitives(), (std::vector<std::u16string>{u"hablar", u"comer", u"vivir", u"ir"}));
    EXPECT_EQ(desktop.indicator.maximum, 4);
    EXPECT_EQ(desktop.card.fields[Yo], u"hablo");
    EXPECT_TRUE(desktop.rec.HasUnstoredEdits());

    // The store goes into the table read, and from there to A.
    desktop.rec.StoreRecord();
    desktop.rec.CloseDataFile();
    ASSERT_TRUE(pair_->settle([&] { return sameTables(); })) << state();
    EXPECT_EQ(field(a(), 1, Yo), u"hablo");
    EXPECT_EQ(field(a(), 4, 0), u"ir");
    EXPECT_TRUE(services::findConflictCopies(a()).empty());
    EXPECT_TRUE(services::findConflictCopies(b()).empty());
}

TEST_F(TableSync, StoresOfTwoRecordsWhileApartAreBothKeptOnceTheCopyIsMerged)
{
    ASSERT_TRUE(pair_->pause()) << state();
    for (const auto& [path, n, yo] : {std::tuple{a(), 1, u"hablo"}, std::tuple{b(), 2, u"como"}}) {
        Program program;
        program.open(path, n);
        program.card.fields[Yo] = yo;
        program.rec.StoreRecord();
        program.rec.CloseDataFile();
    }
    pair_->scan();
    ASSERT_TRUE(pair_->resume()) << state();

    // Syncthing keeps one table and sets the other aside as a conflict copy,
    // which it then carries to the other side too.
    std::vector<std::string> copiesA, copiesB;
    ASSERT_TRUE(pair_->settle([&] {
        copiesA = services::findConflictCopies(a());
        copiesB = services::findConflictCopies(b());
        return sameTables() && copiesA.size() == 1 && copiesB.size() == 1
            && fs::path(copiesA[0]).filename() == fs::path(copiesB[0]).filename()
            && support::readBytes(copiesA[0]) == support::readBytes(copiesB[0]);
    })) << state();
    // One store is in the table, the other only in the copy.
    EXPECT_NE(field(a(), 1, Yo) == u"hablo", field(a(), 2, Yo) == u"como");

    // Merged where the user is, by default: each side filled a blank
    // field, so each difference takes the filled one.
    const std::string copy = copiesA[0];
    {
        Program laptop;
        laptop.open(a(), 1);
        const OtherTable other = OtherTable::read(copy);
        ASSERT_EQ(other.verdict, OtherTable::Verdict::Sound);
        const TableMerge merge(editing::storedRecords(laptop.rec), other.records);
        ASSERT_EQ(merge.differences().size(), 2u);
        for (const auto& [d, yo] : {std::pair{0, u"hablo"}, std::pair{1, u"como"}}) {
            EXPECT_EQ(merge.differences()[d].record, d + 1);
            EXPECT_EQ(merge.differences()[d].field, Yo);
            EXPECT_EQ(merge.differences()[d].chosen(), yo);
        }
        ASSERT_TRUE(merge.apply(laptop.rec));
        laptop.rec.CloseDataFile();
    }
    const std::string aside = services::setAsideMerged(copy);

    ASSERT_TRUE(pair_->settle([&] {
        return sameTables() && services::findConflictCopies(a()).empty() && services::findConflictCopies(b()).empty()
            && fs::exists(pair_->b() + "/" + fs::path(aside).filename().string());
    })) << state();
    for (const std::string& path : {a(), b()}) {
        EXPECT_EQ(field(path, 1, Yo), u"hablo") << path;
        EXPECT_EQ(field(path, 2, Yo), u"como") << path;
    }
    // Set aside, never deleted.
    EXPECT_TRUE(fs::exists(aside));
}

} // namespace
