// The journal's layout and what it may do to a data file, on their own:
// every entry reads back as written; a cut entry means nothing; a damaged
// one, or one with bounds no store can have, is invalid; and a whole entry
// is applied only to what its store, cut anywhere, can leave.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FirstLayoutJournal.h"
#include "verbdata/Journal.h"
#include "verbdata/RecordArithmetic.h"
#include "support/CaseName.h"

using verbdata::FileIdentity;
using verbdata::Journal;
using verbdata::JournalEntry;
using Content = Journal::Content;
using Finding = Journal::Finding;

namespace {

constexpr std::int64_t Length = 1060;
const FileIdentity Data{2049, 131077};

std::string filled(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + (i * 7) % 53);
    return bytes;
}

// A store of record `n` on a file of `oldLength` bytes made of `file`.
JournalEntry storeOf(std::int64_t n, const std::string& file)
{
    JournalEntry e;
    e.file = Data;
    e.recordLength = Length;
    e.offset = (n - 1) * Length;
    e.oldLength = static_cast<std::int64_t>(file.size());
    if (e.offset < e.oldLength)
        e.oldBytes = file.substr(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(Length));
    e.newBytes = filled(static_cast<std::size_t>(Length), 'a');
    return e;
}

// The file the store leaves, or what it leaves of it when cut after `written` bytes.
std::string after(const JournalEntry& e, const std::string& file, std::size_t written)
{
    std::string bytes = file;
    const std::size_t end = static_cast<std::size_t>(e.offset) + written;
    if (bytes.size() < end)
        bytes.resize(end, '\0');
    bytes.replace(static_cast<std::size_t>(e.offset), written, e.newBytes.substr(0, written));
    return bytes;
}

Journal::DataFile view(const std::string& bytes, FileIdentity file = Data, bool stableInodes = true)
{
    return {file, stableInodes, static_cast<std::int64_t>(bytes.size()), [bytes](std::int64_t offset, std::size_t size) {
                if (offset >= static_cast<std::int64_t>(bytes.size()))
                    return std::string();
                return bytes.substr(static_cast<std::size_t>(offset), size);
            }};
}

void expectSame(const JournalEntry& a, const JournalEntry& b)
{
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.oldLength, b.oldLength);
    EXPECT_EQ(a.recordLength, b.recordLength);
    EXPECT_EQ(a.oldBytes, b.oldBytes);
    EXPECT_EQ(a.newBytes, b.newBytes);
    EXPECT_FALSE(b.firstLayout);
}

struct Store {
    const char* name;
    std::int64_t record;
    std::size_t fileSize; // before the store
};

void PrintTo(const Store& s, std::ostream* out) { support::printName(s, out); }

// Over a stored record, over a partial last one, just past the end, past a
// gap, and the last record a table can have.
const Store Stores[] = {
    {"over_record_2", 2, 2 * Length},
    {"over_a_partial_record_3", 3, 2 * Length + 300},
    {"new_record_3", 3, 2 * Length},
    {"past_a_gap_5", 5, 2 * Length},
    {"first_of_an_empty_file", 1, 0},
    {"record_32767", 32767, 32766 * Length},
};

class JournalStore : public testing::TestWithParam<Store> {
protected:
    const std::string file = filled(GetParam().fileSize, 'A');
    const JournalEntry entry = storeOf(GetParam().record, file);
};

} // namespace

TEST_P(JournalStore, ReadsBackAsWrittenAndEveryCutEntryMeansNothing)
{
    const std::string bytes = Journal::encode(entry);
    EXPECT_LE(bytes.size(), Journal::largestSize(Length));
    JournalEntry read;
    ASSERT_EQ(Journal::parse(bytes, Length, read), Content::Whole);
    expectSame(entry, read);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        JournalEntry ignored;
        ASSERT_EQ(Journal::parse(bytes.substr(0, cut), Length, ignored), Content::Unfinished) << "cut at " << cut;
    }
    JournalEntry ignored;
    EXPECT_EQ(Journal::parse(bytes + '\0', Length, ignored), Content::Invalid);
    EXPECT_EQ(Journal::parse("", Length, ignored), Content::Empty);
    // Kept for a file of other records it is not that file's.
    EXPECT_EQ(Journal::parse(bytes, Length + 20, ignored), Content::Invalid);
}

TEST_P(JournalStore, AnyChangedByteMakesItInvalid)
{
    const std::string bytes = Journal::encode(entry);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        JournalEntry ignored;
        const Content content = Journal::parse(damaged, Length, ignored);
        // A changed count can make the entry look cut short: that too changes nothing.
        ASSERT_TRUE(content == Content::Invalid || content == Content::Unfinished) << "byte " << at;
    }
}

// Each place the store can be cut: the untouched file, each length it can
// have grown to, the record part written (a prefix, as a write goes) or
// whole, and a record of old and new pieces out of order, as a power cut
// can leave pages.
TEST_P(JournalStore, IsAppliedOnlyToWhatItsStoreCanLeave)
{
    EXPECT_EQ(Journal::examine(entry, view(file)), Finding::Untouched);
    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, Length))), Finding::Landed);
    for (std::size_t written : {1u, 20u, 530u, 1059u}) {
        const std::string torn = after(entry, file, written);
        EXPECT_EQ(Journal::examine(entry, view(torn)), torn == file ? Finding::Untouched : Finding::Torn)
            << written << " bytes written";
    }
    std::string pieces = after(entry, file, Length);
    for (std::size_t at = 0; at < static_cast<std::size_t>(Length); at += 2 * 128) {
        const std::size_t i = static_cast<std::size_t>(entry.offset) + at;
        if (i < file.size())
            pieces.replace(i, std::min<std::size_t>(128, file.size() - i), file.substr(i, 128));
    }
    if (file.size() >= static_cast<std::size_t>(entry.offset + Length)) {
        EXPECT_EQ(Journal::examine(entry, view(pieces)), Finding::Torn);
    }

    // Another file of the same bytes, a file longer than the store can
    // make it, one shorter than before it, and a byte that is neither.
    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, 530), {Data.device, Data.inode + 1})),
        Finding::NotItsStore);
    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, Length) + 'x')), Finding::NotItsStore);
    if (!file.empty()) {
        EXPECT_EQ(Journal::examine(entry, view(file.substr(0, file.size() - 1))), Finding::NotItsStore);
    }
    std::string neither = after(entry, file, 530);
    neither[static_cast<std::size_t>(entry.offset) + 100] = '#';
    EXPECT_EQ(Journal::examine(entry, view(neither)), Finding::NotItsStore);
}

// The same file on a disk plugged in again: its device number is the
// kernel's choice of the day, and on FAT, exFAT or FUSE its inode too. The
// bytes alone then say whether it is the store's file.
TEST_P(JournalStore, IsPairedByInodeAndBytesNotByDevice)
{
    const FileIdentity otherDevice{Data.device + 7, Data.inode};
    const FileIdentity remounted{Data.device + 7, Data.inode + 1000};
    const std::string torn = after(entry, file, 530);
    EXPECT_EQ(Journal::examine(entry, view(file, otherDevice)), Finding::Untouched);
    EXPECT_EQ(Journal::examine(entry, view(torn, otherDevice)), torn == file ? Finding::Untouched : Finding::Torn);
    EXPECT_EQ(Journal::examine(entry, view(torn, remounted)), torn == file ? Finding::Untouched : Finding::NotItsStore);
    EXPECT_EQ(Journal::examine(entry, view(torn, remounted, false)), torn == file ? Finding::Untouched : Finding::Torn);
    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, Length), remounted, false)), Finding::Landed);
    // Where inodes say nothing the bytes still tell another table.
    std::string neither = torn;
    neither[static_cast<std::size_t>(entry.offset) + 100] = '#';
    EXPECT_EQ(Journal::examine(entry, view(neither, remounted, false)), Finding::NotItsStore);
    EXPECT_EQ(Journal::examine(entry, view(torn + 'x', remounted, false)), Finding::NotItsStore);
}

INSTANTIATE_TEST_SUITE_P(Each, JournalStore, testing::ValuesIn(Stores), support::caseName);

TEST(Journal, AGapThatIsNotZeroIsNotItsStore)
{
    const std::string file = filled(2 * Length, 'A');
    const JournalEntry entry = storeOf(5, file);
    std::string torn = after(entry, file, 530);
    EXPECT_EQ(Journal::examine(entry, view(torn)), Finding::Torn);
    torn[2 * Length + 10] = 'g';
    EXPECT_EQ(Journal::examine(entry, view(torn)), Finding::NotItsStore);
}

namespace {

struct Bounds {
    const char* name;
    std::int64_t offset;
    std::int64_t oldLength;
    std::size_t oldBytes;
};

void PrintTo(const Bounds& b, std::ostream* out) { support::printName(b, out); }

// Entries whose checksum is right but which no store can have written.
const Bounds BadBounds[] = {
    {"past_record_32767", 32767 * Length, 32767 * Length, 0},
    {"a_terabyte_past_the_end", std::int64_t{1} << 40, 0, 0},
    {"old_length_a_terabyte", Length, std::int64_t{1} << 40, static_cast<std::size_t>(Length)},
    {"old_length_of_32768_records", Length, 32768 * Length, static_cast<std::size_t>(Length)},
    {"old_length_rounding_to_32768", Length, 32767 * Length + Length / 2, static_cast<std::size_t>(Length)},
    {"not_on_a_record", 1000, 4 * Length, static_cast<std::size_t>(Length)},
    {"negative_offset", -Length, 2 * Length, 0},
    {"negative_old_length", Length, -1, 0},
    {"fewer_old_bytes_than_the_file_had", Length, 2 * Length, 10},
    {"old_bytes_where_the_file_had_none", 2 * Length, 2 * Length, 10},
};

class JournalBounds : public testing::TestWithParam<Bounds> {};

} // namespace

TEST_P(JournalBounds, MakeItInvalid)
{
    const Bounds& b = GetParam();
    JournalEntry e;
    e.file = Data;
    e.recordLength = Length;
    e.offset = b.offset;
    e.oldLength = b.oldLength;
    e.oldBytes = filled(b.oldBytes, 'o');
    e.newBytes = filled(static_cast<std::size_t>(Length), 'n');
    JournalEntry ignored;
    EXPECT_EQ(Journal::parse(Journal::encode(e), Length, ignored), Content::Invalid);
}

INSTANTIATE_TEST_SUITE_P(Each, JournalBounds, testing::ValuesIn(BadBounds), support::caseName);

TEST(Journal, TheLastBoundsAStoreCanHaveAreWhole)
{
    JournalEntry e;
    e.file = Data;
    e.recordLength = Length;
    e.offset = 32766 * Length;
    e.oldLength = 32767 * Length + Length / 2 - 1; // still counted as 32,767 records
    e.oldBytes = filled(static_cast<std::size_t>(Length), 'o');
    e.newBytes = filled(static_cast<std::size_t>(Length), 'n');
    JournalEntry read;
    EXPECT_EQ(Journal::parse(Journal::encode(e), Length, read), Content::Whole);
}

// An entry left by the previous version names no file and has no new
// bytes: it may say the file is as before or as after its store, which
// changes nothing, but a torn record cannot be told from another file's.
TEST_P(JournalStore, AnEntryOfTheFirstLayoutIsNeverApplied)
{
    const std::string bytes = firstlayout::entry(entry.offset, entry.oldLength, Length, entry.oldBytes, entry.newBytes);
    JournalEntry read;
    ASSERT_EQ(Journal::parse(bytes, Length, read), Content::Whole);
    EXPECT_TRUE(read.firstLayout);
    EXPECT_EQ(read.offset, entry.offset);
    EXPECT_EQ(read.oldLength, entry.oldLength);
    EXPECT_EQ(read.oldBytes, entry.oldBytes);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        JournalEntry ignored;
        ASSERT_EQ(Journal::parse(bytes.substr(0, cut), Length, ignored), Content::Unfinished) << "cut at " << cut;
    }
    const FileIdentity anyFile{1, 2};
    EXPECT_EQ(Journal::examine(read, view(file, anyFile)), Finding::Untouched);
    EXPECT_EQ(Journal::examine(read, view(after(entry, file, Length), anyFile)), Finding::Landed);
    EXPECT_EQ(Journal::examine(read, view(after(entry, file, 530), anyFile)), Finding::NotItsStore);
}

TEST(Journal, AnythingElseIsInvalid)
{
    JournalEntry ignored;
    for (const std::string& bytes : {std::string(2176, '\0'), std::string("TVRNJNL3") + std::string(2168, '\0'),
             std::string("hello"), std::string(1060, ' ')})
        EXPECT_EQ(Journal::parse(bytes, Length, ignored), Content::Invalid) << bytes.substr(0, 8);
}

namespace {

struct Append {
    const char* name;
    std::int64_t records;
    std::size_t fileSize; // before the append
};

void PrintTo(const Append& a, std::ostream* out) { support::printName(a, out); }

// After whole records, over the rest of a last record cut short, after a
// last record more than half there (a gap before the append), into an
// empty file, and up to the last record a table can have.
const Append Appends[] = {
    {"three_after_two", 3, 2 * Length},
    {"over_a_short_last_record", 2, 2 * Length + 300},
    {"past_a_last_record_more_than_half_there", 2, 2 * Length + 700},
    {"four_into_an_empty_file", 4, 0},
    {"up_to_record_32767", 2, 32765 * Length},
};

JournalEntry appendOf(std::int64_t records, const std::string& file)
{
    JournalEntry e;
    e.file = Data;
    e.recordLength = Length;
    e.records = records;
    e.oldLength = static_cast<std::int64_t>(file.size());
    e.offset = verbdata::recordCount(e.oldLength, Length) * Length;
    if (e.offset < e.oldLength)
        e.oldBytes = file.substr(static_cast<std::size_t>(e.offset));
    e.newBytes = filled(static_cast<std::size_t>(records * Length), 'a');
    return e;
}

class JournalAppend : public testing::TestWithParam<Append> {
protected:
    const std::string file = filled(GetParam().fileSize, 'A');
    const JournalEntry entry = appendOf(GetParam().records, file);
    const std::size_t span = static_cast<std::size_t>(GetParam().records * Length);
};

} // namespace

TEST_P(JournalAppend, ReadsBackAsWrittenAndEveryCutOrChangedByteMeansNothing)
{
    const std::string bytes = Journal::encode(entry);
    EXPECT_LE(bytes.size(), Journal::largestSize(Length));
    JournalEntry read;
    ASSERT_EQ(Journal::parse(bytes, Length, read), Content::Whole);
    expectSame(entry, read);
    EXPECT_EQ(read.records, entry.records);
    EXPECT_EQ(Journal::encode(read), bytes);
    for (std::size_t cut = 1; cut < bytes.size(); cut += cut < 64 ? 1 : 97) {
        JournalEntry ignored;
        ASSERT_EQ(Journal::parse(bytes.substr(0, cut), Length, ignored), Content::Unfinished) << "cut at " << cut;
    }
    for (std::size_t at = 0; at < bytes.size(); at += at < 64 ? 1 : 101) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        JournalEntry ignored;
        const Content content = Journal::parse(damaged, Length, ignored);
        ASSERT_TRUE(content == Content::Invalid || content == Content::Unfinished) << "byte " << at;
    }
    JournalEntry ignored;
    EXPECT_EQ(Journal::parse(bytes + '\0', Length, ignored), Content::Invalid);
    EXPECT_EQ(Journal::parse(bytes, Length + 20, ignored), Content::Invalid);
}

// A batch sums its records as they are encoded: in pieces of any size the
// sum is the one encode() ends the entry with.
TEST_P(JournalAppend, SummedPieceByPieceIsTheSumEncodeWrites)
{
    JournalEntry e = entry;
    for (std::size_t i = 0; i < e.newBytes.size(); ++i)
        e.newBytes[i] = static_cast<char>('a' + i % 23);
    const std::string bytes = Journal::encode(e);
    std::uint64_t written = 0;
    for (int i = 0; i < 8; ++i)
        written |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[bytes.size() - 8 + i])) << (8 * i);
    Journal::Sum sum(e);
    std::size_t at = 0;
    for (std::size_t step = 1; at < e.newBytes.size(); step = step * 3 + 1) {
        const std::size_t n = std::min(step, e.newBytes.size() - at);
        sum.add(e.newBytes.data() + at, n);
        at += n;
    }
    EXPECT_EQ(sum.value(), written);
    Journal::Sum missingOne(e);
    missingOne.add(e.newBytes.data(), e.newBytes.size() - 1);
    EXPECT_NE(missingOne.value(), written);
}

TEST_P(JournalAppend, IsAppliedOnlyToWhatItsAppendCanLeave)
{
    EXPECT_EQ(Journal::examine(entry, view(file)), Finding::Untouched);
    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, span))), Finding::Landed);
    for (std::size_t written : {std::size_t{1}, std::size_t{530}, static_cast<std::size_t>(Length) + 17, span - 1}) {
        const std::string torn = after(entry, file, written);
        EXPECT_EQ(Journal::examine(entry, view(torn)), torn == file ? Finding::Untouched : Finding::Torn)
            << written << " bytes written";
    }
    // Pages of the batch not yet written read as zero bytes.
    std::string holes = after(entry, file, span);
    holes.replace(static_cast<std::size_t>(entry.offset) + Length, 256, std::string(256, '\0'));
    EXPECT_EQ(Journal::examine(entry, view(holes)), Finding::Torn);

    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, 530), {Data.device, Data.inode + 1})),
        Finding::NotItsStore);
    EXPECT_EQ(Journal::examine(entry, view(after(entry, file, span) + 'x')), Finding::NotItsStore);
    std::string neither = after(entry, file, span);
    neither[static_cast<std::size_t>(entry.offset) + span - 100] = '#';
    EXPECT_EQ(Journal::examine(entry, view(neither)), Finding::NotItsStore);
}

INSTANTIATE_TEST_SUITE_P(Each, JournalAppend, testing::ValuesIn(Appends), support::caseName);

// An append starts just after the last record and ends by record 32,767.
TEST(Journal, AnAppendAnywhereElseIsInvalid)
{
    const std::string file = filled(3 * Length, 'A');
    for (const std::int64_t shift : {-Length, Length}) {
        JournalEntry e = appendOf(2, file);
        e.offset += shift;
        e.oldBytes = shift < 0 ? file.substr(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(Length)) : "";
        JournalEntry ignored;
        EXPECT_EQ(Journal::parse(Journal::encode(e), Length, ignored), Content::Invalid) << shift;
    }
    JournalEntry past = appendOf(3, filled(32765 * Length, 'A'));
    JournalEntry ignored;
    EXPECT_EQ(Journal::parse(Journal::encode(past), Length, ignored), Content::Invalid);
}
