#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "editing/ModRecord.h"
#include "editing/RecordSearch.h"
#include "exchange/Utf8.h"
#include "services/OpenTable.h"
#include "services/TableFind.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/FileError.h"
#include "verbdata/Journal.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/SystemCalls.h"
#include "verbdata/VerbRecord.h"
#include "vocabulary/Names.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using editing::RecordSearch;
using editing::RecordSearchOptions;
using verbdata::FieldCodec;
using verbdata::VerbRecord;

constexpr int Fields = VerbRecord::FieldCount;
constexpr int Slot = FieldCodec::SlotSize;
constexpr int Length = Fields * Slot;

constexpr RecordSearchOptions AllOptions[] = {
    {.ignoreAccents = true, .exact = false},
    {.ignoreAccents = false, .exact = false},
    {.ignoreAccents = true, .exact = true},
    {.ignoreAccents = false, .exact = true},
};

// The lines as `tavorin --find` printed them before it streamed: the
// search's hits, then each hit's record read and its field decoded.
struct Printed {
    std::string lines;
    std::int64_t hits = 0;
};

void appendStoredBefore(std::string& out, std::u16string_view stored)
{
    std::u16string text(verbdata::withoutFilling(stored));
    std::replace_if(text.begin(), text.end(), [](char16_t c) { return c < u' '; }, u' ');
    exchange::appendUtf8(out, text);
}

Printed printedBefore(editing::ModRecord& rec, const RecordSearch& search)
{
    Printed printed;
    const editing::RecordSearchHits hits = rec.FindRecords(search);
    printed.hits = hits.count();
    VerbRecord record;
    int read = 0;
    hits.forEach([&](editing::RecordSearchHit hit) {
        if (hit.record != read) {
            rec.ReadStoredRecord(hit.record, record);
            read = hit.record;
        }
        printed.lines += std::to_string(hit.record);
        printed.lines += '\t';
        exchange::appendUtf8(printed.lines, vocabulary::fieldName(hit.field));
        printed.lines += '\t';
        appendStoredBefore(printed.lines, record.fieldView(hit.field));
        printed.lines += '\n';
    });
    return printed;
}

Printed printedNow(editing::ModRecord& rec, const RecordSearch& search, int threads)
{
    Printed printed;
    std::vector<std::size_t> pieces;
    printed.hits = services::findInTable(rec, search, [&](std::string_view lines) {
        printed.lines += lines;
        pieces.push_back(lines.size());
    }, threads);
    // Pieces of 64 KiB or more, but for the last.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        EXPECT_GE(pieces[i], 64u * 1024) << "piece " << i << " of " << pieces.size();
    return printed;
}

std::string what(const std::u16string& query, RecordSearchOptions options, int threads)
{
    return exchange::toUtf8(query) + (options.exact ? " exact" : "") + (options.ignoreAccents ? "" : " accents")
        + ", threads " + std::to_string(threads);
}

// Every query with every option, on one thread and on several, printed as
// before, on the table at `path`.
void expectPrintedAsBefore(const std::string& path, const std::vector<std::u16string>& queries,
                           std::initializer_list<int> threadCounts = {1, 3, 0})
{
    services::ReadOnlyTable table(path);
    for (const std::u16string& query : queries)
        for (const RecordSearchOptions options : AllOptions) {
            const RecordSearch search(query, options);
            const Printed before = printedBefore(table.record(), search);
            for (const int threads : threadCounts) {
                const Printed now = printedNow(table.record(), search, threads);
                ASSERT_EQ(now.lines, before.lines) << what(query, options, threads);
                ASSERT_EQ(now.hits, before.hits) << what(query, options, threads);
            }
        }
}

std::string slotOf(std::u16string_view text)
{
    const FieldCodec::Slot slot = FieldCodec::local().encode(text);
    return std::string(slot.data(), slot.size());
}

std::string rawSlot(std::string bytes, char filling = ' ')
{
    bytes.resize(Slot, filling);
    return bytes;
}

// Texts of every kind the table holds, and bytes only another program (or
// a damaged disk) leaves: lone lead bytes, a lead before a byte that is no
// trail, tabs and line ends, U+0000 inside and as filling, bytes that are
// no code at all, the pair of row 0x86 that reads as two units.
std::vector<std::string> fixtureSlots()
{
    std::vector<std::string> slots;
    for (std::u16string_view text :
         {u"hablar", u"Hablábamos", u"HABLÁBAMOS", u"niño", u"NIÑO", u"pingüino", u"PINGÜINO", u"está", u"¿qué?",
          u"à la", u"話す", u"会話", u"はなす", u"ハナス", u"ﾊﾅｽ", u"ＡＢＣ", u"ｅｓｔａ", u"Ⅳ", u"〜すべきだ",
          u"一二三四五六七八九十", u"áéíóúüñÁÉÍ", u"abcdefghijklmnopqrst", u" ir", u"dar a luz", u"", u"　",
          u"\u3000全角\u3000", u"ΣΑΣ", u"Жить", u"∵∴", u"ⅰ", u"￢"})
        slots.push_back(slotOf(text));
    for (const std::string& bytes :
         {std::string("es\x85"), std::string("\x85"), std::string("x\x86\x63y"), std::string("\x81\x7F" "a"),
          std::string("ha\tbl\nar"), std::string("ha\0bla", 6), std::string("\xFD\xFE\xFF" "a"),
          std::string("\x80\xA0" "b"), std::string("a\x9F"), std::string("\x83\x41\x83"), std::string("\x1F" "a\r")})
        slots.push_back(rawSlot(bytes));
    slots.push_back(rawSlot("hablar", '\0'));
    slots.push_back(std::string(Slot, '\0'));
    slots.push_back(std::string(Slot, '\xFF'));
    slots.push_back(std::string(19, 'a') + "\x85");
    slots.push_back(rawSlot(std::string(19, 'a') + "\x85", '\0'));
    return slots;
}

const std::vector<std::u16string> FixtureQueries = {
    u"a", u"A", u"á", u"Á", u"n", u"ñ", u"u", u"ü", u"habl", u"hablar", u"hablabamos", u"話", u"話す", u"はな",
    u"ハナ", u"ﾊ", u"ｅ", u"Ｅ", u"ⅳ", u"〜", u"～す", u"\uFFFD", u"es\uFFFD", u"bl", u"ha bl", u" ", u"zzzq",
    u"σας", u"ж", u"∵", u"qrst", u"　", u"全角", u"b", u"x", u"y", u"¬", u"￢"};

class TableFind : public ::testing::Test {
protected:
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");
};

// The fixture's slots in every field, shifted record by record, over 260
// records (three blocks) and a last record the file holds only in part.
TEST_F(TableFind, PrintsWhatThePrintingBeforePrinted)
{
    const std::vector<std::string> slots = fixtureSlots();
    std::string bytes;
    for (int r = 0; r < 260; ++r)
        for (int f = 0; f < Fields; ++f)
            bytes += slots[static_cast<std::size_t>(r * 7 + f) % slots.size()];
    bytes += bytes.substr(Length * 5, Length * 2 / 3);
    support::writeBytes(path, bytes);
    ASSERT_EQ(verbdata::recordCount(static_cast<std::int64_t>(bytes.size()), Length), 261);
    expectPrintedAsBefore(path, FixtureQueries);
}

// Random fields cut from the fixture's pieces, and queries cut from them,
// over a few seeds; one table long enough that the blocks waiting to be
// written wrap round their slots many times.
TEST_F(TableFind, PrintsRandomTablesAsBefore)
{
    std::vector<std::string> pieces;
    for (std::u16string_view text : {u"a", u"A", u"á", u"Á", u"e", u"é", u"n", u"ñ", u"Ñ", u"u", u"ü", u"i", u"í",
                                     u"o", u"ó", u" ", u"ア", u"ヂ", u"話", u"す", u"穎", u"ぁ", u"¿", u"r", u"s",
                                     u"Ⅳ", u"ⅳ", u"ｅ", u"Ｅ", u"～", u"ﾊ", u"　"})
        pieces.push_back(slotOf(text).substr(0, FieldCodec::local().encodedLength(text)));
    for (const char* bytes : {"\x83", "\x85", "\x86", "\x89", "\x9F", "\xFD", "\xA0", "\x86\x63", "\t", "\n"})
        pieces.push_back(bytes);
    pieces.push_back(std::string(1, '\0'));
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        const int records = seed == 1 ? 33 * 128 + 5 : 130 + static_cast<int>(random() % 100);
        std::string bytes;
        std::vector<std::u16string> texts;
        for (int i = 0; i < records * Fields; ++i) {
            std::string slot;
            const int pieceCount = static_cast<int>(random() % 12);
            for (int k = 0; k < pieceCount; ++k)
                slot += pieces[random() % pieces.size()];
            slot.resize(Slot, random() % 4 == 0 ? '\0' : ' ');
            bytes += slot;
            texts.push_back(FieldCodec::local().decode(slot.data(), Slot));
        }
        support::writeBytes(path, bytes);
        std::vector<std::u16string> queries{u"a", u"話", u"\uFFFD"};
        if (seed == 1)
            queries.resize(1);
        while (seed != 1 && queries.size() < 12u) {
            const std::u16string value(verbdata::withoutFilling(texts[random() % texts.size()]));
            if (value.empty())
                continue;
            const std::size_t from = random() % value.size();
            queries.push_back(random() % 3 == 0 ? value : value.substr(from, 1 + random() % (value.size() - from)));
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectPrintedAsBefore(path, queries, seed == 1 ? std::initializer_list<int>{3} : std::initializer_list<int>{1, 0});
    }
}

// Each field's cell from its bytes, against the codec's own reading: every
// byte alone, before and after letters, and every pair, at the start, in
// the middle and where the slot ends, before blanks and before U+0000.
TEST(FieldText, IsTheCodecsReadingOfEveryCode)
{
    // The first difference only: one wrong code would fail thousands of slots.
    auto sameCell = [](const std::string& slot) {
        std::string before;
        appendStoredBefore(before, FieldCodec::local().decode(slot.data(), Slot));
        std::string now;
        services::appendFieldText(now, slot.data());
        EXPECT_EQ(now, before) << testing::PrintToString(slot);
        return now == before;
    };
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        for (const std::string& slot : {rawSlot(byte), rawSlot("a" + byte + "b"), rawSlot("\x85\x76" + byte),
                                        std::string(19, 'a') + byte, rawSlot(byte, '\0')})
            ASSERT_TRUE(sameCell(slot));
        for (int t = 0; t < 256; ++t) {
            const std::string pair = byte + static_cast<char>(t);
            for (const std::string& slot : {rawSlot(pair), rawSlot("x" + pair + "y"), std::string(18, 'a') + pair,
                                            rawSlot(pair + "\x85\x76"), rawSlot(pair, '\0'),
                                            rawSlot(std::string(17, 'a') + pair)})
                ASSERT_TRUE(sameCell(slot));
        }
    }
}

// A journal left beside the table: the file is read as the table's reader
// finds it (a store that did not land, or landed whole, leaves the file as
// it is; one that another file or a cut write left means nothing), and a
// store torn part way is refused as before, with nothing printed.
TEST_F(TableFind, JournalBesideTheTableReadsAsBefore)
{
    const std::string oldRecord = slotOf(u"hablar") + slotOf(u"hablado") + std::string(Length - 2 * Slot, ' ');
    const std::string newRecord = slotOf(u"hablár") + slotOf(u"話した") + std::string(Length - 2 * Slot, ' ');
    const std::string first = slotOf(u"comer") + std::string(Length - Slot, ' ');
    enum class Store { Untouched, Landed, Torn, Unfinished, OtherFile, Empty };
    const std::vector<std::u16string> queries{u"habl", u"hablar", u"話", u"comer", u"a"};
    for (const Store store : {Store::Untouched, Store::Landed, Store::Torn, Store::Unfinished, Store::OtherFile,
                              Store::Empty}) {
        SCOPED_TRACE("store " + std::to_string(static_cast<int>(store)));
        std::string second = store == Store::Landed ? newRecord : oldRecord;
        if (store == Store::Torn)
            second = newRecord.substr(0, Slot + 4) + oldRecord.substr(Slot + 4);
        support::writeBytes(path, first + second + first);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        verbdata::JournalEntry entry;
        entry.file = verbdata::FileIdentity::of(st);
        if (store == Store::OtherFile)
            ++entry.file.inode;
        entry.offset = Length;
        entry.oldLength = 3 * Length;
        entry.recordLength = Length;
        entry.oldBytes = oldRecord;
        entry.newBytes = newRecord;
        std::string journal = verbdata::Journal::encode(entry);
        if (store == Store::Unfinished)
            journal.resize(journal.size() / 2);
        if (store == Store::Empty)
            journal.clear();
        support::writeBytes(path + "-journal", journal);
        if (store == Store::Torn) {
            // Refused at the open both ways, before anything is searched.
            try {
                services::ReadOnlyTable table(path);
                ADD_FAILURE() << "a torn store was read";
            } catch (const verbdata::FileError& error) {
                EXPECT_EQ(error.operation(), verbdata::FileError::Operation::TornStore);
            }
            continue;
        }
        expectPrintedAsBefore(path, queries, {1, 2});
        EXPECT_EQ(support::readBytes(path + "-journal"), journal) << "the reader leaves the journal alone";
    }
}

// Reads from an offset on fail, on whichever thread reads them.
class FailingReads : public verbdata::SystemCalls {
public:
    off_t failFrom = 0;
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        if (offset + static_cast<off_t>(count) > failFrom) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::pread(fd, buffer, count, offset);
    }
};

// A read that fails in the fourth block of 128 records: the failure is
// thrown once every thread has stopped, after the lines of the three blocks
// before it, which are those the printing before gave for them.
TEST_F(TableFind, AFailedReadStopsAfterTheBlocksBeforeIt)
{
    std::string bytes;
    for (int r = 0; r < 1000; ++r)
        bytes += slotOf(r % 3 ? u"hablar" : u"comer") + std::string(Length - Slot, ' ');
    support::writeBytes(path, bytes);
    std::string expected;
    {
        services::ReadOnlyTable table(path);
        const std::string all = printedBefore(table.record(), RecordSearch(u"hablar")).lines;
        for (std::size_t at = 0; at < all.size() && std::stoi(all.substr(at)) <= 384; at = all.find('\n', at) + 1)
            expected += all.substr(at, all.find('\n', at) + 1 - at);
    }
    ASSERT_FALSE(expected.empty());
    for (const int threads : {1, 2, 5}) {
        FailingReads calls;
        calls.failFrom = static_cast<off_t>(3 * 128 + 100) * Length;
        editing::ModRecord rec(calls);
        rec.OpenDataFileToRead(path);
        std::string printed;
        try {
            services::findInTable(rec, RecordSearch(u"hablar"), [&](std::string_view lines) { printed += lines; },
                                  threads);
            ADD_FAILURE() << "no failure, threads " << threads;
        } catch (const verbdata::FileError& error) {
            EXPECT_EQ(error.operation(), verbdata::FileError::Operation::Read);
        }
        EXPECT_EQ(printed, expected) << "threads " << threads;
        rec.CloseDataFile();
    }
}

TEST_F(TableFind, AnEmptyTableOrQueryFindsNothing)
{
    support::writeBytes(path, "");
    {
        services::ReadOnlyTable table(path);
        int calls = 0;
        EXPECT_EQ(services::findInTable(table.record(), RecordSearch(u"a"), [&](std::string_view) { ++calls; }), 0);
        EXPECT_EQ(calls, 0);
    }
    support::writeBytes(path, slotOf(u"hablar") + std::string(Length - Slot, ' '));
    services::ReadOnlyTable table(path);
    EXPECT_EQ(services::findInTable(table.record(), RecordSearch(u""), [](std::string_view) {}), 0);
    expectPrintedAsBefore(path, {u"hablar", u"   "});
}

} // namespace
