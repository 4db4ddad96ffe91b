// Injected faults as the user meets them: the real windows over a seam
// whose chosen system call fails with ENOSPC, EIO or EACCES, at start, on
// a store from the card's ">", on "終了", on the close request's close and
// on opening a list row. Each time the user is told once, in a box titled
// "Tavorin" that names esp_verb.dat and the reason; the program ends; and
// the file holds what the last successful store left, now and at the next
// start. (Failures of a different nature at start — locked, too many
// records, a folder — are in tests/ui/MainWindowTest.cpp.)

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include <QTest>

#include "FaultyCalls.h"
#include "support/ModalAnswerer.h"
#include "support/UiFixture.h"
#include "verbdata/VerbFile.h"
#include "ui/frame/frmCard.h"
#include "toolkit/Application.h"
#include "toolkit/ChildForm.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/TextField.h"
#include "support/CaseName.h"

using faults::Call;
using faults::On;
using namespace uitest;

namespace {


enum class Moment { Start, CardNext, Exit, CloseRequest, ListOpen };

struct UiFault {
    const char* name;
    Moment moment;
    Call call;
    On on;
    int skip; // uses of the call on that thing, from the moment on, that succeed
    QString what;
    bool editStored; // the edit of record 1 is in the file afterwards
};

void PrintTo(const UiFault& f, std::ostream* out) { support::printName(f, out); }

const QString Opening = QStringLiteral("esp_verb.dat を開けません");
const QString Sizing = QStringLiteral("esp_verb.dat の大きさを調べられません");
const QString Reading = QStringLiteral("esp_verb.dat を読み込めません");
const QString Writing = QStringLiteral("esp_verb.dat に書き込めません");
const QString Closing = QStringLiteral("esp_verb.dat を閉じられません");
// A failure of the journal names the journal.
const QString JournalOpening = QStringLiteral("esp_verb.dat-journal を開けません");
const QString JournalSizing = QStringLiteral("esp_verb.dat-journal の大きさを調べられません");
const QString JournalWriting = QStringLiteral("esp_verb.dat-journal に書き込めません");
const QString JournalClosing = QStringLiteral("esp_verb.dat-journal を閉じられません");

const UiFault UiFaults[] = {
    // Start: the file opened and seen to be a regular file, its journal
    // opened, the folder entry flushed, the records counted, record 1 read
    // for the card and the rows for the list.
    {"start_open", Moment::Start, Call::Open, On::DataFile, 0, Opening, false},
    {"start_file_kind", Moment::Start, Call::Fstat, On::DataFile, 0, Sizing, false},
    {"start_clear_nonblocking", Moment::Start, Call::SetStatusFlags, On::DataFile, 0, Opening, false},
    {"start_lock", Moment::Start, Call::Flock, On::DataFile, 0, Opening, false},
    {"start_name_kind", Moment::Start, Call::Lstat, On::DataFile, 0, Opening, false},
    {"start_open_journal", Moment::Start, Call::Open, On::Journal, 0, JournalOpening, false},
    {"start_journal_length", Moment::Start, Call::Fstat, On::Journal, 0, JournalSizing, false},
    {"start_clear_nonblocking_journal", Moment::Start, Call::SetStatusFlags, On::Journal, 0, JournalOpening, false},
    {"start_lock_journal", Moment::Start, Call::Flock, On::Journal, 0, JournalOpening, false},
    {"start_open_folder", Moment::Start, Call::Open, On::Folder, 0, Opening, false},
    {"start_flush_folder", Moment::Start, Call::Fsync, On::Folder, 0, Opening, false},
    {"start_count", Moment::Start, Call::Fstat, On::DataFile, 1, Sizing, false},
    {"start_card_read", Moment::Start, Call::Pread, On::DataFile, 0, Reading, false},
    {"start_list_read", Moment::Start, Call::Pread, On::DataFile, 1, Reading, false},
    // The card's ">": each step of the store of record 1.
    {"next_length", Moment::CardNext, Call::Fstat, On::DataFile, 0, Sizing, false},
    {"next_name_check", Moment::CardNext, Call::Stat, On::DataFile, 0, Writing, false},
    {"next_old_bytes", Moment::CardNext, Call::Pread, On::DataFile, 0, Reading, false},
    {"next_journal_name_check", Moment::CardNext, Call::Lstat, On::Journal, 0, JournalWriting, false},
    {"next_journal_write", Moment::CardNext, Call::Pwrite, On::Journal, 0, JournalWriting, false},
    {"next_journal_flush", Moment::CardNext, Call::Fdatasync, On::Journal, 0, JournalWriting, false},
    {"next_write", Moment::CardNext, Call::Pwrite, On::DataFile, 0, Writing, false},
    {"next_flush", Moment::CardNext, Call::Fdatasync, On::DataFile, 0, Writing, false},
    {"next_journal_empty", Moment::CardNext, Call::Ftruncate, On::Journal, 0, JournalWriting, false},
    {"next_read_after", Moment::CardNext, Call::Pread, On::DataFile, 1, Reading, true},
    // "終了": a failed store, then the close after a good one.
    {"exit_write", Moment::Exit, Call::Pwrite, On::DataFile, 0, Writing, false},
    {"exit_flush", Moment::Exit, Call::Fdatasync, On::DataFile, 0, Writing, false},
    {"exit_journal_check", Moment::Exit, Call::Lstat, On::Journal, 1, JournalClosing, true},
    {"exit_remove_journal", Moment::Exit, Call::Unlink, On::Journal, 0, JournalClosing, true},
    {"exit_close_journal", Moment::Exit, Call::Close, On::Journal, 0, JournalClosing, true},
    {"exit_close", Moment::Exit, Call::Close, On::DataFile, 0, Closing, true},
    // Closing the frame closes the file without storing.
    {"close_journal_check", Moment::CloseRequest, Call::Lstat, On::Journal, 0, JournalClosing, false},
    {"close_remove_journal", Moment::CloseRequest, Call::Unlink, On::Journal, 0, JournalClosing, false},
    {"close_close_journal", Moment::CloseRequest, Call::Close, On::Journal, 0, JournalClosing, false},
    {"close_close", Moment::CloseRequest, Call::Close, On::DataFile, 0, Closing, false},
    // Opening list row 2: the stored test, then the read.
    {"list_length", Moment::ListOpen, Call::Fstat, On::DataFile, 0, Sizing, false},
    {"list_read", Moment::ListOpen, Call::Pread, On::DataFile, 0, Reading, false},
};

struct ErrorCase {
    int error;
    const char* name;
    QString reason;
};

const ErrorCase Errors[] = {
    {ENOSPC, "ENOSPC", QStringLiteral("理由: ディスクの空きが足りません")},
    {EIO, "EIO", QStringLiteral("理由: 入出力エラーが起きました")},
    {EACCES, "EACCES", QStringLiteral("理由: アクセスが許可されていません")},
};

void PrintTo(const ErrorCase& e, std::ostream* out) { support::printName(e, out); }

class UiFaultTest : public UiFixture, public ::testing::WithParamInterface<std::tuple<UiFault, ErrorCase>> {
protected:
    // Outlives the frame, which the base tears down.
    faults::FaultyCalls calls;

    void act(Moment moment)
    {
        switch (moment) {
        case Moment::Start:
            modRecord = std::make_unique<editing::ModRecord>(calls);
            frame = std::make_unique<ui::mdiMain>(*modRecord);
            frame->show();
            frame->Load();
            break;
        case Moment::CardNext:
            QTest::mouseClick(cmdSelectCard(2), Qt::LeftButton);
            break;
        case Moment::Exit:
            QTest::mouseClick(cmdSelectForm(3), Qt::LeftButton);
            break;
        case Moment::CloseRequest:
            frame->close();
            break;
        case Moment::ListOpen: {
            grid()->setRow(2);
            grid()->setCol(1);
            QTest::keyClick(grid(), Qt::Key_Return);
            break;
        }
        }
    }
};

} // namespace

TEST_P(UiFaultTest, IsToldOnceEndsAndKeepsWhatWasStored)
{
    const auto& [fault, error] = GetParam();
    writeRecords(ThreeVerbs);
    const std::string stored = fileBytes();
    std::string edited = stored;
    edited.replace(0, 20, "editado" + std::string(13, ' '));

    if (fault.moment != Moment::Start) {
        ASSERT_TRUE(start({}, calls).isEmpty());
        frame->card().SetFormState(toolkit::ChildForm::vbNormal);
        verbo(0)->setText(QStringLiteral("editado"));
    }
    calls.failNext(fault.call, error.error, fault.skip, fault.on);

    // Closing the frame and opening a row ask about the edit first; いいえ
    // lets it go, as they did without asking.
    QList<QMessageBox::StandardButton> answers{QMessageBox::Ok};
    const bool asks = fault.moment == Moment::CloseRequest || fault.moment == Moment::ListOpen;
    if (asks)
        answers.prepend(QMessageBox::No);
    guitest::ModalAnswerer answerer(answers);
    act(fault.moment);
    answerer.verify();

    EXPECT_TRUE(calls.fired());
    ASSERT_EQ(answerer.count(), answers.size());
    if (asks) {
        EXPECT_EQ(answerer.seen().first().text, QStringLiteral("保存されていない変更があります。保存しますか？"));
    }
    const auto& box = answerer.seen().last();
    EXPECT_EQ(box.title, QStringLiteral("Tavorin"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_TRUE(box.text.startsWith(fault.what)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(error.reason)) << box.text.toStdString();
    EXPECT_TRUE(toolkit::hasEnded());

    const std::string expected = fault.editStored ? edited : stored;
    EXPECT_EQ(fileBytes(), expected);
    frame.reset();
    modRecord.reset();
    EXPECT_EQ(calls.openDescriptors(), 0);
    // The next start finds the same, whatever journal was left.
    {
        verbdata::VerbFile next;
        next.open(dir + "/esp_verb.dat", RecordBytes);
        next.close();
    }
    EXPECT_EQ(fileBytes(), expected);
    EXPECT_FALSE(std::filesystem::exists(dir + "/esp_verb.dat-journal"));
}

INSTANTIATE_TEST_SUITE_P(EachCallEachError, UiFaultTest,
    ::testing::Combine(::testing::ValuesIn(UiFaults), ::testing::ValuesIn(Errors)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });
