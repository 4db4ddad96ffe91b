// Every way that reads another record over the card, or ends the program
// without storing, asks first when the card holds edits not yet stored:
// はい stores them and goes on, いいえ lets them go and goes on, キャンセル stays.
#include "support/UiFixture.h"

#include <functional>
#include <string>
#include <tuple>

#include <QApplication>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "support/CaseName.h"
#include "toolkit/Application.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/TextField.h"
#include "ui/card/CardCommands.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"

using namespace uitest;
using toolkit::ChildForm;

namespace {

const QString EditsQuestion = QStringLiteral("保存されていない変更があります。保存しますか？");

class UnstoredEdits : public UiFixture {
public:
    // For the cases' actions.
    using UiFixture::cmdSelectForm;
    using UiFixture::frame;
    using UiFixture::grid;
    using UiFixture::scrollBar;
    using UiFixture::verbo;

    void startWithThree()
    {
        writeRecords(ThreeVerbs);
        stored = fileBytes();
        ASSERT_TRUE(start().isEmpty());
        frame->card().SetFormState(ChildForm::vbNormal);
    }

    QString card0() const { return verbo(0)->text().trimmed(); }
    std::string slot(int n, int i) const
    {
        return fileBytes().substr(static_cast<std::size_t>((n - 1) * RecordBytes + i * 20), 20);
    }
    // Where the thumb of the record scroll bar stands now.
    QPoint thumb() const
    {
        toolkit::HScrollBar* bar = scrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    }

    std::string stored;
};

// One way of moving on: what it does, and the record it shows then (0 when
// it ends the program).
struct Flow {
    const char* name;
    std::function<void(UnstoredEdits&)> act;
    int goesTo;
    const char* shows; // verbo(0) then, when the edit was let go
};

void PrintTo(const Flow& f, std::ostream* os) { support::printName(f, os); }

// No edits is the fourth answer: then nothing is asked.
enum class Answer { Yes, No, Cancel, NoEdits };

const char* answerName(Answer a)
{
    switch (a) {
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
    case Answer::NoEdits: return "NoEdits";
    }
    return "";
}

const Flow flows[] = {
    {"ScrollArrow",
        [](UnstoredEdits& t) {
            auto* bar = t.scrollBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
        },
        2, "comer"},
    {"ScrollKey", [](UnstoredEdits& t) { QTest::keyClick(t.scrollBar(), Qt::Key_End); }, 3,
        "vivir"},
    // The thumb dragged past record 2 to 3 and back to 2: one question, at
    // the first step; the box takes the drag out of the mouse's hands.
    {"ScrollDrag",
        [](UnstoredEdits& t) {
                        auto* bar = t.scrollBar();
            const QPoint from = t.thumb();
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            QTest::mouseMove(bar, QPoint(bar->width() / 2, from.y()));
            QTest::mouseMove(bar, QPoint(bar->width() - bar->height() - 2, from.y()));
            QTest::mouseMove(bar, QPoint(bar->width() / 2, from.y()));
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, from.y()));
        },
        2, "comer"},
    {"ListRow",
        [](UnstoredEdits& t) {
                        toolkit::Grid* grid = t.grid();
            const QModelIndex index = grid->model()->index(2, 0);
            grid->scrollTo(index);
            const QPoint at = grid->visualRect(index).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        },
        3, "vivir"},
    // What the find window's 開く asks of the frame.
    {"FindHit", [](UnstoredEdits& t) { t.frame->openListRow(2); }, 2, "comer"},
    {"ViewCard", [](UnstoredEdits& t) { QTest::mouseClick(t.cmdSelectForm(1), Qt::LeftButton); },
        1, "amar"},
    {"CloseControl", [](UnstoredEdits& t) { t.frame->close(); }, 0, ""},
};

class AskedAboutEdits : public UnstoredEdits, public ::testing::WithParamInterface<std::tuple<Flow, Answer>> {};

TEST_P(AskedAboutEdits, StoresLetsGoOrStays)
{
    const auto& [flow, answer] = GetParam();
    startWithThree();
    if (answer != Answer::NoEdits)
        verbo(0)->setText(QStringLiteral("editado"));

    QList<QMessageBox::StandardButton> answers;
    if (answer == Answer::Yes)
        answers = {QMessageBox::Yes};
    else if (answer == Answer::No)
        answers = {QMessageBox::No};
    else if (answer == Answer::Cancel)
        answers = {QMessageBox::Cancel};
    guitest::ModalAnswerer answerer(answers);
    flow.act(*this);
    answerer.verify();

    if (answer == Answer::NoEdits) {
        EXPECT_EQ(answerer.count(), 0);
    } else {
        ASSERT_EQ(answerer.count(), 1);
        const auto& box = answerer.seen().first();
        EXPECT_EQ(box.title, QStringLiteral("Tavorin"));
        EXPECT_EQ(box.text, EditsQuestion);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }

    if (answer == Answer::Yes)
        EXPECT_EQ(slot(1, 0), "editado             ");
    else
        EXPECT_EQ(fileBytes(), stored);
    EXPECT_EQ(fileBytes().size(), stored.size());

    if (answer == Answer::Cancel) {
        EXPECT_FALSE(toolkit::hasEnded());
        EXPECT_TRUE(modRecord->dataFile().isOpen());
        EXPECT_EQ(modRecord->currentRecord(), 1);
        EXPECT_EQ(label(), QStringLiteral("1"));
        EXPECT_EQ(scrollBar()->FormValue(), 1);
        EXPECT_EQ(scrollBar()->sliderPosition(), 1);
        EXPECT_FALSE(scrollBar()->isSliderDown());
        EXPECT_EQ(card0(), QStringLiteral("editado"));
        // Stayed means still asking on the next try.
        EXPECT_TRUE(modRecord->HasUnstoredEdits());
        return;
    }
    if (flow.goesTo == 0) {
        EXPECT_TRUE(toolkit::hasEnded());
        EXPECT_FALSE(modRecord->dataFile().isOpen());
        return;
    }
    EXPECT_FALSE(toolkit::hasEnded());
    EXPECT_EQ(modRecord->currentRecord(), flow.goesTo);
    EXPECT_EQ(label(), QString::number(flow.goesTo));
    EXPECT_EQ(scrollBar()->FormValue(), flow.goesTo);
    EXPECT_EQ(card0(), answer == Answer::Yes && flow.goesTo == 1 ? QStringLiteral("editado") : QString::fromLatin1(flow.shows));
    EXPECT_FALSE(modRecord->HasUnstoredEdits());
}

INSTANTIATE_TEST_SUITE_P(Flows, AskedAboutEdits,
    ::testing::Combine(::testing::ValuesIn(flows),
        ::testing::Values(Answer::Yes, Answer::No, Answer::Cancel, Answer::NoEdits)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + answerName(std::get<1>(info.param));
    });

// What counts as an edit: the card against the record as the file holds it.
struct EditCase {
    const char* name;
    std::function<void(UnstoredEdits&)> change;
    bool edited;
};

void PrintTo(const EditCase& c, std::ostream* os) { support::printName(c, os); }

class WhatIsAnEdit : public UnstoredEdits, public ::testing::WithParamInterface<EditCase> {};

TEST_P(WhatIsAnEdit, IsTheCardAgainstTheFile)
{
    startWithThree();
    GetParam().change(*this);
    EXPECT_EQ(modRecord->HasUnstoredEdits(), GetParam().edited);
    // The same answer the scroll bar then acts on: asked or not.
    guitest::ModalAnswerer answerer(GetParam().edited ? QList{QMessageBox::No} : QList<QMessageBox::StandardButton>{});
    scrollBar()->SetFormValue(2);
    answerer.verify();
    EXPECT_EQ(card0(), QStringLiteral("comer"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WhatIsAnEdit,
    ::testing::Values(
        EditCase{"Untouched", [](UnstoredEdits&) {}, false},
        EditCase{"TypedAndTakenBack",
            [](UnstoredEdits& t) {
                t.verbo(0)->setText(QStringLiteral("amarX"));
                t.verbo(0)->setText(QStringLiteral("amar"));
            },
            false},
        EditCase{"AFormTyped", [](UnstoredEdits& t) { t.verbo(40)->setText(QStringLiteral("amaría")); }, true},
        // 活用を自動入力 fills the empty forms: edits as typing is.
        EditCase{"AutoFill",
            [](UnstoredEdits& t) {
                guitest::BoxAnswerer outcome({QMessageBox::Ok});
                ui::fillCardFromInfinitive(t.frame->card());
            },
            true},
        EditCase{"Reverted",
            [](UnstoredEdits& t) {
                t.verbo(0)->setText(QStringLiteral("editado"));
                t.frame->card().cmdSelectCard_Click(4);
            },
            false},
        // Stored and put away: what the card holds is in the file.
        EditCase{"StoredByClose",
            [](UnstoredEdits& t) {
                t.verbo(0)->setText(QStringLiteral("editado"));
                t.frame->card().cmdSelectCard_Click(5);
            },
            false},
        // A record just added holds nothing yet: blank is no edit.
        EditCase{"NewRecordUntouched", [](UnstoredEdits& t) { t.frame->addRecordOrTell(); }, false},
        EditCase{"NewRecordTyped",
            [](UnstoredEdits& t) {
                t.frame->addRecordOrTell();
                t.verbo(0)->setText(QStringLiteral("oír"));
            },
            true}),
    support::caseName);

} // namespace
