// The table's journal belongs to the machine and the file it was written
// for. One that a synchroniser brought from another machine, with or
// without the table it was made beside, is never applied where the inode
// tells files apart: it is set aside, kept, and the table is used as the
// synchroniser left it (the other machine puts its own store right at its
// next start, and that table comes over whole). Where inodes say nothing
// (FAT, exFAT, FUSE: a synchronised stick or network folder), the bytes
// alone pair it, and only what that very store can leave is touched.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/vfs.h>

#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "verbdata/VerbFile.h"

using namespace verbdata;

namespace {

constexpr int Length = 1060;

VerbRecord recordOf(std::u16string_view first, std::u16string_view last)
{
    VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        record.setField(i, u"");
    record.setField(0, first);
    record.setField(VerbRecord::FieldCount - 1, last);
    return record;
}

// Real calls; keeps the journal whenever something is flushed, which is
// what a synchroniser may copy mid-store. With `fuse`, the file system
// says it is FUSE: inodes that mean nothing across a restart.
class Calls : public SystemCalls {
public:
    Calls(std::string journal, bool fuse)
        : journal_(std::move(journal))
        , fuse_(fuse)
    {
    }
    int fdatasync(int fd) override
    {
        const int r = SystemCalls::fdatasync(fd);
        if (std::string bytes = support::readBytes(journal_); !bytes.empty())
            captured = bytes;
        return r;
    }
    int fstatfs(int fd, struct statfs* st) override
    {
        const int r = SystemCalls::fstatfs(fd, st);
        if (r == 0 && fuse_)
            st->f_type = 0x65735546;
        return r;
    }
    std::string captured;

private:
    std::string journal_;
    bool fuse_;
};

enum class There { Before, Torn, Landed, OwnEdit };

struct Synced {
    const char* name;
    There table; // what the synchroniser left of the table here
    bool fuse;
    There expected;
    bool setAside;
};

void PrintTo(const Synced& c, std::ostream* os)
{
    support::printName(c, os);
}

class SyncedJournal : public testing::TestWithParam<Synced> {};

TEST_P(SyncedJournal, IsAppliedOnlyWhereItsStoreIsProvedAndOtherwiseKeptAside)
{
    const Synced& c = GetParam();
    // The other machine: a table of three records, and a store of the
    // second whose journal was copied while it was under way.
    support::TempDir there;
    const std::string theirs = there.file("esp_verb.dat");
    std::string before, landed;
    {
        VerbFile table;
        table.open(theirs, Length);
        for (int n = 1; n <= 3; ++n)
            table.write(n, recordOf(u"antes", u"antes"));
    }
    before = support::readBytes(theirs);
    Calls theirCalls(theirs + "-journal", false);
    {
        VerbFile table(theirCalls);
        table.open(theirs, Length);
        table.write(2, recordOf(u"nuevo", u"último"));
    }
    landed = support::readBytes(theirs);
    ASSERT_FALSE(theirCalls.captured.empty());
    std::string torn = before;
    torn.replace(Length, Length / 2, landed.substr(Length, Length / 2));
    std::string ownEdit = before;
    {
        support::TempDir scratch;
        VerbFile table;
        table.open(scratch.file("t.dat"), Length);
        for (int n = 1; n <= 3; ++n)
            table.write(n, recordOf(u"antes", n == 2 ? u"mío" : u"antes"));
        ownEdit = support::readBytes(scratch.file("t.dat"));
    }
    auto bytesOf = [&](There t) {
        switch (t) {
        case There::Before: return before;
        case There::Torn: return torn;
        case There::Landed: return landed;
        case There::OwnEdit: return ownEdit;
        }
        return std::string();
    };

    // This machine: the table as the synchroniser left it, a file of its
    // own, and the journal beside it.
    support::TempDir here;
    const std::string mine = here.file("esp_verb.dat");
    support::writeBytes(mine, bytesOf(c.table));
    support::writeBytes(mine + "-journal", theirCalls.captured);
    Calls myCalls(mine + "-journal", c.fuse);
    VerbFile table(myCalls);
    table.open(mine, Length);
    EXPECT_EQ(support::readBytes(mine), bytesOf(c.expected));
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(here.path()))
        if (entry.path().filename().string().starts_with("esp_verb.dat-journal.invalid-"))
            kept.push_back(entry.path().string());
    if (c.setAside) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(support::readBytes(kept[0]), theirCalls.captured);
        EXPECT_EQ(table.setAsideJournal(), kept[0]);
    } else {
        EXPECT_TRUE(kept.empty());
    }
    // And this machine goes on with a journal of its own.
    EXPECT_EQ(support::readBytes(mine + "-journal"), "");
    table.write(1, recordOf(u"después", u"después"));
    VerbRecord read;
    table.read(1, read);
    EXPECT_EQ(read, recordOf(u"después", u"después"));
}

INSTANTIATE_TEST_SUITE_P(Each, SyncedJournal,
    testing::Values(
        // Another file by its inode: never applied, whatever its bytes.
        Synced{"WithoutItsTable", There::Before, false, There::Before, true},
        Synced{"WithItsTornTable", There::Torn, false, There::Torn, true},
        Synced{"WithItsLandedTable", There::Landed, false, There::Landed, true},
        Synced{"BesideThisMachinesOwnEdit", There::OwnEdit, false, There::OwnEdit, true},
        // Inodes that say nothing: the bytes prove the store or nothing
        // is done.
        Synced{"WithoutItsTableOnFuse", There::Before, true, There::Before, false},
        Synced{"WithItsTornTableOnFuse", There::Torn, true, There::Before, false},
        Synced{"WithItsLandedTableOnFuse", There::Landed, true, There::Landed, false},
        Synced{"BesideThisMachinesOwnEditOnFuse", There::OwnEdit, true, There::OwnEdit, true}),
    support::caseName);

} // namespace
