// Bad files and bad places, through the real windows. Where the program
// cannot work with the file it says so once, in Japanese, and ends, with
// the file untouched; where it can, it shows what the file holds and
// changes nothing the user did not store. A journal that is not the
// table's is set aside and told of; a table replaced while open is told
// of at the next store, which stores nothing. A folder of the file's name, a
// lock by another copy and a count of more than 32,767 whole records are
// in tests/ui/MainWindowTest.cpp; partial last records as the card and the
// list treat them are in tests/ui/CardTest.cpp and ListTest.cpp.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "support/ModalAnswerer.h"
#include "support/FileBytes.h"
#include "support/FileSnapshot.h"
#include "support/UiFixture.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/VerbFile.h"
#include "ui/frame/frmCard.h"
#include "toolkit/Application.h"
#include "toolkit/ChildForm.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/TextField.h"
#include "support/CaseName.h"

using namespace uitest;

namespace {

constexpr uid_t Nobody = 65534;

std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Runs `body` as a user who is not root. Under root (as in CI) the
// effective user and group become 65534 for the while, which is what the
// file system checks. (A forked child would do too, but the child of a Qt
// process cannot paint: the raster engine's threads stay behind.) Returns
// false when root cannot take those ids.
bool asOrdinaryUser(const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return true;
    }
    if (setegid(Nobody) != 0)
        return false;
    if (seteuid(Nobody) != 0) {
        EXPECT_EQ(setegid(0), 0);
        return false;
    }
    struct BackToRoot {
        ~BackToRoot()
        {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    } back;
    EXPECT_EQ(geteuid(), Nobody);
    body();
    return true;
}

enum class Place {
    JournalNameIsAFolder, NoPermission, ReadOnlyFile, ReadOnlyFolder, LockedWithJournal, HalfRoundsUp,
    JournalLinksToAnotherFile, JournalIsAHardLinkToTheTable, TableIsAPipe, TableLinksToDevZero,
};

struct BadPlace {
    const char* name;
    Place place;
    bool asOrdinaryUser;
    QString what;
    QString reason;
};

void PrintTo(const BadPlace& c, std::ostream* out) { support::printName(c, out); }

const BadPlace BadPlaces[] = {
    // The box names the journal, not the table.
    {"JournalNameIsAFolder", Place::JournalNameIsAFolder, false, QStringLiteral("esp_verb.dat-journal を開けません"),
        QStringLiteral("同じ名前のフォルダがあります")},
    {"NoReadOrWritePermission", Place::NoPermission, true, QStringLiteral("esp_verb.dat を開けません"),
        QStringLiteral("アクセスが許可されていません")},
    {"ReadOnlyFile", Place::ReadOnlyFile, true, QStringLiteral("esp_verb.dat を開けません"),
        QStringLiteral("アクセスが許可されていません")},
    // The journal cannot be made beside the file: told at start, before
    // anything is typed that could not be stored.
    {"ReadOnlyFolder", Place::ReadOnlyFolder, true, QStringLiteral("esp_verb.dat-journal を開けません"),
        QStringLiteral("アクセスが許可されていません")},
    {"LockedByACopyInTheMiddleOfItsWork", Place::LockedWithJournal, false,
        QStringLiteral("esp_verb.dat は別のプログラムが使用中です"), QString()},
    // 32,767.5 records: half a record rounds to the even 32,768.
    {"CountRoundsUpAbove32767", Place::HalfRoundsUp, false,
        QStringLiteral("esp_verb.dat には 32767 件を超える活用表があり、開けません"), QString()},
    // Followed, the journal's name truncated the user's other file, or the
    // table itself, to nothing.
    {"JournalLinksToAnotherFile", Place::JournalLinksToAnotherFile, false,
        QStringLiteral("esp_verb.dat-journal は通常のファイルではないため、開けません"),
        QStringLiteral("理由: シンボリックリンクです")},
    {"JournalIsAHardLinkToTheTable", Place::JournalIsAHardLinkToTheTable, false,
        QStringLiteral("esp_verb.dat-journal は通常のファイルではないため、開けません"),
        QStringLiteral("理由: 活用表のファイルそのものです")},
    // Opened, these showed an empty table that swallowed the first store.
    {"TableIsAPipe", Place::TableIsAPipe, false, QStringLiteral("esp_verb.dat は通常のファイルではないため、開けません"),
        QStringLiteral("理由: 名前付きパイプです")},
    {"TableLinksToDevZero", Place::TableLinksToDevZero, false,
        QStringLiteral("esp_verb.dat は通常のファイルではないため、開けません"), QStringLiteral("理由: デバイスです")},
};

class BadPlaceTest : public UiFixture, public ::testing::WithParamInterface<BadPlace> {
protected:
    std::string path() const { return dir + "/esp_verb.dat"; }
    std::string journal() const { return path() + "-journal"; }
    std::string notes() const { return dir + "/notes.txt"; }

    void startAndExpectToldAndEnded(const BadPlace& c)
    {
        const auto seen = startSeeing({QMessageBox::Ok});
        ASSERT_EQ(seen.size(), 1);
        const auto& box = seen.first();
        EXPECT_EQ(box.title, QStringLiteral("Tavorin"));
        EXPECT_TRUE(box.text.startsWith(c.what)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
        EXPECT_TRUE(toolkit::hasEnded());
        EXPECT_FALSE(frame->isVisible());
        // The program's end.
        frame.reset();
        modRecord.reset();
    }
};

} // namespace

TEST_P(BadPlaceTest, IsToldOnceAndEndsWithTheFileUntouched)
{
    const BadPlace& c = GetParam();
    writeRecords({{{u"amar", u"amado"}}, {{u"comer", u"comido"}}});
    verbdata::VerbFile otherCopy;
    switch (c.place) {
    case Place::JournalNameIsAFolder:
        ASSERT_EQ(::mkdir(journal().c_str(), 0755), 0);
        break;
    case Place::NoPermission:
        ASSERT_EQ(::chmod(path().c_str(), 0), 0);
        break;
    case Place::ReadOnlyFile:
        ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
        break;
    case Place::ReadOnlyFolder:
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        break;
    case Place::LockedWithJournal:
        otherCopy.open(path(), RecordBytes);
        break;
    case Place::HalfRoundsUp:
        ASSERT_EQ(::truncate(path().c_str(), off_t{32767} * RecordBytes + RecordBytes / 2), 0);
        break;
    case Place::JournalLinksToAnotherFile:
        support::writeBytes(notes(), "the user's own notes\n");
        ASSERT_EQ(::symlink(notes().c_str(), journal().c_str()), 0);
        break;
    case Place::JournalIsAHardLinkToTheTable:
        ASSERT_EQ(::link(path().c_str(), journal().c_str()), 0);
        break;
    case Place::TableIsAPipe:
        ASSERT_EQ(::unlink(path().c_str()), 0);
        ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
        break;
    case Place::TableLinksToDevZero:
        ASSERT_EQ(::unlink(path().c_str()), 0);
        ASSERT_EQ(::symlink("/dev/zero", path().c_str()), 0);
        break;
    }
    const support::FileSnapshot notesBefore = support::FileSnapshot::of(notes());
    if (c.asOrdinaryUser && geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(::chown(path().c_str(), Nobody, Nobody), 0);
    }
    const support::FileSnapshot before = support::FileSnapshot::of(path());
    const bool journalBefore = std::filesystem::exists(journal());

    if (c.asOrdinaryUser) {
        if (!asOrdinaryUser([&] { startAndExpectToldAndEnded(c); }))
            GTEST_SKIP() << "root cannot take user 65534 here";
    } else {
        startAndExpectToldAndEnded(c);
    }

    EXPECT_TRUE(support::FileSnapshot::of(path()) == before);
    EXPECT_TRUE(support::FileSnapshot::of(notes()) == notesBefore);
    // Another copy's journal is its own; none is left behind otherwise.
    EXPECT_EQ(std::filesystem::exists(journal()), journalBefore);
    if (c.place == Place::LockedWithJournal) {
        otherCopy.write(3, {});
        otherCopy.close();
    }
    ::chmod(dir.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Each, BadPlaceTest, ::testing::ValuesIn(BadPlaces), support::caseName);

// ---- Files it can work with, however odd --------------------------------------

namespace {

struct OddFile {
    const char* name;
    std::string bytes;
    int records; // as counted
};

void PrintTo(const OddFile& c, std::ostream* out) { support::printName(c, out); }

const OddFile OddFiles[] = {
    {"RandomBytes", randomBytes(3 * RecordBytes, 1060), 3},
    {"RandomBytesAndAPartialRecord", randomBytes(2 * RecordBytes + 600, 1061), 3},
    // A partial record of less than half is not counted.
    {"LengthNotAMultiple", std::string(2 * RecordBytes, 'x') + std::string(529, 'y'), 2},
    {"ShorterThanHalfARecord", randomBytes(RecordBytes / 2, 1062), 0},
};

class OddFileTest : public UiFixture, public ::testing::WithParamInterface<OddFile> {};

} // namespace

TEST_P(OddFileTest, OpensShowsEveryCountedRecordAndChangesNothingUnstored)
{
    const OddFile& c = GetParam();
    writeBytes(c.bytes);

    // Only an empty table is told: there is nothing to show.
    const QStringList boxes = start(c.records == 0 ? QList{QMessageBox::Ok} : QList<QMessageBox::StandardButton>{});
    EXPECT_EQ(boxes.size(), c.records == 0 ? 1 : 0) << boxes.join(u'|').toStdString();
    EXPECT_FALSE(toolkit::hasEnded());
    EXPECT_EQ(modRecord->recordCount(), c.records == 0 ? 1 : c.records);
    EXPECT_EQ(grid()->Rows(), 2 + (c.records == 0 ? 1 : c.records));
    // Every counted record comes onto the card.
    for (int n = c.records; n >= 1; --n) {
        scrollBar()->SetFormValue(n);
        EXPECT_EQ(modRecord->currentRecord(), n);
    }
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_EQ(fileBytes(), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(dir + "/esp_verb.dat-journal"));
}

INSTANTIATE_TEST_SUITE_P(Each, OddFileTest, ::testing::ValuesIn(OddFiles), support::caseName);

// Stored unedited, a record of random bytes is written back as the file
// layer reads it: each byte the codec cannot read becomes '?', trailing
// zero bytes become blanks, and a character with two codes takes the one
// Windows writes (NEC-selected IBM rows to the IBM rows, IBM rows to NEC
// row 13). Every field reads back the same text but for those '?' and
// blanks, and the file keeps its length.
TEST_F(UiFixture, RandomRecordsStoredUneditedKeepAllTheCodecCan)
{
    const std::string original = randomBytes(3 * RecordBytes, 1060);
    writeBytes(original);
    std::string expected;
    {
        // The rule above, by the file layer on a copy.
        const std::string copy = dir + "/expected.dat";
        support::writeBytes(copy, original);
        verbdata::VerbFile file;
        file.open(copy, RecordBytes);
        for (int n = 1; n <= 3; ++n) {
            verbdata::VerbRecord read, shown;
            file.read(n, read);
            for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
                shown.setField(i, verbdata::withoutFilling(read.fieldView(i)));
            file.write(n, shown);
        }
        file.close();
        expected = support::readBytes(copy);
    }

    ASSERT_TRUE(start().isEmpty());
    frame->card().SetFormState(toolkit::ChildForm::vbNormal);
    for (int n = 1; n <= 2; ++n)
        QTest::mouseClick(cmdSelectCard(2), Qt::LeftButton);
    ASSERT_EQ(modRecord->currentRecord(), 3);
    QTest::mouseClick(cmdSelectForm(3), Qt::LeftButton);
    ASSERT_TRUE(toolkit::hasEnded());

    const std::string after = fileBytes();
    EXPECT_EQ(after, expected);
    ASSERT_EQ(after.size(), original.size());
    // Field by field: the same text, but for '?' and blanks.
    int unreadable = 0;
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    for (std::size_t at = 0; at < after.size(); at += 20) {
        std::u16string was = codec.decode(original.data() + at);
        unreadable += static_cast<int>(std::count(was.begin(), was.end(), u'\uFFFD'));
        std::replace(was.begin(), was.end(), u'\uFFFD', u'?');
        was = verbdata::fixedWidth(verbdata::withoutFilling(was));
        EXPECT_EQ(verbdata::fixedWidth(codec.decode(after.data() + at)), was) << "field at byte " << at;
    }
    // The seed gives unreadable bytes; a codec that kept nothing would give far more.
    EXPECT_GT(unreadable, 0);
    EXPECT_LT(unreadable, static_cast<int>(after.size() / 4));
}

// ---- A journal that is not this table's, and a table replaced while open ----

// A journal found at start that is not one of this table's stores is kept
// beside it under a name that says so, the user is told which, and the
// program goes on with the table as it is.
TEST_F(UiFixture, AForeignJournalIsSetAsideAndTheUserToldAtStart)
{
    writeRecords(ThreeVerbs);
    const std::string table = fileBytes();
    const std::string foreign = std::string("TVRNJNL2") + std::string(300, '\x7f');
    support::writeBytes(dir + "/esp_verb.dat-journal", foreign);

    const auto seen = startSeeing({QMessageBox::Ok});
    ASSERT_EQ(seen.size(), 1);
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("esp_verb.dat-journal.invalid-"))
            kept = entry.path().filename().string();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(support::readBytes(dir + "/" + kept), foreign);
    const auto& box = seen.first();
    EXPECT_EQ(box.title, QStringLiteral("Tavorin"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("esp_verb.dat-journal は"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromStdString(kept))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("活用表は変更していません"))) << box.text.toStdString();
    EXPECT_FALSE(toolkit::hasEnded());
    EXPECT_EQ(modRecord->recordCount(), 3);
    EXPECT_EQ(fileBytes(), table);

    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_EQ(fileBytes(), table);
    EXPECT_FALSE(std::filesystem::exists(dir + "/esp_verb.dat-journal"));
}

namespace {

enum class Meanwhile { RenamedOver, Deleted };

struct ReplacedCase {
    const char* name;
    Meanwhile meanwhile;
};

void PrintTo(const ReplacedCase& c, std::ostream* out) { support::printName(c, out); }

const ReplacedCase ReplacedCases[] = {{"RenamedOverByAnotherProgram", Meanwhile::RenamedOver},
    {"Deleted", Meanwhile::Deleted}};

class ReplacedWhileOpen : public UiFixture, public ::testing::WithParamInterface<ReplacedCase> {};

} // namespace

// An editor or a sync tool puts a new file under the name while the card
// is being edited: the card's ">" stores nothing, tells why, and ends;
// the new file stays as it was put there, and no file reappears under a
// deleted name. The journal, which may be a copy's of the new table by
// now, is not removed: it is left empty.
TEST_P(ReplacedWhileOpen, TheStoreIsRefusedToldAndTheProgramEnds)
{
    const ReplacedCase& c = GetParam();
    writeRecords(ThreeVerbs);
    ASSERT_TRUE(start().isEmpty());
    frame->card().SetFormState(toolkit::ChildForm::vbNormal);
    verbo(0)->setText(QStringLiteral("editado"));
    std::string atTheName;
    if (c.meanwhile == Meanwhile::RenamedOver) {
        atTheName = randomBytes(5 * RecordBytes, 11);
        support::writeBytes(dir + "/newer.dat", atTheName);
        ASSERT_EQ(::rename((dir + "/newer.dat").c_str(), (dir + "/esp_verb.dat").c_str()), 0);
    } else {
        ASSERT_EQ(::unlink((dir + "/esp_verb.dat").c_str()), 0);
    }

    const QStringList boxes = answering({QMessageBox::Ok}, [&] {
        QTest::mouseClick(cmdSelectCard(2), Qt::LeftButton);
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(
        QStringLiteral("esp_verb.dat が別のプログラムによって置き換えられたか削除されました。")))
        << boxes.first().toStdString();
    EXPECT_TRUE(toolkit::hasEnded());
    frame.reset();
    modRecord.reset();
    EXPECT_EQ(fileExists(), c.meanwhile == Meanwhile::RenamedOver);
    if (c.meanwhile == Meanwhile::RenamedOver) {
        EXPECT_EQ(fileBytes(), atTheName);
    }
    EXPECT_EQ(support::readBytes(dir + "/esp_verb.dat-journal"), "");
}

INSTANTIATE_TEST_SUITE_P(Each, ReplacedWhileOpen, ::testing::ValuesIn(ReplacedCases), support::caseName);
