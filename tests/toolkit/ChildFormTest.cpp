// The frame and its child windows: loading, window state, close requests, End.
#include "toolkit/Application.h"
#include "toolkit/ChildForm.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/TextField.h"
#include "toolkit/Twips.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace toolkit;

namespace {

class Frame : public MdiFrame {
public:
    int queryUnloads = 0;

protected:
    void Form_QueryUnload(bool&) override { ++queryUnloads; }
};

class Form : public ChildForm {
public:
    Form(MdiFrame* frame, Border border = Border::Sizable)
        : ChildForm(frame, border)
    {
        setFormName(QStringLiteral("frmTest"));
        field = new TextField(this);
        field->setObjectName(QStringLiteral("field"));
    }

    int loads = 0;
    bool shownDuringLoad = false;
    int queryUnloads = 0;
    bool refuseClose = true;
    TextField* field;

protected:
    void Form_Load() override
    {
        ++loads;
        shownDuringLoad = subWindow()->isVisible();
        SetTopTwips(0);
        SetLeftTwips(0);
        SetWidthTwips(6000);
        SetHeightTwips(4500);
    }
    void Form_QueryUnload(bool& cancel) override
    {
        ++queryUnloads;
        cancel = refuseClose;
        if (cancel)
            SetFormState(vbMinimized);
    }
};

class ChildFormTest : public ::testing::Test {
protected:
    ChildFormTest()
    {
        frame.setTwipsGeometry(795, 1545, 8085, 6840);
        frame.show();
    }
    ~ChildFormTest() override { resetEndedForTests(); }

    Frame frame;
};

} // namespace

TEST_F(ChildFormTest, LoadRunsOnceBeforeTheWindowIsShown)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    Form form(&frame);
    EXPECT_EQ(form.loads, 0);
    EXPECT_FALSE(form.subWindow()->isVisible());
    EXPECT_EQ(form.subWindow()->objectName(), QStringLiteral("frmTest_window"));

    form.SetFormState(ChildForm::vbMinimized);
    form.Load();
    form.SetFormState(ChildForm::vbNormal);

    EXPECT_EQ(form.loads, 1);
    EXPECT_FALSE(form.shownDuringLoad);
    EXPECT_TRUE(form.subWindow()->isVisible());
    EXPECT_EQ(form.WidthTwips(), 6000);
    EXPECT_EQ(form.HeightTwips(), 4500);
}

TEST_F(ChildFormTest, WindowStateRoundTrip)
{
    Form form(&frame);
    for (int state : {ChildForm::vbMinimized, ChildForm::vbNormal, ChildForm::vbMinimized, ChildForm::vbNormal}) {
        form.SetFormState(state);
        EXPECT_EQ(form.FormState(), state);
        EXPECT_TRUE(form.subWindow()->isVisible());
    }
}

TEST_F(ChildFormTest, FixedSingleHasNoMaximiseAndNoResizing)
{
    Form form(&frame, ChildForm::Border::FixedSingle);
    const Qt::WindowFlags flags = form.subWindow()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
}

TEST_F(ChildFormTest, RefusedCloseKeepsTheWindow)
{
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse);
        Form form(&frame);
        form.Load();
        form.refuseClose = refuse;

        EXPECT_EQ(form.subWindow()->close(), !refuse);

        EXPECT_EQ(form.queryUnloads, 1);
        EXPECT_EQ(form.subWindow()->isVisible(), refuse);
        if (refuse) {
            EXPECT_EQ(form.FormState(), ChildForm::vbMinimized);
        }
        EXPECT_TRUE(frame.area()->subWindowList().contains(form.subWindow()));
    }
}

TEST_F(ChildFormTest, FrameSizesInTwips)
{
    Frame hidden;
    hidden.addDockedBar(Qt::TopEdge, 495);
    hidden.addDockedBar(Qt::BottomEdge, 345);
    hidden.setTwipsGeometry(795, 1545, 8085, 6840);
    // Before the first show, as the frame's start-up measures it.
    EXPECT_EQ(hidden.ScaleWidth(), 8085);
    EXPECT_EQ(hidden.ScaleHeight(), pixelsToTwips(456 - 33 - 23));
}

TEST_F(ChildFormTest, ActiveFormAndControlFollowTheFocus)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    Form form(&frame);
    form.Load();
    form.field->SetFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.ActiveForm() == &form; }));
    EXPECT_EQ(form.ActiveControl(), form.field);
}

TEST_F(ChildFormTest, EndClosesWithoutCloseHandling)
{
    Form form(&frame);
    form.Load();

    End();
    EXPECT_TRUE(hasEnded());
    EXPECT_FALSE(frame.isVisible());
    frame.close();
    form.subWindow()->close();
    EXPECT_EQ(frame.queryUnloads, 0);
    EXPECT_EQ(form.queryUnloads, 0);
}

TEST_F(ChildFormTest, EndFromAHandlerLeavesLaterEventLoopsUsable)
{
    // Ended from inside a running loop, as a handler under a modal box would.
    QEventLoop loop;
    QTimer::singleShot(0, [] { End(); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_TRUE(hasEnded());

    resetEndedForTests();
    EXPECT_FALSE(hasEnded());
    QTimer timer;
    timer.setSingleShot(true);
    QSignalSpy fired(&timer, &QTimer::timeout);
    timer.start(0);
    EXPECT_TRUE(fired.wait(5000));
}

TEST_F(ChildFormTest, EndDuringStartUpEndsTheLoopAsSoonAsItRuns)
{
    // The frame's Load may end the program before main() reaches exec().
    End();
    EXPECT_EQ(QCoreApplication::exec(), 0);
}
