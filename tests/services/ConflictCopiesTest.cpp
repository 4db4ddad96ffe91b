// The conflict copies synchronisers leave beside the table: which names are
// copies of it, finding them in its folder, and setting one aside once
// merged under a name that is never found again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "services/ConflictCopies.h"
#include "verbdata/FileError.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

TEST(ConflictCopies, NamePatterns)
{
    struct Case {
        const char* name;
        bool copy;
    };
    const std::vector<Case> cases = {
        // Syncthing, with the device's short id, and as versions before 0.14 wrote it.
        {"esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat", true},
        {"esp_verb.sync-conflict-20261221-093015.dat", true},
        {"esp_verb.sync-conflict-20261221-093015-abcdef2.dat", false},
        {"esp_verb.sync-conflict-20261221-093015-ABCDEF1.dat", false},
        {"esp_verb.sync-conflict-20261221-093015-ABCDEF23.dat", false},
        {"esp_verb.sync-conflict-2026122-093015-ABCDEF2.dat", false},
        {"esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat-journal", false},
        {"other.sync-conflict-20261221-093015-ABCDEF2.dat", false},
        // Nextcloud and ownCloud, with or without the user's name.
        {"esp_verb (conflicted copy 2026-12-21 093015).dat", true},
        {"esp_verb (conflicted copy akiko 2026-12-21 093015).dat", true},
        {"esp_verb (conflicted copy 2026-12-21).dat", false},
        {"esp_verb (conflicted copy2026-12-21 093015).dat", false},
        {"esp_verb (copy 2026-12-21 093015).dat", false},
        // The table itself, its journal, and a copy set aside once merged.
        {"esp_verb.dat", false},
        {"esp_verb.dat-journal", false},
        {"esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat.merged-20261221-101500", false},
        {"esp_verb (conflicted copy 2026-12-21 093015).dat.merged-20261221-101500-2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(services::isConflictCopyName(c.name, "esp_verb.dat"), c.copy) << c.name;
}

class Folder : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }
    support::TempDir dir;
};

TEST_F(Folder, FindsTheCopiesBesideTheTableAndNotWhatIsSetAside)
{
    support::writeBytes(at("esp_verb.dat"), "");
    support::writeBytes(at("esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat"), "a");
    support::writeBytes(at("esp_verb (conflicted copy 2026-12-21 093015).dat"), "b");
    support::writeBytes(at("notes.txt"), "c");
    // A folder of that name is no copy.
    ASSERT_EQ(::mkdir(at("esp_verb.sync-conflict-20261221-093016-ABCDEF2.dat").c_str(), 0755), 0);
    const std::vector<std::string> copies = services::findConflictCopies(at("esp_verb.dat"));
    EXPECT_EQ(copies, (std::vector<std::string>{at("esp_verb (conflicted copy 2026-12-21 093015).dat"),
                                                 at("esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat")}));

    const std::string aside = services::setAsideMerged(copies[1]);
    EXPECT_TRUE(aside.starts_with(copies[1] + ".merged-")) << aside;
    EXPECT_EQ(support::readBytes(aside), "a");
    EXPECT_FALSE(std::filesystem::exists(copies[1]));
    EXPECT_EQ(services::findConflictCopies(at("esp_verb.dat")), (std::vector<std::string>{copies[0]}));
}

TEST_F(Folder, SettingAsideNeverWritesOverAnEarlierOne)
{
    const std::string copy = at("esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat");
    support::writeBytes(copy, "first");
    const std::string first = services::setAsideMerged(copy);
    // The same copy again within the second: a name of its own.
    support::writeBytes(copy, "second");
    const std::string second = services::setAsideMerged(copy);
    EXPECT_NE(first, second);
    EXPECT_EQ(support::readBytes(first), "first");
    EXPECT_EQ(support::readBytes(second), "second");
    EXPECT_THROW(services::setAsideMerged(copy), verbdata::FileError);
}

TEST(ConflictCopiesName, MergedNameSaysMergedAndKeepsTheCopysName)
{
    EXPECT_EQ(services::mergedNameOf("d/esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat", "20261221-101500"),
              "d/esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat.merged-20261221-101500");
}

} // namespace
