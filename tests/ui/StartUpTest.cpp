// The start-up in the order the program runs it: the frame's place restored,
// its Load (which creates the list) before it is first shown, then shown,
// on the platform's own window system too.
#include "support/UiFixture.h"

#include <functional>

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "support/CaseName.h"
#include "toolkit/ChildForm.h"
#include "toolkit/Twips.h"
#include "ui/frame/FramePlace.h"
#include "ui/frame/frmTable.h"

using namespace uitest;
using toolkit::ChildForm;

namespace {

constexpr int SettleTimeoutMs = 10000;

struct StartCase {
    const char* name;
    bool records;                          // three verbs, or the empty file
    std::function<void(QSettings&)> saved; // what an earlier run left
};

void PrintTo(const StartCase& c, std::ostream* os) { support::printName(c, os); }

const StartCase startCases[] = {
    {"FormsPlace", true, [](QSettings&) {}},
    {"SavedPlace", true,
        [](QSettings& s) {
            s.setValue(QStringLiteral("frame/geometry"), QRect(30, 40, 700, 560));
            s.setValue(QStringLiteral("frame/maximized"), false);
        }},
    {"Maximized", true,
        [](QSettings& s) {
            s.setValue(QStringLiteral("frame/geometry"), QRect(30, 40, 600, 480));
            s.setValue(QStringLiteral("frame/maximized"), true);
        }},
    // Made the forms' size, the window system's frame included.
    {"TinySavedPlace", true,
        [](QSettings& s) {
            s.setValue(QStringLiteral("frame/geometry"), QRect(30, 40, 1, 1));
            s.setValue(QStringLiteral("frame/maximized"), false);
        }},
    // The list minimised at start, restored by the user later.
    {"EmptyFile", false, [](QSettings&) {}},
};

} // namespace

class StartUpTest : public UiFixture, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        QSettings().clear();
    }
    void TearDown() override
    {
        UiFixture::TearDown();
        QSettings().clear();
    }

    // As app/main.cpp: restore, Load, show.
    void startAsTheProgram(bool records)
    {
        if (records)
            writeRecords(ThreeVerbs);
        modRecord = std::make_unique<editing::ModRecord>();
        frame = std::make_unique<ui::mdiMain>(*modRecord);
        ui::FramePlace::restore(*frame);
        answering(records ? QList<QMessageBox::StandardButton>{} : QList{QMessageBox::Ok}, [this] { frame->Load(); });
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    QMdiSubWindow* list() { return frame->table().subWindow(); }

    // Something here maximises windows: a window manager, or the offscreen
    // platform, which does as one does.
    static bool maximises()
    {
        return QGuiApplication::platformName() == QStringLiteral("offscreen")
            || !qEnvironmentVariableIsEmpty("TAVORIN_TEST_WM");
    }

    // The list's place by the client area the frame has now.
    QRect expectedList()
    {
        return QRect(0, 0, toolkit::twipsToPixels(frame->ScaleWidth()),
            toolkit::twipsToPixels(frame->ScaleHeight() * 3 / 4));
    }
};

// At the top left, the client area's width and three quarters of its
// height: the area the frame has on the screen, framed (or maximised) by
// the window system, not the one it had while the start-up ran.
TEST_P(StartUpTest, ListTakesThreeQuartersOfTheClientAreaTheFrameEndsWith)
{
    const StartCase& c = GetParam();
    {
        QSettings settings;
        c.saved(settings);
    }
    startAsTheProgram(c.records);
    if (HasFatalFailure())
        return;
    if (frame->isMaximized() && maximises()) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return frame->frameGeometry().width() == QGuiApplication::primaryScreen()->availableGeometry().width(); }))
            << frame->frameGeometry().width();
    }
    if (!c.records) {
        EXPECT_EQ(frame->table().FormState(), ChildForm::vbMinimized);
        frame->cmdSelectForm_Click(0);
        ASSERT_EQ(frame->table().FormState(), ChildForm::vbNormal);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->geometry() == expectedList(); }, SettleTimeoutMs))
        << "list " << list()->width() << "x" << list()->height() << ", client area "
        << toolkit::twipsToPixels(frame->ScaleWidth()) << "x" << toolkit::twipsToPixels(frame->ScaleHeight());
    EXPECT_EQ(frame->table().grdTable->geometry(), frame->table().rect());
}

INSTANTIATE_TEST_SUITE_P(Each, StartUpTest, ::testing::ValuesIn(startCases), support::caseName);

// Once the frame is on the screen the list's place is its own: the user's
// frame sizes leave it, and so do the user's own moves of it.
TEST_F(StartUpTest, ListKeepsItsPlaceOnceTheFrameIsShown)
{
    startAsTheProgram(true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isSettled(); }, SettleTimeoutMs));
    ASSERT_EQ(list()->geometry(), expectedList());
    const QRect placed = list()->geometry();

    frame->resize(frame->size() + QSize(120, 90));
    ASSERT_TRUE(QTest::qWaitFor([&] { return expectedList() != placed; }, SettleTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->geometry(), placed);

    // Moved by the user, then the frame smaller again: still where it was put.
    list()->move(20, 10);
    frame->resize(frame->size() - QSize(120, 90));
    ASSERT_TRUE(QTest::qWaitFor([&] { return expectedList() == placed; }, SettleTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->geometry(), QRect(QPoint(20, 10), placed.size()));
}

// A saved place smaller than the forms' frame opens at the forms' size,
// the window system's frame included, where the place was.
TEST_F(StartUpTest, APlaceSavedTooSmallOpensAtTheFormsSize)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("frame/geometry"), QRect(60, 50, 1, 1));
        settings.setValue(QStringLiteral("frame/maximized"), false);
    }
    startAsTheProgram(true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isSettled(); }, SettleTimeoutMs));
    const QSize forms(toolkit::twipsToPixels(8085), toolkit::twipsToPixels(6840));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->frameGeometry().size() == forms; }, SettleTimeoutMs))
        << frame->frameGeometry().width() << "x" << frame->frameGeometry().height();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(60, 50));
}
