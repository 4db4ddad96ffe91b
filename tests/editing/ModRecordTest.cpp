#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "editing/ModRecord.h"
#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "support/TestData.h"

using editing::ModRecord;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int Fields = VerbRecord::FieldCount;

std::u16string blanks(std::size_t n) { return std::u16string(n, u' '); }
// Gives a text the blank filling it has in a record: ir gets 18 blanks. The text must not exceed
// 20 characters, because the unsigned subtraction would wrap around.
std::u16string padded(const std::u16string& text) { return text + blanks(20 - text.size()); }

// Every field is first set to the empty text, which fills it with blanks. A VerbRecord left as
// constructed holds U+0000 instead and would not equal a blank record read from a file.
VerbRecord recordOf(const std::map<int, std::u16string>& fields)
{
    VerbRecord record;
    for (int i = 0; i < Fields; ++i)
        record.setField(i, u"");
    for (const auto& [index, text] : fields)
        record.setField(index, text);
    return record;
}

const VerbRecord Blank = recordOf({});

// The fields are public so that a test can type into them directly. Access goes through at(), so
// an index outside the record's fields throws instead of touching other memory.
class FakeCard : public editing::CardView {
public:
    std::array<std::u16string, Fields> fields;

    void setFieldText(int index, const std::u16string& text) override { fields.at(index) = text; }
    std::u16string fieldText(int index) const override { return fields.at(index); }

    void fillWith(const std::u16string& text) { fields.fill(text); }
    // Only empty strings count. A field left holding its blank filling makes this false, so the
    // check also shows that the filling was removed.
    bool isBlank() const
    {
        for (const auto& f : fields)
            if (!f.empty())
                return false;
        return true;
    }
};

// One logged setCell call. The defaulted comparison lets a whole log be compared with an expected
// list, order included.
struct CellSet {
    int row;
    int column;
    std::u16string text;
    bool operator==(const CellSet&) const = default;
};

// GoogleTest finds this by its name and argument type, and prints a failed comparison as cells and
// text rather than as raw bytes.
void PrintTo(const CellSet& c, std::ostream* os)
{
    *os << "(" << c.row << ", " << c.column << ", " << ::testing::PrintToString(c.text) << ")";
}

// Rows of six cells: the heading row, one per record, the new-entry row.
class FakeList : public editing::ListView {
public:
    using Row = std::array<std::u16string, 6>;
    std::vector<Row> rows;
    std::vector<CellSet> cellSets;
    std::vector<int> insertedAt;
    // The cell set last, or -1, -1 before the first; inserting or removing a row leaves it alone.
    std::pair<int, int> current{-1, -1};

    void setCell(int row, int column, const std::u16string& text) override
    {
        cellSets.push_back({row, column, text});
        current = {row, column};
        rows.at(row).at(column) = text;
    }
    // Splits the text at tabs, one cell for each part. Text after a sixth tab or later has no
    // cell, and at() throws, so a tab that belongs to a field must not reach this function as a
    // separator.
    void insertRow(const std::u16string& text, int index) override
    {
        Row row;
        std::size_t column = 0;
        for (char16_t c : text) {
            if (c == u'\t')
                ++column;
            else
                row.at(column) += c;
        }
        insertedAt.push_back(index);
        // The sign is tested before the cast, since a negative index would become a huge unsigned
        // one. An index equal to the row count is accepted, as it appends.
        if (index < 0 || static_cast<std::size_t>(index) > rows.size()) {
            ADD_FAILURE() << "row " << index << " inserted past the end";
            return;
        }
        rows.insert(rows.begin() + index, row);
    }
    void removeLastRow(int index) override
    {
        // The last record's row, just before the new-entry row.
        if (index < 1 || static_cast<std::size_t>(index) + 2 != rows.size()) {
            ADD_FAILURE() << "row " << index << " is not the last record's";
            return;
        }
        rows.erase(rows.begin() + index);
        removedAt.push_back(index);
    }
    std::vector<int> removedAt;
};

// The main window's indicator. A position the program sets moves it alone;
// moved as the user moves the scroll bar, its change handling makes that
// record current and reads it.
class FakeIndicator : public editing::RecordIndicator {
public:
    // The indicator keeps a reference, so the ModRecord has to be constructed before it and
    // outlive it; the member order in the Editing fixture sees to that.
    explicit FakeIndicator(ModRecord& rec)
        : rec_(rec)
    {
    }
    std::u16string label;
    int maximum = 1;
    int position = 1;
    int changeRuns = 0; // new positions, however set

    void setLabel(const std::u16string& text) override { label = text; }
    void setMaximum(int m) override { maximum = m; }
    // Setting the position already shown is no change and is not counted. Nothing is read here,
    // which lets a test tell a move made by the program from one made by the user.
    void setPosition(int p) override
    {
        if (p == position)
            return;
        position = p;
        ++changeRuns;
    }
    // The position is set before the record is read. Moving to the position already shown does
    // nothing at all, so it does not read the record again.
    void moveByUser(int p)
    {
        if (p == position)
            return;
        setPosition(p);
        rec_.GoToRecord(p);
    }

private:
    ModRecord& rec_;
};

class Editing : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: dir must come before path, which is
    // built from it, and rec before indicator.
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");
    ModRecord rec;
    FakeCard card;
    FakeList list;
    FakeIndicator indicator{rec};

    // Record numbers start at 1, so element n of the vector becomes record n + 1. The file object
    // is local and gone before the test opens the same path.
    void writeRecords(const std::vector<VerbRecord>& records)
    {
        VerbFile file;
        file.open(path, 1060);
        for (std::size_t n = 0; n < records.size(); ++n)
            file.write(static_cast<std::int64_t>(n + 1), records[n]);
    }

    // Opens the file and shows record 1 as the main window does at start.
    void start()
    {
        // The views are attached before the file is opened and the first record is read, so that
        // the read reaches the card.
        rec.attachCard(&card);
        rec.attachList(&list);
        rec.attachIndicator(&indicator);
        rec.OpenDataFile(path);
        // Two rows more than there are records, for the heading and the new entry. The record rows
        // stay empty, so text found in one later was put there by the ModRecord under test.
        list.rows.assign(static_cast<std::size_t>(rec.recordCount()) + 2, FakeList::Row{});
        list.rows.front()[0] = u"heading";
        list.rows.back()[0] = u"new entry";
        indicator.maximum = rec.recordCount();
        // GoToRecord is called directly because the indicator already stands at 1, where
        // moveByUser would return without reading. An empty file has no record to show.
        if (rec.recordCount() > 0) {
            rec.GoToRecord(1);
            indicator.label = editing::plainForm(1);
        }
    }

    // Moves as the scroll bar does.
    void moveTo(int n) { indicator.moveByUser(n); }

    // Asks for the length without reading the bytes, which matters for the files of about 34 MB
    // below. A failed stat gives -1, which no expected size equals.
    long long fileSize() const
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    }

    VerbRecord stored(int n)
    {
        VerbRecord record;
        rec.ReadStoredRecord(n, record);
        return record;
    }
};

// The list form has one blank before the digits and is not aligned: 1 and 32767 both get exactly
// one.
TEST(NumberForms, PlainAndListForm)
{
    const struct {
        int number;
        std::u16string plain;
        std::u16string list;
    } cases[] = {{1, u"1", u" 1"}, {12, u"12", u" 12"}, {32767, u"32767", u" 32767"}};
    for (const auto& c : cases) {
        EXPECT_EQ(editing::plainForm(c.number), c.plain);
        EXPECT_EQ(editing::listForm(c.number), c.list);
    }
}

TEST_F(Editing, LoadShowsEveryFieldWithoutItsFillingAndKeepsACopy)
{
    writeRecords({recordOf({{0, u"ir"}, {1, u"ido"}, {2, u"yendo"}, {5, u"voy"}, {52, u"id"}}),
                  recordOf({{0, u"食べる"}, {3, u"  de pie"}})});
    start();
    // The record keeps ir and 18 blanks; the card gets ir alone.
    EXPECT_EQ(rec.workRecord().Infinitive(), u"ir" + blanks(18));
    EXPECT_EQ(card.fields[0], u"ir");
    EXPECT_EQ(card.fields[2], u"yendo");
    EXPECT_EQ(card.fields[5], u"voy");
    EXPECT_EQ(card.fields[52], u"id");
    EXPECT_EQ(rec.savedRecord(), rec.workRecord());

    // With junk in every field, the loop below shows that loading also overwrites the fields that
    // are empty in the record. Leading blanks belong to the text and stay; only the filling after
    // it goes.
    card.fillWith(u"junk");
    moveTo(2);
    EXPECT_EQ(rec.currentRecord(), 2);
    for (int i = 0; i < Fields; ++i) {
        const std::u16string expected = i == 0 ? u"食べる" : i == 3 ? u"  de pie" : u"";
        EXPECT_EQ(card.fields[i], expected) << "field " << i;
    }
    EXPECT_EQ(rec.savedRecord(), recordOf({{0, u"食べる"}, {3, u"  de pie"}}));
}

TEST_F(Editing, UneditedRecordsAreWrittenBackByteForByte)
{
    // Records 1 and 2 of cp932_records.dat and accented_record.dat
    // (cd tests/data && python3 make_fixtures.py).
    const std::string original = support::readBytes(support::fixturePath("cp932_records.dat")).substr(0, 2120)
        + support::readBytes(support::fixturePath("accented_record.dat"));
    ASSERT_EQ(original.size(), 3180u);
    support::writeBytes(path, original);
    start();
    // For n = 1 the move does nothing, as start() has already shown record 1. The other two are
    // read through the indicator, and each is stored unchanged.
    for (int n = 1; n <= 3; ++n) {
        moveTo(n);
        rec.StoreRecord();
    }
    EXPECT_EQ(support::readBytes(path), original);
}

// If the card kept the filling, a letter typed at the end of hablar would be the 21st character
// and be cut off on storing.
TEST_F(Editing, WhatIsTypedAfterTheValueIsStored)
{
    writeRecords({recordOf({{0, u"hablar"}, {11, u"hablaba"}})});
    start();
    card.fields[0] += u"é";
    card.fields[11] += u"is";
    rec.StoreRecord();
    EXPECT_EQ(stored(1), recordOf({{0, u"hablaré"}, {11, u"hablabais"}}));
    EXPECT_EQ(list.rows[1][1], padded(u"hablaré"));
}

TEST_F(Editing, StoreSetsTheListRowCellByCellThenWritesTheRecord)
{
    const VerbRecord first = recordOf({{0, u"ir"}});
    const VerbRecord second = recordOf({{0, u"ser"}, {1, u"sido"}, {2, u"siendo"}, {5, u"soy"}});
    const VerbRecord third = recordOf({{0, u"ver"}});
    writeRecords({first, second, third});
    start();
    moveTo(2);
    const std::string before = support::readBytes(path);

    // Thirty characters for a field of twenty: the list and the file both get the text up to t.
    // Field 40 has no column in the list, so its cut shows only in the file.
    const std::u16string thirty = u"abcdefghijklmnopqrstuvwxyz0123";
    card.fields[0] = thirty;
    card.fields[1] = u"ñandú";
    card.fields[2] = u"";
    card.fields[4] = u"活用";
    card.fields[40] = thirty;
    rec.StoreRecord();

    const std::u16string first20 = thirty.substr(0, 20);
    // Column 0 is the number in its list form, and columns 1 to 5 take fields 0 to 4. An empty
    // field is still set, as 20 blanks, so that old text in the cell is covered.
    const std::vector<CellSet> expected = {
        {2, 0, u" 2"},           {2, 1, first20}, {2, 2, padded(u"ñandú")},
        {2, 3, blanks(20)},      {2, 4, blanks(20)}, {2, 5, padded(u"活用")},
    };
    EXPECT_EQ(list.cellSets, expected);
    EXPECT_EQ(list.current, std::make_pair(2, 5));

    EXPECT_EQ(stored(2), recordOf({{0, first20}, {1, u"ñandú"}, {4, u"活用"}, {5, u"soy"}, {40, first20}}));
    // Record 2 occupies bytes 1060 to 2119. The bytes on either side are compared to show that the
    // store stayed within its record.
    EXPECT_EQ(support::readBytes(path).substr(0, 1060), before.substr(0, 1060));
    EXPECT_EQ(support::readBytes(path).substr(2120), before.substr(2120));
    EXPECT_EQ(rec.savedRecord(), second) << "a store leaves the copy as read";
}

TEST_F(Editing, RevertAfterStoreShowsTheRecordAsRead)
{
    writeRecords({recordOf({{0, u"hablar"}, {5, u"hablo"}})});
    start();
    card.fields[0] = u"hablé";
    card.fields[5] = u"";
    rec.StoreRecord();
    const std::string afterStore = support::readBytes(path);
    // The store has just logged its cells; clearing them makes the last check speak of the revert
    // alone.
    list.cellSets.clear();

    rec.RevertRecord();
    EXPECT_EQ(card.fields[0], u"hablar");
    EXPECT_EQ(card.fields[5], u"hablo");
    EXPECT_EQ(rec.workRecord(), recordOf({{0, u"hablar"}, {5, u"hablo"}}));
    EXPECT_EQ(support::readBytes(path), afterStore) << "revert does not write";
    // The file and the card now disagree: the file keeps hablé until the next store, while the
    // card shows what was read before it.
    EXPECT_EQ(stored(1), recordOf({{0, u"hablé"}}));
    EXPECT_TRUE(list.cellSets.empty());
}

// After this call the copy and the working record differ: a revert would give a blank card, while
// the working record still holds comer.
TEST_F(Editing, ClearCardBlanksTheCopyAndTheCardButNotTheWorkRecord)
{
    writeRecords({recordOf({{0, u"comer"}})});
    start();
    rec.ClearCard();
    EXPECT_TRUE(card.isBlank());
    EXPECT_EQ(rec.savedRecord(), Blank);
    EXPECT_EQ(rec.workRecord(), recordOf({{0, u"comer"}}));
}

TEST_F(Editing, AddMakesAnUnstoredRecordAfterTheLastWithABlankCard)
{
    writeRecords({recordOf({{0, u"ir"}}), recordOf({{0, u"ser"}}), recordOf({{0, u"ver"}})});
    start();
    moveTo(2);
    card.fillWith(u"junk");

    ASSERT_TRUE(rec.AddRecord());
    EXPECT_EQ(rec.recordCount(), 4);
    EXPECT_EQ(rec.currentRecord(), 4);
    EXPECT_EQ(indicator.maximum, 4);
    EXPECT_EQ(indicator.position, 4);
    EXPECT_EQ(indicator.label, u"4");
    // The change to 4 comes from setPosition, so the indicator's own handler does not read the new
    // record.
    EXPECT_EQ(indicator.changeRuns, 2) << "the move to 2 and the new position 4";
    // Index 4 is where the new-entry row stood; it moves down to 5, and the new row comes right
    // after record 3.
    EXPECT_EQ(list.insertedAt, std::vector<int>{4});
    ASSERT_EQ(list.rows.size(), 6u);
    EXPECT_EQ(list.rows[4], FakeList::Row{});
    EXPECT_EQ(list.rows[5][0], u"new entry");
    EXPECT_TRUE(list.cellSets.empty());
    EXPECT_TRUE(card.isBlank());
    EXPECT_EQ(rec.savedRecord(), Blank);
    EXPECT_EQ(support::readBytes(path).size(), 3180u) << "nothing is written";

    card.fields[0] = u"reír";
    rec.RevertRecord();
    EXPECT_TRUE(card.isBlank()) << "revert on a just-added record";
    EXPECT_EQ(rec.workRecord(), Blank);
}

TEST_F(Editing, StoreRightAfterAddGrowsTheFileByOneRecord)
{
    writeRecords({recordOf({{0, u"ir"}}), recordOf({{0, u"ser"}})});
    start();
    ASSERT_TRUE(rec.AddRecord());
    card.fields[0] = u"comer";
    card.fields[1] = u"comido";
    card.fields[2] = u"comiendo";
    card.fields[52] = u"comed";
    rec.StoreRecord();

    EXPECT_EQ(support::readBytes(path).size(), 3180u);
    EXPECT_EQ(stored(3), recordOf({{0, u"comer"}, {1, u"comido"}, {2, u"comiendo"}, {52, u"comed"}}));
    const FakeList::Row row = {u" 3", padded(u"comer"), padded(u"comido"), padded(u"comiendo"), blanks(20), blanks(20)};
    EXPECT_EQ(list.rows[3], row);
    EXPECT_EQ(list.rows[4][0], u"new entry");
}

TEST_F(Editing, AddOverAnUncountedPartialRecordBlanksWhatItsReadShowed)
{
    // 2.47 records count 2; the third slot holds 500 bytes of 'x'.
    writeRecords({recordOf({{0, u"ir"}}), recordOf({{0, u"ser"}})});
    // The file is now 2620 bytes long, and 2620 / 1060 is about 2.47, so the count stays 2 while
    // the third slot already holds some bytes.
    support::writeBytes(path, support::readBytes(path) + std::string(500, 'x'));
    start();
    ASSERT_EQ(rec.recordCount(), 2);
    EXPECT_TRUE(rec.isBeyondStored(3));
    EXPECT_FALSE(rec.isBeyondStored(2));

    ASSERT_TRUE(rec.AddRecord());
    EXPECT_EQ(rec.workRecord().field(0), std::u16string(20, u'x')) << "the new number is read";
    EXPECT_TRUE(card.isBlank());
    EXPECT_EQ(rec.savedRecord(), Blank);

    // Its first store writes it whole over the partial bytes.
    card.fields[0] = u"ven";
    rec.StoreRecord();
    EXPECT_EQ(support::readBytes(path).size(), 3180u);
    // Three letters and 1057 blanks make up the 1060 bytes of one record, so none of the 500 old
    // bytes is left.
    EXPECT_EQ(support::readBytes(path).substr(2120), "ven" + std::string(1057, ' '));
}

TEST_F(Editing, TwoAddsThenAStoreOfTheSecondLeaveAZeroGap)
{
    writeRecords({recordOf({{0, u"ir"}})});
    start();
    ASSERT_TRUE(rec.AddRecord());
    ASSERT_TRUE(rec.AddRecord());
    EXPECT_EQ(rec.recordCount(), 3);
    EXPECT_EQ(list.insertedAt, (std::vector<int>{2, 3}));
    card.fields[0] = u"ver";
    rec.StoreRecord();

    EXPECT_EQ(support::readBytes(path).size(), 3180u);
    // Record 3 begins at byte 2120, and writing it there makes the file long enough to contain
    // record 2. Those 1060 bytes were never written and read as zeros.
    EXPECT_EQ(support::readBytes(path).substr(1060, 1060), std::string(1060, '\0'));
    EXPECT_EQ(stored(2), VerbRecord()) << "20 U+0000 in every field";
    EXPECT_EQ(list.rows[2], FakeList::Row{}) << "the first added row was never stored";
    EXPECT_EQ(list.rows[3][0], u" 3");

    // Shown, the zeros are no text; stored, the record is written whole.
    moveTo(2);
    EXPECT_TRUE(card.isBlank());
    // Record 2 now lies inside the file's length, so it counts as stored, and a store with a blank
    // card does write it. The zeros become blanks.
    rec.StoreRecord();
    EXPECT_EQ(support::readBytes(path).substr(1060, 1060), std::string(1060, ' '));
}

TEST_F(Editing, AddStopsAtTheMostRecordsAFileMayHold)
{
    writeRecords({recordOf({{0, u"ir"}})});
    // 32,766 records, all but the first of them zeros.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(32766LL * 1060)), 0);
    start();
    ASSERT_EQ(rec.recordCount(), 32766);
    ASSERT_TRUE(rec.AddRecord());
    EXPECT_EQ(rec.recordCount(), 32767);
    EXPECT_EQ(rec.currentRecord(), 32767);
    EXPECT_EQ(indicator.label, u"32767");
    EXPECT_EQ(fileSize(), 32766LL * 1060) << "an add writes nothing";

    // Stored and read again, the last record gives the copy something to keep.
    card.fields[0] = u"kept";
    rec.StoreRecord();
    rec.GoToRecord(32767);
    ASSERT_EQ(rec.savedRecord(), recordOf({{0, u"kept"}}));
    card.fields[0] = u"junk";
    // The state is taken just before the refused add, to compare the rows, indicator, card, copy
    // and file length with it afterwards.
    const auto rows = list.rows;
    const int runs = indicator.changeRuns;
    EXPECT_FALSE(rec.AddRecord());
    EXPECT_EQ(rec.recordCount(), 32767);
    EXPECT_EQ(rec.currentRecord(), 32767);
    EXPECT_EQ(indicator.maximum, 32767);
    EXPECT_EQ(indicator.position, 32767);
    EXPECT_EQ(indicator.changeRuns, runs);
    EXPECT_EQ(list.rows, rows);
    EXPECT_EQ(card.fields[0], u"junk");
    EXPECT_EQ(rec.savedRecord(), recordOf({{0, u"kept"}}));
    EXPECT_EQ(fileSize(), 32767LL * 1060);
}

TEST_F(Editing, CountAndStoredTestFollowTheFileLength)
{
    // Halves round to the even number: 530 bytes are 0.5 and count 0, 1590 are 1.5 and count 2,
    // 2650 are 2.5 and count 2. At 1590 bytes record 2 is counted but only half present, so the
    // first number beyond the stored ones is 2, not 3.
    const struct {
        std::size_t bytes;
        std::int64_t count;
        int firstUnstored;
    } cases[] = {{0, 0, 1}, {530, 0, 1}, {1590, 2, 2}, {2650, 2, 3}, {3180, 3, 4}, {5300, 5, 6}};
    for (const auto& c : cases) {
        const std::string name = dir.file("len" + std::to_string(c.bytes) + ".dat");
        support::writeBytes(name, std::string(c.bytes, ' '));
        ModRecord r;
        r.OpenDataFile(name);
        EXPECT_EQ(r.recordLength(), 1060);
        EXPECT_EQ(r.recordCount(), c.count) << c.bytes << " bytes";
        EXPECT_EQ(r.fileRecordCount(), c.count) << c.bytes << " bytes";
        // Record numbers start at 1, so when the first unstored number is 1 there is no stored
        // record before it to ask about.
        if (c.firstUnstored > 1) {
            EXPECT_FALSE(r.isBeyondStored(c.firstUnstored - 1)) << c.bytes << " bytes";
        }
        EXPECT_TRUE(r.isBeyondStored(c.firstUnstored)) << c.bytes << " bytes";
    }
}

TEST_F(Editing, OpeningRefusesMoreRecordsThanNumbersReach)
{
    // 32,767 records open; 32,767.5 rounds to 32,768 and is refused, as are
    // 32,768, with the file left as it was and closed again.
    const struct {
        std::int64_t bytes;
        bool opens;
    } cases[] = {{32767LL * 1060, true}, {32767LL * 1060 + 530, false}, {32768LL * 1060, false}};
    for (const auto& c : cases) {
        const std::string name = dir.file("big" + std::to_string(c.bytes) + ".dat");
        // truncate needs an existing file, so an empty one is made first and then lengthened with
        // zeros.
        support::writeBytes(name, "");
        ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(c.bytes)), 0);
        ModRecord r;
        if (c.opens) {
            r.OpenDataFile(name);
            EXPECT_EQ(r.recordCount(), 32767);
            continue;
        }
        // The exception is caught by hand because its kind and file name are checked, as well as
        // the fact that it was thrown.
        try {
            r.OpenDataFile(name);
            ADD_FAILURE() << c.bytes << " bytes opened";
        } catch (const verbdata::FileError& e) {
            EXPECT_EQ(e.kind(), verbdata::FileError::Kind::TooManyRecords) << e.what();
            EXPECT_EQ(e.fileName(), name);
        }
        EXPECT_FALSE(r.dataFile().isOpen());
        EXPECT_EQ(r.recordCount(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, c.bytes);
    }
}

TEST_F(Editing, ListRowsComeInBlocksOfTheFiveListFields)
{
    // More rows than one block; each row its five fields with their
    // filling; the working record ends on the last record.
    std::vector<VerbRecord> records;
    // Field 5 holds text that must not appear among the rows, which would show a block taking in
    // more than the listed fields.
    for (int n = 1; n <= 200; ++n)
        records.push_back(recordOf({{0, editing::plainForm(n)}, {2, u"hablé"}, {4, u"話す"}, {5, u"not listed"}}));
    writeRecords(records);
    ModRecord r;
    r.OpenDataFile(path);
    std::vector<std::u16string> rows;
    int expectedFirst = 1;
    r.ReadListRows([&](int first, int count, const char16_t* cells) {
        // Each block has to begin where the one before it ended. The test relies on that order,
        // not on a particular block size.
        EXPECT_EQ(first, expectedFirst);
        expectedFirst += count;
        // The cells lie one after another with no terminator, so each is taken by its width. Field
        // 2 of row 2 ends up at index (2 - 1) * 5 + 2 = 7 of the collected rows.
        for (int i = 0; i < count * ModRecord::ListFields; ++i)
            rows.emplace_back(cells + i * VerbRecord::FieldWidth, VerbRecord::FieldWidth);
    });
    ASSERT_EQ(rows.size(), 200u * ModRecord::ListFields);
    for (int n = 1; n <= 200; ++n)
        for (int f = 0; f < ModRecord::ListFields; ++f)
            EXPECT_EQ(rows[static_cast<std::size_t>((n - 1) * ModRecord::ListFields + f)], records[n - 1].field(f))
                << "row " << n << " field " << f;
    EXPECT_EQ(r.workRecord(), records.back());
    EXPECT_EQ(r.recordCount(), 200);
}

TEST_F(Editing, ACycleThroughTheCardAsTheWindowsDriveIt)
{
    writeRecords({recordOf({{0, u"hablar"}}), recordOf({{0, u"comer"}})});
    start();

    // Edit record 1, store, step on to record 2 through the indicator.
    card.fields[0] = u"hablé";
    rec.StoreRecord();
    rec.GoToRecord(2);
    indicator.label = editing::plainForm(2);
    // GoToRecord(2) left the indicator at 1, so this move is a real change and reads record 2 a
    // second time. The card must show comer after both.
    moveTo(2);
    EXPECT_EQ(card.fields[0], u"comer");

    // A new record 3, stored; then back to 1 by the scroll bar.
    ASSERT_TRUE(rec.AddRecord());
    card.fields[0] = u"vivir";
    rec.StoreRecord();
    moveTo(1);
    EXPECT_EQ(rec.currentRecord(), 1);
    EXPECT_EQ(card.fields[0], u"hablé");

    // Unstored edits are lost by moving away; revert brings back the read copy.
    card.fields[0] = u"never stored";
    // The move reads record 3 over the card without storing, so the text typed for record 1 is
    // gone, and its stored form is still hablé below.
    moveTo(3);
    EXPECT_EQ(card.fields[0], u"vivir");
    card.fields[0] = u"vivo";
    rec.RevertRecord();
    EXPECT_EQ(card.fields[0], u"vivir");

    EXPECT_EQ(stored(1), recordOf({{0, u"hablé"}}));
    EXPECT_EQ(stored(2), recordOf({{0, u"comer"}}));
    EXPECT_EQ(stored(3), recordOf({{0, u"vivir"}}));
    EXPECT_EQ(list.rows[1][0], u" 1");
    EXPECT_EQ(list.rows[3][1], padded(u"vivir"));
    EXPECT_EQ(list.rows.size(), 5u);
}

} // namespace

// The batch goes after the last record; the list gets a row for each, the
// indicator the new maximum; the card, its saved copy and the current
// record stay; a batch past 32,767 writes nothing and changes nothing.
TEST_F(Editing, AppendAddsRowsAfterTheLastAndLeavesTheCardAlone)
{
    writeRecords({recordOf({{0, u"ir"}}), recordOf({{0, u"ser"}})});
    start();
    card.fields[0] = u"typed";
    const VerbRecord saved = rec.savedRecord();
    const std::vector<VerbRecord> batch = {
        recordOf({{0, u"añadir"}, {1, u"añadido"}, {2, u"añadiendo"}, {3, u"足す"}, {4, u""}, {52, u"añadid"}}),
        recordOf({{0, u"hablar"}, {4, u"話す"}}),
        recordOf({{0, u"a\tb"}, {2, u"tab\t"}}),
    };
    ASSERT_TRUE(rec.AppendRecords(batch));
    EXPECT_EQ(rec.recordCount(), 5);
    EXPECT_EQ(rec.fileRecordCount(), 5);
    EXPECT_EQ(indicator.maximum, 5);
    // The maximum grows but the position does not move, unlike an add, which goes to its new
    // record.
    EXPECT_EQ(indicator.changeRuns, 0);
    EXPECT_EQ(rec.currentRecord(), 1);
    EXPECT_EQ(card.fields[0], u"typed");
    EXPECT_EQ(rec.savedRecord(), saved);
    EXPECT_EQ(list.insertedAt, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(list.rows.at(3)[0], editing::listForm(3));
    EXPECT_EQ(list.rows.at(3)[1], padded(u"añadir"));
    EXPECT_EQ(list.rows.at(3)[4], padded(u"足す"));
    EXPECT_EQ(list.rows.at(4)[5], padded(u"話す"));
    // A tab is the rows' separator: a field holding one keeps it in its cell.
    EXPECT_EQ(list.rows.at(5)[1], padded(u"a\tb"));
    EXPECT_EQ(list.rows.at(5)[3], padded(u"tab\t"));
    EXPECT_EQ(list.rows.back()[0], u"new entry");
    EXPECT_EQ(stored(3), batch[0]);
    EXPECT_EQ(stored(4), batch[1]);

    const std::string before = support::readBytes(path);
    const auto rows = list.rows;
    // Five records and 32,763 more make 32,768, one past the limit. The batch is refused as a
    // whole, not filled up to 32,767.
    EXPECT_FALSE(rec.AppendRecords(std::vector<VerbRecord>(32763, batch[1])));
    EXPECT_EQ(rec.recordCount(), 5);
    EXPECT_EQ(indicator.maximum, 5);
    EXPECT_EQ(list.rows, rows);
    EXPECT_EQ(support::readBytes(path), before);
}

// A record added and not stored has no bytes: the first record of the
// batch takes its number, its row and the card.
TEST_F(Editing, AppendFillsARecordAddedAndNotStored)
{
    writeRecords({recordOf({{0, u"ir"}})});
    start();
    ASSERT_TRUE(rec.AddRecord());
    ASSERT_EQ(rec.currentRecord(), 2);
    const std::vector<VerbRecord> batch = {recordOf({{0, u"añadir"}}), recordOf({{0, u"hablar"}})};
    ASSERT_TRUE(rec.AppendRecords(batch));
    EXPECT_EQ(rec.recordCount(), 3);
    EXPECT_EQ(indicator.maximum, 3);
    // Row 2 was inserted by AddRecord and row 3 by the batch. The record that was already waiting
    // has its row filled, not doubled.
    EXPECT_EQ(list.insertedAt, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.rows.size(), 3u + 2u);
    EXPECT_EQ(list.rows.at(2)[1], padded(u"añadir"));
    EXPECT_EQ(list.rows.at(3)[1], padded(u"hablar"));
    EXPECT_EQ(list.rows.back()[0], u"new entry");
    EXPECT_EQ(rec.currentRecord(), 2);
    EXPECT_EQ(card.fields[0], u"añadir");
    EXPECT_EQ(rec.savedRecord(), batch[0]);
    EXPECT_EQ(support::readBytes(path).size(), 3u * 1060u);
}

// ---- A new record that holds nothing --------------------------------------------

struct BlankStoreCase {
    // Also serves as the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool added;         // a record added after the two stored, or record 2 itself
    std::u16string typed; // into field 40 before the store; empty: nothing
    // Whether the store is expected to reach the file and the list. The two always go together.
    bool written;
};

void PrintTo(const BlankStoreCase& c, std::ostream* os) { *os << c.name; }

class BlankStore : public Editing, public ::testing::WithParamInterface<BlankStoreCase> {};

TEST_P(BlankStore, WritesOnlyWhatTheFileHeldOrSomethingTyped)
{
    const BlankStoreCase& c = GetParam();
    writeRecords({recordOf({{0, u"ir"}}), recordOf({{0, u"ser"}})});
    start();
    if (c.added) {
        ASSERT_TRUE(rec.AddRecord());
    } else {
        moveTo(2);
        // Record 2 held ser, so emptying its card is an edit to stored data and has to be written,
        // unlike a blank card on a record the file never had.
        card.fillWith(u"");
    }
    card.fields[40] = c.typed;
    list.cellSets.clear();
    // Blanks alone are nothing typed.
    if (c.typed.empty())
        card.fields[7] = u"   ";

    rec.StoreRecord();

    // Only an added record that is written makes the file longer. Rewriting record 2 leaves it at
    // 2120 bytes.
    const std::size_t records = c.added && c.written ? 3 : 2;
    EXPECT_EQ(support::readBytes(path).size(), records * 1060);
    EXPECT_EQ(list.cellSets.empty(), !c.written);
    if (c.written) {
        EXPECT_EQ(stored(rec.currentRecord()), recordOf({{40, c.typed}}));
    }
    // An added record stays counted even when its blank store wrote nothing, so the count can be
    // one more than the file holds.
    EXPECT_EQ(rec.recordCount(), c.added ? 3 : 2);
    EXPECT_EQ(rec.HasUnstoredEdits(), false);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankStore,
    ::testing::Values(BlankStoreCase{"NewAndBlank", true, u"", false},
        BlankStoreCase{"NewWithAForm", true, u"sería", true},
        BlankStoreCase{"StoredBeforeAndBlanked", false, u"", true},
        BlankStoreCase{"StoredBeforeWithAForm", false, u"sería", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, BlankOverAnUncountedPartialRecordWritesNothing)
{
    writeRecords({recordOf({{0, u"ir"}})});
    support::writeBytes(path, support::readBytes(path) + std::string(500, 'x'));
    start();
    ASSERT_TRUE(rec.AddRecord());
    rec.StoreRecord();
    // The 1060 bytes of record 1 and the 500 partial ones are still there, 1560 in all. The
    // partial record was not counted, so a blank card does not overwrite it.
    EXPECT_EQ(support::readBytes(path).size(), 1560u);
}

TEST_F(Editing, DropTakesBackTheLastAddedRecordAndNothingElse)
{
    writeRecords({recordOf({{0, u"ir"}}), recordOf({{0, u"ser"}})});
    start();
    // A stored record stays.
    rec.DropUnstoredRecord();
    // Both records are in the file, so the drop has nothing to take back: the count stays and no
    // row is removed.
    EXPECT_EQ(rec.recordCount(), 2);
    EXPECT_TRUE(list.removedAt.empty());

    ASSERT_TRUE(rec.AddRecord());
    ASSERT_EQ(list.rows.size(), 5u);
    rec.DropUnstoredRecord();
    EXPECT_EQ(rec.recordCount(), 2);
    // The current number is now one past the count, so the caller has to move to another record
    // before going on.
    EXPECT_EQ(rec.currentRecord(), 3) << "the caller moves on from where it was";
    EXPECT_EQ(list.removedAt, std::vector<int>{3});
    EXPECT_EQ(list.rows.size(), 4u);
    EXPECT_EQ(list.rows.back()[0], u"new entry");
    EXPECT_EQ(indicator.maximum, 2);

    // The next one added gets the same number, with no gap before it.
    ASSERT_TRUE(rec.AddRecord());
    EXPECT_EQ(rec.currentRecord(), 3);
    card.fields[0] = u"ver";
    rec.StoreRecord();
    // Had the dropped number still been counted, the new record would be 4, and storing it would
    // leave a gap of zeros and a file of four records.
    EXPECT_EQ(support::readBytes(path).size(), 3u * 1060);
}
