#include "support/UiFixture.h"

#include <cerrno>
#include <functional>
#include <tuple>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "ui/frame/FramePlace.h"
#include "support/FileSnapshot.h"
#include "support/ModalAnswerer.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "toolkit/Application.h"
#include "toolkit/Clipboard.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "toolkit/Twips.h"
#include "support/CaseName.h"

using namespace uitest;
using toolkit::ChildForm;

namespace {

// The system calls, except that one kind fails from the moment it is armed.
class FailingCalls : public verbdata::SystemCalls {
public:
    bool failReads = false;
    bool failWrites = false;

    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        if (failReads) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (failWrites) {
            errno = ENOSPC;
            return -1;
        }
        return SystemCalls::pwrite(fd, buffer, count, offset);
    }
};

} // namespace

class MainWindow : public UiFixture {
protected:
    void startWithThree()
    {
        writeRecords(ThreeVerbs);
        stored = fileBytes();
        ASSERT_TRUE(start().isEmpty());
    }

    QString card0() { return verbo(0)->text().trimmed(); }
    std::string record(int n) { return fileBytes().substr(static_cast<std::size_t>((n - 1) * RecordBytes), RecordBytes); }

    // Makes the frame the active window, so focus moves as for a user.
    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    std::string stored;
};

// ---- Start-up ---------------------------------------------------------------


struct StartCase {
    const char* name;
    bool withRecords;
    QStringList boxes;
    int cardState;
    int listState;
    int gridRows; // heading, records, new-entry row
    const char16_t* card0;
};

void PrintTo(const StartCase& c, std::ostream* os) { support::printName(c, os); }

class StartUp : public MainWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, OpensTheFileAndShowsTheFirstRecord)
{
    const StartCase& c = GetParam();
    if (c.withRecords)
        writeRecords(ThreeVerbs);
    const std::string before = fileExists() ? fileBytes() : std::string();

    EXPECT_EQ(start(c.boxes.isEmpty() ? QList<QMessageBox::StandardButton>{} : QList{QMessageBox::Ok}), c.boxes);

    EXPECT_EQ(frame->card().FormState(), c.cardState);
    EXPECT_EQ(frame->table().FormState(), c.listState);
    EXPECT_FALSE(frame->card().subWindow()->isHidden());
    EXPECT_FALSE(frame->table().subWindow()->isHidden());
    // The card is made first, so the list measures its columns on record 1.
    const auto windows = frame->area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0], frame->card().subWindow());
    EXPECT_EQ(label(), QStringLiteral("1"));
    EXPECT_EQ(scrollBar()->FormValue(), 1);
    EXPECT_EQ(modRecord->currentRecord(), 1);
    EXPECT_EQ(card0(), q(c.card0));
    EXPECT_EQ(grid()->Rows(), c.gridRows);
    EXPECT_EQ(grid()->TextMatrix(c.gridRows - 2, 0).trimmed(), c.withRecords ? QStringLiteral("3") : QString());
    EXPECT_EQ(grid()->TextMatrix(c.gridRows - 1, 1), QStringLiteral("[新規登録]"));
    EXPECT_TRUE(fileExists());
    EXPECT_EQ(fileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Folder, StartUp,
    ::testing::Values(
        StartCase{"Empty", false, {QStringLiteral("データがありません。新しく活用表を作ります")}, ChildForm::vbNormal,
            ChildForm::vbMinimized, 3, u""},
        StartCase{"ThreeRecords", true, {}, ChildForm::vbMinimized, ChildForm::vbNormal, 5, u"amar"}),
    support::caseName);

TEST_F(MainWindow, BarAndMenusCarryTheirCaptionsAccessKeysAndShortcuts)
{
    ASSERT_TRUE(start({QMessageBox::Ok}).size() == 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tavorin\u3000Ver." TAVORIN_VERSION));
    struct Bar {
        QString caption;
        int left;
        int width;
    };
    const Bar bar[] = {{QStringLiteral("活用形一覧"), 0, 1335}, {QStringLiteral("活用形表示"), 1320, 1455},
        {QStringLiteral("活用形登録"), 2760, 1455}, {QStringLiteral("終了"), 4200, 1335}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cmdSelectForm(i)->text(), bar[i].caption);
        EXPECT_EQ(cmdSelectForm(i)->geometry(), toolkit::twipsRect(bar[i].left, 0, bar[i].width, 420)) << i;
    }

    struct Item {
        const char* menu;
        QString menuText;
        const char* item;
        QString itemText;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {"mnuF", QStringLiteral("ファイル(&F)"), "mnuFX", QStringLiteral("終了(&X)"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"mnuE", QStringLiteral("編集(&E)"), "mnuET", QStringLiteral("切り取り(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"mnuE", QStringLiteral("編集(&E)"), "mnuEC", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"mnuE", QStringLiteral("編集(&E)"), "mnuEP", QStringLiteral("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"mnuEI", QStringLiteral("挿入(&I)"), "mnuIC", QStringLiteral("活用形登録(&C)"), {}},
        {"mnuV", QStringLiteral("表示(&V)"), "mnuVT", QStringLiteral("活用形一覧(&T)"), {}},
        {"mnuV", QStringLiteral("表示(&V)"), "mnuVC", QStringLiteral("活用形表示(&C)"), {}},
    };
    for (const Item& it : items) {
        auto* menu = find<QMenu>(QString::fromLatin1(it.menu));
        QAction* item = action(it.item);
        ASSERT_TRUE(menu && item);
        EXPECT_EQ(menu->title(), it.menuText);
        EXPECT_TRUE(menu->actions().contains(item)) << it.item;
        EXPECT_EQ(item->text(), it.itemText);
        EXPECT_EQ(item->shortcut(), it.shortcut) << it.item;
    }
}

// ---- The buttons and their menu twins -----------------------------------------

struct ButtonCase {
    int index;
    const char* menuItem;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.index << '/' << c.menuItem; }

class Buttons : public MainWindow, public ::testing::WithParamInterface<std::tuple<ButtonCase, bool>> {};

TEST_P(Buttons, ActAlikeFromTheBarAndTheMenu)
{
    const auto [c, byMenu] = GetParam();
    startWithThree();
    // Start from the states the button changes, with an edit not stored.
    frame->table().SetFormState(ChildForm::vbMinimized);
    verbo(0)->setText(QStringLiteral("editado"));

    // 活用形表示 asks about the edit first; いいえ lets it go.
    const QStringList boxes = answering(c.index == 1 ? QList{QMessageBox::No} : QList<QMessageBox::StandardButton>{}, [&] {
        if (byMenu)
            action(c.menuItem)->trigger();
        else
            QTest::mouseClick(cmdSelectForm(c.index), Qt::LeftButton);
    });
    EXPECT_EQ(boxes.size(), c.index == 1 ? 1 : 0);

    const std::string editedFirst = record(1);
    switch (c.index) {
    case 0: // the list comes up; the card is neither stored nor reloaded
        EXPECT_EQ(frame->table().FormState(), ChildForm::vbNormal);
        EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
        EXPECT_EQ(card0(), QStringLiteral("editado"));
        EXPECT_EQ(fileBytes(), stored);
        break;
    case 1: // the card comes up with the record as the file has it
        EXPECT_EQ(frame->card().FormState(), ChildForm::vbNormal);
        EXPECT_EQ(card0(), QStringLiteral("amar"));
        EXPECT_EQ(fileBytes(), stored);
        break;
    case 2: // the edit is stored, then a new blank record 4 is current
        EXPECT_EQ(frame->card().FormState(), ChildForm::vbNormal);
        EXPECT_EQ(fileBytes().size(), stored.size());
        EXPECT_EQ(editedFirst.substr(0, 20), "editado             ");
        EXPECT_EQ(grid()->TextMatrix(1, 1), q(padded(u"editado")));
        EXPECT_EQ(modRecord->recordCount(), 4);
        EXPECT_EQ(modRecord->currentRecord(), 4);
        EXPECT_EQ(label(), QStringLiteral("4"));
        EXPECT_EQ(scrollBar()->Max(), 4);
        EXPECT_EQ(scrollBar()->FormValue(), 4);
        EXPECT_EQ(grid()->Rows(), 6);
        EXPECT_EQ(card0(), QString());
        break;
    case 3: // stored, file closed, program ended
        EXPECT_EQ(editedFirst.substr(0, 20), "editado             ");
        EXPECT_EQ(fileBytes().substr(RecordBytes), stored.substr(RecordBytes));
        EXPECT_TRUE(toolkit::hasEnded());
        EXPECT_FALSE(modRecord->dataFile().isOpen());
        break;
    }
    EXPECT_EQ(toolkit::hasEnded(), c.index == 3);
}

INSTANTIATE_TEST_SUITE_P(Each, Buttons,
    ::testing::Combine(::testing::Values(ButtonCase{0, "mnuVT"}, ButtonCase{1, "mnuVC"}, ButtonCase{2, "mnuIC"},
                           ButtonCase{3, "mnuFX"}),
        ::testing::Bool()),
    [](const auto& info) {
        const ButtonCase& c = std::get<0>(info.param);
        return std::get<1>(info.param) ? std::string(c.menuItem) : "cmdSelectForm_" + std::to_string(c.index);
    });

TEST_F(MainWindow, RegisteringTwiceKeepsOneBlankNewRecordOutOfTheFile)
{
    startWithThree();
    QTest::mouseClick(cmdSelectForm(2), Qt::LeftButton);
    QTest::mouseClick(cmdSelectForm(2), Qt::LeftButton);

    // The untouched record 4 is not written; the second gets its number.
    EXPECT_EQ(fileBytes(), stored);
    EXPECT_EQ(modRecord->recordCount(), 4);
    EXPECT_EQ(modRecord->currentRecord(), 4);
    EXPECT_EQ(label(), QStringLiteral("4"));
    EXPECT_EQ(scrollBar()->Max(), 4);
    EXPECT_EQ(scrollBar()->FormValue(), 4);
    ASSERT_EQ(grid()->Rows(), 6);
    for (int col = 0; col <= 5; ++col)
        EXPECT_EQ(grid()->TextMatrix(4, col), QString()) << col;
    EXPECT_EQ(grid()->TextMatrix(5, 1), QStringLiteral("[新規登録]"));

    // What is typed into it then is record 4, with no gap before it.
    verbo(0)->setText(QStringLiteral("oír"));
    QTest::mouseClick(cmdSelectForm(2), Qt::LeftButton);
    ASSERT_EQ(fileBytes().size(), 4u * RecordBytes);
    EXPECT_EQ(fileBytes().substr(0, 3 * RecordBytes), stored);
    EXPECT_EQ(grid()->TextMatrix(4, 0), QStringLiteral(" 4"));
    EXPECT_EQ(modRecord->recordCount(), 5);
    EXPECT_EQ(grid()->Rows(), 7);
}

// ---- Close request against 終了 ----------------------------------------------

TEST_F(MainWindow, CloseRequestEndsWithoutStoring)
{
    startWithThree();
    verbo(0)->setText(QStringLiteral("editado"));
    EXPECT_EQ(answering({QMessageBox::No}, [&] { EXPECT_TRUE(frame->close()); }).size(), 1);
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_FALSE(modRecord->dataFile().isOpen());
    EXPECT_EQ(fileBytes(), stored);
}

TEST_F(MainWindow, CloseAfterAFirstStartLeavesTheFileEmpty)
{
    start({QMessageBox::Ok});
    verbo(0)->setText(QStringLiteral("nuevo"));
    EXPECT_EQ(answering({QMessageBox::No}, [&] { EXPECT_TRUE(frame->close()); }).size(), 1);
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_TRUE(fileExists());
    EXPECT_EQ(fileBytes(), std::string());
}

// ---- The record indicator -----------------------------------------------------

struct MoveCase {
    const char* name;
    std::function<void(toolkit::HScrollBar*)> move;
    int record;
    const char16_t* card0;
};

void PrintTo(const MoveCase& c, std::ostream* os) { support::printName(c, os); }

class Indicator : public MainWindow, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Indicator, LoadsTheRecordWithoutStoring)
{
    const MoveCase& c = GetParam();
    startWithThree();
    frame->card().SetFormState(ChildForm::vbNormal);
    verbo(0)->setText(QStringLiteral("editado"));

    // A move asks about the edit once; いいえ lets it go.
    const QStringList boxes = answering(c.record != 1 ? QList{QMessageBox::No} : QList<QMessageBox::StandardButton>{},
                                        [&] { c.move(scrollBar()); });
    EXPECT_EQ(boxes.size(), c.record != 1 ? 1 : 0);

    EXPECT_EQ(scrollBar()->FormValue(), c.record);
    EXPECT_EQ(label(), QString::number(c.record));
    EXPECT_EQ(modRecord->currentRecord(), c.record);
    EXPECT_EQ(card0(), q(c.card0));
    EXPECT_EQ(fileBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(Moves, Indicator,
    ::testing::Values(
        MoveCase{"ProgramSetsANewValue", [](toolkit::HScrollBar* bar) { bar->SetFormValue(2); }, 2, u"comer"},
        // The same value is no change: a reverted or edited card stays as it is.
        MoveCase{"ProgramSetsTheSameValue", [](toolkit::HScrollBar* bar) { bar->SetFormValue(1); }, 1, u"editado"},
        MoveCase{"RightArrow",
            [](toolkit::HScrollBar* bar) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
            },
            2, u"comer"},
        MoveCase{"Trough",
            [](toolkit::HScrollBar* bar) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
            },
            2, u"comer"},
        MoveCase{"ThumbDrag",
            [](toolkit::HScrollBar* bar) {
                bar->setSliderDown(true);
                bar->setSliderPosition(3);
                bar->setSliderDown(false);
            },
            3, u"vivir"}), support::caseName);

TEST_F(MainWindow, DraggingShowsEachRecordUnderTheThumb)
{
    startWithThree();
    scrollBar()->setSliderDown(true);
    for (int position : {3, 2}) {
        scrollBar()->setSliderPosition(position);
        EXPECT_EQ(label(), QString::number(position));
        EXPECT_EQ(modRecord->currentRecord(), position);
        EXPECT_EQ(card0(), position == 3 ? QStringLiteral("vivir") : QStringLiteral("comer"));
    }
    scrollBar()->setSliderDown(false);
    EXPECT_EQ(scrollBar()->FormValue(), 2);
    EXPECT_EQ(card0(), QStringLiteral("comer"));
    EXPECT_EQ(fileBytes(), stored);
}

TEST_F(MainWindow, AddingARecordMovesTheIndicatorOnce)
{
    startWithThree();
    // What the indicator shows, and the record current, as it moves.
    QList<int> currentSeen;
    QStringList labelSeen;
    QObject::connect(scrollBar(), &toolkit::HScrollBar::Change, frame.get(), [&] {
        currentSeen.append(modRecord->currentRecord());
        labelSeen.append(label());
    });

    QTest::mouseClick(cmdSelectForm(2), Qt::LeftButton);

    EXPECT_EQ(currentSeen, QList<int>{4});
    EXPECT_EQ(labelSeen, QStringList{QStringLiteral("4")});
    // The read of the unwritten record 4 is blanked afterwards.
    EXPECT_EQ(card0(), QString());
    EXPECT_EQ(modRecord->savedRecord().field(0), padded(u""));
    EXPECT_EQ(fileBytes().size(), stored.size());
}

// ---- Edit commands -------------------------------------------------------------

struct EditCase {
    const char* menuItem;
    Qt::Key key;
    QString clipboardAfter;
    QString fieldAfter;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.menuItem; }

class EditCommands : public MainWindow, public ::testing::WithParamInterface<std::tuple<EditCase, bool>> {};

TEST_P(EditCommands, ActOnTheSelectionOfTheFocusedField)
{
    const auto [c, byKey] = GetParam();
    startWithThree();
    activate();
    QTest::mouseClick(cmdSelectForm(1), Qt::LeftButton);
    frame->card().Show();
    verbo(0)->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
    verbo(0)->setSelection(1, 2); // "ma" of "amar"
    toolkit::Clipboard::SetText(QStringLiteral("XY"));

    if (byKey)
        QTest::keyClick(verbo(0), c.key, Qt::ControlModifier);
    else
        action(c.menuItem)->trigger();

    EXPECT_EQ(toolkit::Clipboard::GetText(), c.clipboardAfter);
    EXPECT_EQ(verbo(0)->text(), c.fieldAfter);
    EXPECT_EQ(fileBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(Each, EditCommands,
    ::testing::Combine(::testing::Values(EditCase{"mnuET", Qt::Key_X, QStringLiteral("ma"), QStringLiteral("ar")},
                           EditCase{"mnuEC", Qt::Key_C, QStringLiteral("ma"), QStringLiteral("amar")},
                           EditCase{"mnuEP", Qt::Key_V, QStringLiteral("XY"), QStringLiteral("aXYr")}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).menuItem) + (std::get<1>(info.param) ? "_Key" : "_Menu");
    });

TEST_F(MainWindow, EditCommandsDoNothingOnTheGrid)
{
    startWithThree();
    activate();
    frame->table().Show();
    grid()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid()->hasFocus(); }));
    grid()->setRow(1);
    grid()->setCol(1);
    const QString cell = grid()->TextMatrix(1, 1);
    const QString fieldText = verbo(0)->text();

    for (const char* item : {"mnuET", "mnuEC", "mnuEP"}) {
        toolkit::Clipboard::SetText(QStringLiteral("keep"));
        action(item)->trigger();
        EXPECT_EQ(toolkit::Clipboard::GetText(), QStringLiteral("keep")) << item;
    }
    for (Qt::Key key : {Qt::Key_X, Qt::Key_C, Qt::Key_V}) {
        toolkit::Clipboard::SetText(QStringLiteral("keep"));
        QTest::keyClick(grid(), key, Qt::ControlModifier);
        EXPECT_EQ(toolkit::Clipboard::GetText(), QStringLiteral("keep")) << key;
    }
    EXPECT_EQ(grid()->TextMatrix(1, 1), cell);
    EXPECT_EQ(verbo(0)->text(), fieldText);
    EXPECT_EQ(fileBytes(), stored);
}

// ---- File failures ------------------------------------------------------------

enum class StartFailure { Locked, TooManyRecords, IsFolder };

struct FailureCase {
    const char* name;
    StartFailure failure;
    QString reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) { support::printName(c, os); }

class FailureAtStart : public MainWindow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureAtStart, IsToldOnceAndEndsWithoutTouchingTheFile)
{
    const FailureCase& c = GetParam();
    const std::string path = dir + "/esp_verb.dat";
    verbdata::VerbFile otherCopy;
    switch (c.failure) {
    case StartFailure::Locked:
        writeRecords(ThreeVerbs);
        otherCopy.open(path, RecordBytes);
        break;
    case StartFailure::TooManyRecords:
        writeBytes("");
        ASSERT_EQ(::truncate(path.c_str(), off_t{32768} * RecordBytes), 0);
        break;
    case StartFailure::IsFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        break;
    }
    const support::FileSnapshot before = support::FileSnapshot::of(path);

    const auto seen = startSeeing({QMessageBox::Ok});
    ASSERT_EQ(seen.size(), 1);
    const auto& box = seen.first();
    EXPECT_EQ(box.title, QStringLiteral("Tavorin"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_TRUE(box.text.contains(QStringLiteral("esp_verb.dat"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_EQ(frame->area()->subWindowList().size(), 0); // neither child was made
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(support::FileSnapshot::of(path) == before);
}

INSTANTIATE_TEST_SUITE_P(Each, FailureAtStart,
    ::testing::Values(FailureCase{"Locked", StartFailure::Locked, QStringLiteral("使用中")},
        FailureCase{"TooManyRecords", StartFailure::TooManyRecords, QStringLiteral("32767")},
        FailureCase{"IsFolder", StartFailure::IsFolder, QStringLiteral("フォルダ")}), support::caseName);

TEST_F(MainWindow, ExactlyTheMostRecordsStillStarts)
{
    writeBytes("");
    ASSERT_EQ(::truncate((dir + "/esp_verb.dat").c_str(), off_t{32767} * RecordBytes), 0);
    EXPECT_TRUE(start().isEmpty());
    EXPECT_FALSE(toolkit::hasEnded());
    EXPECT_EQ(modRecord->recordCount(), 32767);
    EXPECT_EQ(scrollBar()->Max(), 32767);
    EXPECT_EQ(grid()->Rows(), 32767 + 2);
}

struct LaterCase {
    const char* name;
    bool failWrites;
    std::function<void(MainWindow&)> act;
    QString what;
    bool asksFirst = false;
};

void PrintTo(const LaterCase& c, std::ostream* os) { support::printName(c, os); }

class LaterFailure : public MainWindow, public ::testing::WithParamInterface<LaterCase> {
public:
    // Outlives the frame, which the base tears down.
    FailingCalls calls;

    void press(int i) { QTest::mouseClick(cmdSelectForm(i), Qt::LeftButton); }
    void moveTo(int record) { scrollBar()->SetFormValue(record); }
};

TEST_P(LaterFailure, IsToldOnceAndEnds)
{
    const LaterCase& c = GetParam();
    writeRecords(ThreeVerbs);
    stored = fileBytes();
    ASSERT_TRUE(start({}, calls).isEmpty());
    verbo(0)->setText(QStringLiteral("editado"));
    (c.failWrites ? calls.failWrites : calls.failReads) = true;

    // A move asks about the edit first; いいえ lets it go to the read.
    QList<QMessageBox::StandardButton> answers{QMessageBox::Ok};
    if (c.asksFirst)
        answers.prepend(QMessageBox::No);
    guitest::ModalAnswerer answerer(answers);
    c.act(*this);
    answerer.verify();

    ASSERT_EQ(answerer.count(), answers.size());
    const auto& box = answerer.seen().last();
    EXPECT_EQ(box.title, QStringLiteral("Tavorin"));
    EXPECT_TRUE(box.text.contains(QStringLiteral("esp_verb.dat"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(c.what)) << box.text.toStdString();
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_EQ(fileBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(Each, LaterFailure,
    ::testing::Values(
        LaterCase{"WriteOnExit", true, [](MainWindow& t) { static_cast<LaterFailure&>(t).press(3); },
            QStringLiteral("書き込めません")},
        LaterCase{"WriteOnRegister", true, [](MainWindow& t) { static_cast<LaterFailure&>(t).press(2); },
            QStringLiteral("書き込めません")},
        LaterCase{"ReadOnIndicator", false, [](MainWindow& t) { static_cast<LaterFailure&>(t).moveTo(2); },
            QStringLiteral("読み込めません"), true}), support::caseName);

// ---- The frame's place between runs -------------------------------------------

namespace {

// The frame as the program makes it, placed from the settings before it shows.
std::unique_ptr<ui::mdiMain> placedFrame(editing::ModRecord& record)
{
    auto frame = std::make_unique<ui::mdiMain>(record);
    ui::FramePlace::restore(*frame);
    return frame;
}

// Inside the window frame; for a maximised frame, the place it goes back to.
QRect placeOf(const QWidget& frame)
{
    return frame.windowState().testFlag(Qt::WindowMaximized) ? frame.normalGeometry() : frame.geometry();
}

QRect formsPlace(editing::ModRecord& record)
{
    ui::mdiMain plain(record);
    return placeOf(plain);
}

} // namespace

struct PlaceCase {
    const char* name;
    std::function<void(QSettings&)> saved; // what an earlier run left
    bool formsPlace;                       // the forms' place stands
    QRect place;
    bool maximized;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { support::printName(c, os); }

class FramePlaceTest : public UiFixture, public ::testing::WithParamInterface<PlaceCase> {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        QSettings().clear();
    }
    void TearDown() override
    {
        QSettings().clear();
        UiFixture::TearDown();
    }
};

TEST_P(FramePlaceTest, RestoresWhatAnEarlierRunLeft)
{
    const PlaceCase& c = GetParam();
    editing::ModRecord record;
    const QRect forms = formsPlace(record);
    {
        QSettings settings;
        c.saved(settings);
    }
    auto frame = placedFrame(record);
    EXPECT_EQ(placeOf(*frame), c.formsPlace ? forms : c.place);
    EXPECT_EQ(frame->windowState().testFlag(Qt::WindowMaximized), c.maximized);
}

INSTANTIATE_TEST_SUITE_P(Each, FramePlaceTest,
    ::testing::Values(PlaceCase{"FirstRun", [](QSettings&) {}, true, {}, false},
        PlaceCase{"SavedPlace",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 700, 520));
                s.setValue(QStringLiteral("frame/maximized"), false);
            },
            false, QRect(40, 30, 700, 520), false},
        PlaceCase{"SavedMaximized",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(10, 20, 600, 480));
                s.setValue(QStringLiteral("frame/maximized"), true);
            },
            false, QRect(10, 20, 600, 480), true},
        // Smaller than the forms' frame (539 x 456 here, with no window
        // frame around it): the place, at the forms' size at least.
        PlaceCase{"OneByOne",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 1, 1));
                s.setValue(QStringLiteral("frame/maximized"), false);
            },
            false, QRect(40, 30, 539, 456), false},
        PlaceCase{"NarrowButTall",
            [](QSettings& s) { s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 200, 500)); }, false,
            QRect(40, 30, 539, 500), false},
        // Only "true" and "false", as the program writes them, count.
        PlaceCase{"MaximizedYes",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 700, 520));
                s.setValue(QStringLiteral("frame/maximized"), QStringLiteral("yes"));
            },
            false, QRect(40, 30, 700, 520), false},
        PlaceCase{"MaximizedOne",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 700, 520));
                s.setValue(QStringLiteral("frame/maximized"), 1);
            },
            false, QRect(40, 30, 700, 520), false},
        PlaceCase{"MaximizedTrueAsText",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 700, 520));
                s.setValue(QStringLiteral("frame/maximized"), QStringLiteral("true"));
            },
            false, QRect(40, 30, 700, 520), true},
        PlaceCase{"MaximizedFalseAsText",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(40, 30, 700, 520));
                s.setValue(QStringLiteral("frame/maximized"), QStringLiteral("false"));
            },
            false, QRect(40, 30, 700, 520), false},
        // Enlarged to the forms' size it reaches past the screen's edge.
        PlaceCase{"TinyAtTheScreensEdge",
            [](QSettings& s) { s.setValue(QStringLiteral("frame/geometry"), QRect(700, 500, 1, 1)); }, true, {},
            false},
        // A screen since unplugged, or smaller now: the forms' place.
        PlaceCase{"PlaceOnNoScreen",
            [](QSettings& s) {
                s.setValue(QStringLiteral("frame/geometry"), QRect(5000, 4000, 700, 520));
                s.setValue(QStringLiteral("frame/maximized"), true);
            },
            true, {}, false},
        PlaceCase{"LargerThanEveryScreen",
            [](QSettings& s) { s.setValue(QStringLiteral("frame/geometry"), QRect(0, 0, 20000, 20000)); }, true,
            {}, false},
        PlaceCase{"Unreadable",
            [](QSettings& s) { s.setValue(QStringLiteral("frame/geometry"), QStringLiteral("nonsense")); }, true,
            {}, false}), support::caseName);

// What one run saves, the next restores: the place, the size and whether the
// frame was maximised (and, maximised, the place it had before).
TEST_F(MainWindow, FramePlaceIsSavedForTheNextRun)
{
    QSettings().clear();
    editing::ModRecord record;
    const QRect place(60, 50, 640, 480);
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximised" : "normal");
        {
            ui::mdiMain frame(record);
            frame.setPlace(place);
            frame.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            if (maximized) {
                frame.showMaximized();
                ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isMaximized(); }));
            }
            ui::FramePlace::save(frame);
        }
        auto frame = placedFrame(record);
        EXPECT_EQ(placeOf(*frame), place);
        EXPECT_EQ(frame->windowState().testFlag(Qt::WindowMaximized), maximized);
    }
    QSettings().clear();
}
