// The record scroll bar: when Change and Scroll are raised, and what Value reads.
#include "toolkit/HScrollBar.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

using toolkit::HScrollBar;

namespace {

// A bar as the main window sets it up: Min 1, Value 1, Max the record count.
struct Bar {
    explicit Bar(int max)
    {
        bar.setMin(1);
        bar.setMax(max);
    }
    HScrollBar bar;
};

} // namespace

struct SetValueCase {
    int from;
    int to;
    int changes;
};

class ScrollBarSetValue : public ::testing::TestWithParam<SetValueCase> {};

TEST_P(ScrollBarSetValue, RaisesChangeOnlyForANewValueBeforeReturning)
{
    Bar b(9);
    b.bar.SetFormValue(GetParam().from);
    int seenInHandler = -1;
    QSignalSpy changes(&b.bar, &HScrollBar::Change);
    QObject::connect(&b.bar, &HScrollBar::Change, [&] { seenInHandler = b.bar.FormValue(); });

    b.bar.SetFormValue(GetParam().to);

    EXPECT_EQ(changes.count(), GetParam().changes);
    if (GetParam().changes) {
        EXPECT_EQ(seenInHandler, GetParam().to);
    }
    EXPECT_EQ(b.bar.FormValue(), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollBarSetValue,
    ::testing::Values(SetValueCase{1, 5, 1}, SetValueCase{5, 5, 0}, SetValueCase{9, 1, 1}, SetValueCase{1, 1, 0}));

TEST(ScrollBar, MaxBelowMinKeepsValueOneAndStaysQuiet)
{
    HScrollBar bar;
    bar.setMin(1);
    QSignalSpy changes(&bar, &HScrollBar::Change);

    bar.setMax(0);
    bar.SetFormValue(1);

    EXPECT_EQ(bar.FormValue(), 1);
    EXPECT_EQ(bar.Min(), 1);
    EXPECT_EQ(bar.Max(), 0);
    EXPECT_EQ(bar.minimum(), 1);
    EXPECT_EQ(changes.count(), 0);

    // The first record added: the range opens and Value is still 1.
    bar.setMax(1);
    EXPECT_EQ(bar.FormValue(), 1);
    EXPECT_EQ(changes.count(), 0);
}

TEST(ScrollBar, DragRaisesScrollAtEachThumbPositionAndNoRepeatOnRelease)
{
    Bar b(9);
    QList<int> scrolledTo;
    QObject::connect(&b.bar, &HScrollBar::Scroll, [&] { scrolledTo.append(b.bar.FormValue()); });
    QSignalSpy changes(&b.bar, &HScrollBar::Change);

    b.bar.setSliderDown(true);
    b.bar.setSliderPosition(4);
    b.bar.setSliderPosition(6);
    b.bar.setSliderDown(false);

    EXPECT_EQ(scrolledTo, (QList<int>{4, 6}));
    EXPECT_EQ(b.bar.FormValue(), 6);
    EXPECT_EQ(changes.count(), 0);

    b.bar.SetFormValue(2);
    EXPECT_EQ(changes.count(), 1);
}

struct ClickCase {
    QStyle::SubControl part;
    int delta;
};

class ScrollBarClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ScrollBarClick, ArrowsAndTroughStepByOne)
{
    Bar b(9);
    b.bar.SetFormValue(5);
    b.bar.resize(300, 20);
    b.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.bar));
    QSignalSpy changes(&b.bar, &HScrollBar::Change);

    QStyleOptionSlider option;
    option.initFrom(&b.bar);
    option.orientation = Qt::Horizontal;
    option.minimum = b.bar.minimum();
    option.maximum = b.bar.maximum();
    option.sliderPosition = option.sliderValue = b.bar.value();
    option.singleStep = b.bar.singleStep();
    option.pageStep = b.bar.pageStep();
    option.subControls = QStyle::SC_All;
    const QRect part = b.bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, GetParam().part, &b.bar);
    ASSERT_TRUE(part.isValid());
    QTest::mouseClick(&b.bar, Qt::LeftButton, {}, part.center());

    EXPECT_EQ(b.bar.FormValue(), 5 + GetParam().delta);
    EXPECT_EQ(changes.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollBarClick,
    ::testing::Values(ClickCase{QStyle::SC_ScrollBarAddLine, 1}, ClickCase{QStyle::SC_ScrollBarSubLine, -1},
        ClickCase{QStyle::SC_ScrollBarAddPage, 1}, ClickCase{QStyle::SC_ScrollBarSubPage, -1}));

// A handler that is about to ask the user ends the move: the press the bar
// still holds moves nothing more, and the value put back raises nothing.
class ScrollBarEndMove : public ::testing::TestWithParam<QStyle::SubControl> {};

TEST_P(ScrollBarEndMove, LetsGoOfThePressAndPutsBackQuietly)
{
    Bar b(9);
    b.bar.SetFormValue(5);
    b.bar.resize(300, 20);
    b.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.bar));
    int moves = 0;
    auto endMove = [&] {
        if (++moves == 1)
            b.bar.EndMove();
    };
    QObject::connect(&b.bar, &HScrollBar::Change, endMove);
    QObject::connect(&b.bar, &HScrollBar::Scroll, endMove);

    QStyleOptionSlider option;
    option.initFrom(&b.bar);
    option.orientation = Qt::Horizontal;
    option.minimum = b.bar.minimum();
    option.maximum = b.bar.maximum();
    option.sliderPosition = option.sliderValue = b.bar.value();
    option.singleStep = b.bar.singleStep();
    option.pageStep = b.bar.pageStep();
    option.subControls = QStyle::SC_All;
    const QPoint at = b.bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, GetParam(), &b.bar).center();
    QTest::mousePress(&b.bar, Qt::LeftButton, {}, at);
    // A thumb moves only once pressed; an arrow has stepped at the press.
    for (int x : {at.x() + 40, at.x() + 80, at.x() + 20})
        QTest::mouseMove(&b.bar, QPoint(x, at.y()));
    const int ended = b.bar.FormValue();
    QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(at.x() + 20, at.y()));

    EXPECT_EQ(moves, 1);
    EXPECT_NE(ended, 5);
    EXPECT_FALSE(b.bar.isSliderDown());
    EXPECT_EQ(b.bar.FormValue(), ended);
    EXPECT_EQ(b.bar.sliderPosition(), ended);

    QSignalSpy changes(&b.bar, &HScrollBar::Change);
    b.bar.PutBackFormValue(5);
    EXPECT_EQ(b.bar.FormValue(), 5);
    EXPECT_EQ(changes.count(), 0);
    // The next move from there is reported as ever.
    b.bar.SetFormValue(6);
    EXPECT_EQ(changes.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Parts, ScrollBarEndMove,
    ::testing::Values(QStyle::SC_ScrollBarSlider, QStyle::SC_ScrollBarAddLine),
    [](const auto& info) { return info.param == QStyle::SC_ScrollBarSlider ? "Thumb" : "Arrow"; });
