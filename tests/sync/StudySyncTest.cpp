// The study history in a folder that the real Syncthing keeps on two
// "machines" (two instances on the loopback address): drills on each count
// in both histories, and nothing is lost, whatever the order.

#include <filesystem>

#include <gtest/gtest.h>

#include "StIgnore.h"
#include "SyncthingPair.h"
#include "study/StudyDatabase.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

using namespace study;
namespace fs = std::filesystem;

namespace {

class StudySync : public testing::Test {
protected:
    void SetUp() override
    {
        if (synctest::SyncthingPair::program().empty())
            GTEST_SKIP() << "syncthing is not installed (Debian: apt install syncthing): the tests with the real "
                            "synchroniser are not run";
        pair_ = std::make_unique<synctest::SyncthingPair>(root_.path(), synctest::StIgnore);
        ASSERT_TRUE(pair_->started()) << pair_->error() << "\n" << pair_->logs();
    }

    std::string tableIn(const std::string& folder) const { return folder + "/esp_verb.dat"; }

    static void drill(StudyDatabase& db, int record, std::int64_t at, Outcome outcome = Outcome::Right)
    {
        const Item item{record, 0, 0};
        db.recordAnswer({item, u"hablo", u"hablo", outcome, gradeOf(outcome, true),
            outcome == Outcome::Right ? Mistake::None : Mistake::Other, at});
    }

    // Every file of one folder's study folder, with its bytes, is in the
    // other's alike.
    bool sameStudyFiles() const
    {
        const std::string a = StudyDatabase::folderBeside(tableIn(pair_->a()));
        const std::string b = StudyDatabase::folderBeside(tableIn(pair_->b()));
        std::error_code error;
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}})
            for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error))
                if (support::readBytes(it->path().string())
                    != support::readBytes(to + "/" + it->path().filename().string()))
                    return false;
        return !error && fs::exists(a) && fs::exists(b);
    }

    // Conflict copies anywhere in a folder: the synchroniser found two
    // writers of one file.
    static int conflicts(const std::string& folder)
    {
        int n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            n += entry.path().filename().string().find(".sync-conflict-") != std::string::npos;
        return n;
    }

    support::TempDir root_;
    std::unique_ptr<synctest::SyncthingPair> pair_;
};

constexpr std::int64_t T = 1'766'000'000;

TEST_F(StudySync, DrillsOnBothMachinesCountInEachOnesHistory)
{
    // Both programs keep their databases open throughout, as the drill does.
    auto laptop = StudyDatabase::openBeside(tableIn(pair_->a()), "laptop");
    auto desktop = StudyDatabase::openBeside(tableIn(pair_->b()), "desktop");
    drill(*laptop, 1, T);
    drill(*laptop, 2, T + 60, Outcome::Wrong);
    drill(*desktop, 3, T + 30);
    // The table's own journal, this machine's alone, stays here.
    support::writeBytes(tableIn(pair_->a()) + "-journal", "");
    ASSERT_TRUE(pair_->settle([&] { return sameStudyFiles(); })) << pair_->logs();
    EXPECT_FALSE(fs::exists(tableIn(pair_->b()) + "-journal"));

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(laptop->gather(StudyDatabase::othersBeside(tableIn(pair_->a()), "laptop")), round == 0 ? 1 : 3);
        EXPECT_EQ(desktop->gather(StudyDatabase::othersBeside(tableIn(pair_->b()), "desktop")), round == 0 ? 2 : 2);
        EXPECT_EQ(laptop->answerCount(), 3 + 5 * round);
        EXPECT_EQ(desktop->answerCount(), 3 + 5 * round);
        if (round == 1)
            break;
        // Both drill again at once, the item of the other's among them,
        // while the files go back and forth.
        for (int n = 0; n < 3; ++n)
            drill(*desktop, 1, T + Day + n);
        for (int n = 0; n < 2; ++n)
            drill(*laptop, 3, T + Day + 10 + n);
        pair_->scan();
        ASSERT_TRUE(pair_->settle([&] { return sameStudyFiles(); })) << pair_->logs();
    }
    // Both read the same history and the same schedules.
    const std::vector<HistoryEntry> a = laptop->history(0, INT64_MAX);
    const std::vector<HistoryEntry> b = desktop->history(0, INT64_MAX);
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 8u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].item, b[i].item) << i;
        EXPECT_EQ(a[i].at, b[i].at) << i;
        EXPECT_EQ(a[i].outcome, b[i].outcome) << i;
    }
    for (int record : {1, 2, 3})
        EXPECT_EQ(laptop->state({record, 0, 0})->memory, desktop->state({record, 0, 0})->memory) << record;
    EXPECT_EQ(conflicts(pair_->a()), 0);
    EXPECT_EQ(conflicts(pair_->b()), 0);
    EXPECT_TRUE(laptop->intact());
    EXPECT_TRUE(desktop->intact());
}

// The single database beside the table that earlier releases kept,
// synchronised to both before either was updated: each takes it over as
// its own, and the answers in it count once.
TEST_F(StudySync, TheEarlierDatabaseTakenOverOnBothCountsOnce)
{
    {
        const std::string earlier = StudyDatabase::earlierPathBeside(tableIn(pair_->a()));
        StudyDatabase old(earlier);
        drill(old, 1, T);
        drill(old, 2, T + 60);
    }
    ASSERT_TRUE(pair_->settle([&] {
        return support::readBytes(StudyDatabase::earlierPathBeside(tableIn(pair_->b())))
            == support::readBytes(StudyDatabase::earlierPathBeside(tableIn(pair_->a())));
    })) << pair_->logs();
    auto laptop = StudyDatabase::openBeside(tableIn(pair_->a()), "laptop");
    auto desktop = StudyDatabase::openBeside(tableIn(pair_->b()), "desktop");
    drill(*desktop, 3, T + 120);
    ASSERT_TRUE(pair_->settle([&] { return sameStudyFiles(); })) << pair_->logs();
    laptop->gather(StudyDatabase::othersBeside(tableIn(pair_->a()), "laptop"));
    desktop->gather(StudyDatabase::othersBeside(tableIn(pair_->b()), "desktop"));
    EXPECT_EQ(laptop->answerCount(), 3);
    EXPECT_EQ(desktop->answerCount(), 3);
    EXPECT_FALSE(fs::exists(StudyDatabase::earlierPathBeside(tableIn(pair_->a()))));
    EXPECT_FALSE(fs::exists(StudyDatabase::earlierPathBeside(tableIn(pair_->b()))));
}

} // namespace
