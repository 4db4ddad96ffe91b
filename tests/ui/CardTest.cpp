// The conjugation card driven through its real widgets: the six buttons and
// their finishing steps, the close control, Tab order, the focus rule and
// the input limit of the fields.
#include "support/UiFixture.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QTest>

#include "verbdata/FieldCodec.h"
#include "verbdata/VerbFile.h"
#include "vocabulary/Names.h"
#include "vocabulary/TenseNotes.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "toolkit/Application.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "support/CaseName.h"

using namespace uitest;
using namespace Qt::StringLiterals;
using Button = QMessageBox::StandardButton;

namespace {

constexpr int Fields = 53;

const QString FirstRecordMessage = QStringLiteral("先頭のデータです");
const QString AddQuestion = QStringLiteral("新しく活用表を追加します");

enum CardButton { First = 0, Previous = 1, Next = 2, Last = 3, Revert = 4, Close = 5 };

// Record n's field i holds "r<n>f<i>", so a wrong record or field shows.
QString value(int n, int i) { return QStringLiteral("r%1f%2").arg(n).arg(i); }

// The 20 bytes a field slot holds for an ASCII value.
std::string asciiSlot(const QString& text)
{
    std::string slot = text.toStdString();
    slot.resize(20, ' ');
    return slot;
}

std::string slotOf(const std::string& file, int n, int i)
{
    return file.substr(static_cast<std::size_t>((n - 1) * RecordBytes + i * 20), 20);
}

QString padded20(const QString& text) { return text.leftJustified(20, QLatin1Char(' ')); }

// Key presses that carry each character as their text, as a keyboard layout
// or an input method delivers them (QTest::keyClicks knows ASCII only).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class CardTest : public UiFixture {
protected:
    // `count` records on file; the card is shown (as 活用形表示 does) on
    // record `current`, the frame active and the focus in verbo(7).
    void startOn(int count, int current)
    {
        std::vector<uitest::Fields> records;
        for (int n = 1; n <= count; ++n) {
            uitest::Fields fields;
            for (int i = 0; i < Fields; ++i)
                fields.values.push_back(value(n, i).toStdU16String());
            records.push_back(fields);
        }
        writeRecords(records);
        ASSERT_TRUE(start().isEmpty());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::mouseClick(cmdSelectForm(1), Qt::LeftButton);
        if (current != 1)
            scrollBar()->SetFormValue(current);
        ASSERT_EQ(modRecord->currentRecord(), current);
        verbo(7)->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(7)->hasFocus(); }));
    }

    // Clicks cmdSelectCard(index) with the mouse, answering the boxes it shows.
    QStringList click(int index, QList<Button> answers = {})
    {
        return answering(answers, [&] { QTest::mouseClick(cmdSelectCard(index), Qt::LeftButton); });
    }

    // Types at the end of a field.
    void typeAtEnd(int i, const QString& text)
    {
        verbo(i)->SetFocus();
        QTest::keyClick(verbo(i), Qt::Key_End);
        typeText(verbo(i), text);
    }

    QStringList cardTexts() const
    {
        QStringList texts;
        for (int i = 0; i < Fields; ++i)
            texts << verbo(i)->text();
        return texts;
    }
    static QStringList recordTexts(int n)
    {
        QStringList texts;
        for (int i = 0; i < Fields; ++i)
            texts << value(n, i);
        return texts;
    }
    static QStringList blankTexts() { return QStringList(Fields, QString()); }

    // The control that has the focus in the frame, or gets it back when a
    // message box has taken it.
    QString focused() const
    {
        QWidget* widget = frame->focusWidget();
        return widget ? widget->objectName() : QString();
    }

    void expectIndicatorAt(int n, int maximum)
    {
        EXPECT_EQ(label(), QString::number(n));
        EXPECT_EQ(scrollBar()->FormValue(), n);
        EXPECT_EQ(scrollBar()->Max(), maximum);
        EXPECT_EQ(modRecord->currentRecord(), n);
        EXPECT_EQ(modRecord->recordCount(), maximum);
    }
};

// ---------------------------------------------------------------- window

TEST_F(CardTest, WindowAndControlsStandWhereTheFormPutsThem)
{
    startOn(1, 1);
    ui::frmCard& card = frame->card();
    EXPECT_EQ(card.subWindow()->windowTitle(), QStringLiteral("活用形登録"));
    EXPECT_EQ((QList<int>{card.LeftTwips(), card.TopTwips(), card.WidthTwips()}), (QList<int>{1440, 870, 8790}));
    // At least the form's height, and tall enough that the title bar hides no field.
    EXPECT_GE(card.HeightTwips(), 7380);
    for (int i = 0; i < Fields; ++i)
        EXPECT_TRUE(card.rect().contains(verbo(i)->geometry())) << "verbo " << i << " is cut off";
    const Qt::WindowFlags flags = card.subWindow()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_EQ(card.palette().color(QPalette::Window), QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(card.font().family(), QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(card.font().pointSizeF(), 9.0);

    // Twips to pixels is 15 to 1 at the default scale.
    auto px = [](int l, int t, int w, int h) { return QRect(l / 15, t / 15, w / 15, h / 15); };

    const QStringList captions = {u"|<<"_qs, u"<"_qs, u">"_qs, u">>|"_qs, u"元に戻す"_qs, u"閉じる"_qs};
    const int lefts[6] = {480, 1320, 2160, 3000, 4320, 6000};
    const int widths[6] = {855, 855, 855, 855, 1215, 1095};
    const QRect shape = find<QWidget>(QStringLiteral("Shape1"))->geometry();
    EXPECT_EQ(shape, px(240, 120, 7095, 615));
    for (int b = 0; b < 6; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(cmdSelectCard(b)->text(), captions[b]);
        EXPECT_EQ(cmdSelectCard(b)->geometry(), px(lefts[b], 240, widths[b], 375));
        EXPECT_TRUE(shape.contains(cmdSelectCard(b)->geometry()));
        EXPECT_EQ(cmdSelectCard(b)->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(cmdSelectCard(b)->font().pointSizeF(), b < 4 ? 9.0 : 9.75);
    }

    struct Caption {
        QString name;
        QString text;
        QRect place;
    };
    const Caption labels[] = {
        {u"Label1"_qs, u"不定法"_qs, px(120, 960, 615, 255)},
        {u"Label2"_qs, u"過去分詞"_qs, px(3000, 960, 855, 255)},
        {u"Label3"_qs, u"現在分詞"_qs, px(6000, 960, 855, 255)},
        {u"Label4"_qs, QString(), px(3000, 1560, 855, 255)},
        {u"Label5"_qs, QString(), px(6000, 1560, 855, 375)},
        {u"V_TITLE_0"_qs, u"直説法現在"_qs, px(120, 2160, 1455, 255)},
        {u"V_TITLE_1"_qs, u"直説法不完了過去"_qs, px(1680, 2160, 1575, 255)},
        {u"V_TITLE_2"_qs, u"直説法未来"_qs, px(3480, 2160, 1455, 255)},
        {u"V_TITLE_3"_qs, u"接続法現在"_qs, px(5160, 2160, 1455, 255)},
        {u"V_TITLE_4"_qs, u"接続法過去 ra 形"_qs, px(6840, 2160, 1455, 255)},
        {u"V_TITLE_5"_qs, u"直説法過去未来"_qs, px(120, 4800, 1455, 255)},
        {u"V_TITLE_6"_qs, u"直説法過去"_qs, px(1800, 4800, 1455, 255)},
        {u"V_TITLE_7"_qs, u"命令法"_qs, px(3480, 4800, 1455, 255)},
    };
    for (const Caption& c : labels) {
        SCOPED_TRACE(c.name.toStdString());
        auto* l = find<toolkit::Label>(c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Caption(), c.text);
        EXPECT_EQ(l->geometry(), c.place);
        EXPECT_EQ(l->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x80));
        EXPECT_TRUE(l->autoFillBackground());
        EXPECT_EQ(l->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(l->font().pointSizeF(), c.name == u"V_TITLE_0"_qs ? 9.0 : 9.75);
    }

    // Head fields by hand; then each tense block of six, top to bottom.
    const QPoint heads[5] = {{1200, 960}, {4200, 960}, {7200, 960}, {4200, 1560}, {7200, 1560}};
    const QPoint blocks[8] = {{120, 2400}, {1800, 2400}, {3480, 2400}, {5160, 2400},
                              {6840, 2400}, {120, 5040}, {1800, 5040}, {3480, 5040}};
    for (int i = 0; i < Fields; ++i) {
        SCOPED_TRACE(i);
        const QPoint at = i < 5 ? heads[i] : blocks[(i - 5) / 6] + QPoint(0, 360 * ((i - 5) % 6));
        EXPECT_EQ(verbo(i)->geometry(), px(at.x(), at.y(), 1455, 405));
        EXPECT_EQ(verbo(i)->font().family(), QStringLiteral("ＭＳ 明朝"));
        EXPECT_EQ(verbo(i)->font().pointSizeF(), 9.0);
        EXPECT_FALSE(verbo(i)->hasFrame());
    }
}

// Each tense's title tells what the tense is for, under the names the
// learner's textbooks use; the caption stays the tense's name.
TEST_F(CardTest, TenseTitlesTellWhatEachTenseIsFor)
{
    startOn(1, 1);
    QSet<QString> tips;
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        auto* l = find<toolkit::Label>(QStringLiteral("V_TITLE_%1").arg(b));
        ASSERT_NE(l, nullptr);
        const QString caption = QString::fromStdU16String(std::u16string(vocabulary::TenseNames[std::size_t(b)]));
        EXPECT_EQ(l->Caption(), caption);
        EXPECT_EQ(l->toolTip(), QString::fromStdU16String(std::u16string(vocabulary::tenseNote(b))));
        // The note opens with the tense it is about.
        EXPECT_TRUE(l->toolTip().startsWith(caption)) << l->toolTip().toStdString();
        tips << l->toolTip();
    }
    EXPECT_EQ(tips.size(), 8);
    EXPECT_TRUE(find<toolkit::Label>(u"V_TITLE_1"_qs)->toolTip().contains(u"線過去"_qs));
    EXPECT_TRUE(find<toolkit::Label>(u"V_TITLE_6"_qs)->toolTip().contains(u"点過去"_qs));
}

// ---------------------------------------------------------------- buttons

struct Move {
    const char* name;
    int button;
    int from;
    QList<Button> answers;
    QStringList shown;
    int to;       // record shown after; 0 for a new blank record
    int count;    // RecordCount after
    bool finishes; // the finishing steps ran
};

void PrintTo(const Move& m, std::ostream* os) { support::printName(m, os); }

class CardMoveTest : public CardTest, public ::testing::WithParamInterface<Move> {};

// Five records; two fields edited, then the button. Every button but revert
// stores the card first, and the whole file is checked for just that store.
TEST_P(CardMoveTest, StoresThenShowsTheRecordItMovesTo)
{
    const Move& m = GetParam();
    startOn(5, m.from);
    const std::string before = fileBytes();
    typeAtEnd(0, u"X"_qs);
    typeAtEnd(52, u"Y"_qs);

    EXPECT_EQ(click(m.button, m.answers), m.shown);

    std::string expected = before;
    expected.replace(static_cast<std::size_t>((m.from - 1) * RecordBytes), 20, asciiSlot(value(m.from, 0) + 'X'));
    expected.replace(static_cast<std::size_t>((m.from - 1) * RecordBytes + 52 * 20), 20,
                     asciiSlot(value(m.from, 52) + 'Y'));
    EXPECT_EQ(fileBytes(), expected);

    // The stored record's list row.
    EXPECT_EQ(grid()->TextMatrix(m.from, 0), QStringLiteral(" %1").arg(m.from));
    EXPECT_EQ(grid()->TextMatrix(m.from, 1), padded20(value(m.from, 0) + 'X'));
    EXPECT_EQ(grid()->TextMatrix(m.from, 5), padded20(value(m.from, 4)));

    QStringList card = m.to == 0 ? blankTexts() : recordTexts(m.to);
    if (m.to == m.from) {
        card[0] += 'X';
        card[52] += 'Y';
    }
    EXPECT_EQ(cardTexts(), card);
    const int shownNumber = m.to == 0 ? m.count : m.to;
    expectIndicatorAt(shownNumber, m.count);
    if (m.finishes)
        EXPECT_EQ(focused(), u"verbo_0"_qs);
    else
        EXPECT_EQ(focused(), u"cmdSelectCard_2"_qs);

    if (m.to == 0) {
        // The new record has its empty row before the new-entry row.
        EXPECT_EQ(grid()->Rows(), 1 + m.count + 1);
        for (int column = 0; column <= 5; ++column)
            EXPECT_EQ(grid()->TextMatrix(m.count, column), QString()) << column;
    }
}

const Move moves[] = {
    {"first_from_1", First, 1, {}, {}, 1, 5, true},
    {"first_from_3", First, 3, {}, {}, 1, 5, true},
    {"first_from_5", First, 5, {}, {}, 1, 5, true},
    {"previous_from_1", Previous, 1, {Button::Ok}, {FirstRecordMessage}, 1, 5, true},
    {"previous_from_3", Previous, 3, {}, {}, 2, 5, true},
    {"previous_from_5", Previous, 5, {}, {}, 4, 5, true},
    {"next_from_1", Next, 1, {}, {}, 2, 5, true},
    {"next_from_3", Next, 3, {}, {}, 4, 5, true},
    {"next_from_5_yes", Next, 5, {Button::Yes}, {AddQuestion}, 0, 6, true},
    {"next_from_5_no", Next, 5, {Button::No}, {AddQuestion}, 5, 5, false},
    {"last_from_1", Last, 1, {}, {}, 5, 5, true},
    {"last_from_3", Last, 3, {}, {}, 5, 5, true},
    {"last_from_5", Last, 5, {}, {}, 5, 5, true},
};

INSTANTIATE_TEST_SUITE_P(Buttons, CardMoveTest, ::testing::ValuesIn(moves), support::caseName);

TEST_F(CardTest, NextOnAnAddedRecordStoresItBeforeAsking)
{
    startOn(2, 2);
    EXPECT_EQ(click(Next, {Button::Yes}), QStringList{AddQuestion});
    ASSERT_EQ(modRecord->currentRecord(), 3);
    EXPECT_EQ(fileBytes().size(), 2u * RecordBytes);
    typeAtEnd(0, u"vivir"_qs);
    typeAtEnd(1, u"vivido"_qs);

    EXPECT_EQ(click(Next, {Button::No}), QStringList{AddQuestion});

    const std::string file = fileBytes();
    ASSERT_EQ(file.size(), 3u * RecordBytes);
    EXPECT_EQ(slotOf(file, 3, 0), asciiSlot(u"vivir"_qs));
    EXPECT_EQ(slotOf(file, 3, 1), asciiSlot(u"vivido"_qs));
    EXPECT_EQ(file.substr(2 * RecordBytes + 40), std::string(RecordBytes - 40, ' '));
    EXPECT_EQ(grid()->TextMatrix(3, 0), QStringLiteral(" 3"));
    EXPECT_EQ(grid()->TextMatrix(3, 1), padded20(u"vivir"_qs));
    expectIndicatorAt(3, 3);
}

// A partial last record is counted but not stored whole: ">" from the record
// before it offers a new record rather than reading it.
TEST_F(CardTest, NextBeforeAPartialLastRecordOffersANewOne)
{
    startOn(1, 1);
    frame.reset();
    modRecord.reset();
    writeBytes(fileBytes() + std::string(RecordBytes / 2, 'p'));
    ASSERT_TRUE(start().isEmpty());
    ASSERT_EQ(modRecord->recordCount(), 2);
    QTest::mouseClick(cmdSelectForm(1), Qt::LeftButton);

    EXPECT_EQ(click(Next, {Button::Yes}), QStringList{AddQuestion});

    EXPECT_EQ(cardTexts(), blankTexts());
    expectIndicatorAt(3, 3);
}

TEST_F(CardTest, RevertShowsTheRecordAsReadAndWritesNothing)
{
    startOn(3, 2);
    const std::string before = fileBytes();
    typeAtEnd(0, u"zz"_qs);
    verbo(30)->clear();

    EXPECT_TRUE(click(Revert).isEmpty());

    EXPECT_EQ(cardTexts(), recordTexts(2));
    EXPECT_EQ(fileBytes(), before);
    expectIndicatorAt(2, 3);
    EXPECT_EQ(focused(), u"verbo_0"_qs);
}

TEST_F(CardTest, RevertAfterAStoreGoesBackToTheRecordAsRead)
{
    startOn(3, 3);
    typeAtEnd(0, u"zz"_qs);
    // ">" on the last record stores it; No keeps the card as it is.
    ASSERT_EQ(click(Next, {Button::No}), QStringList{AddQuestion});
    const std::string stored = fileBytes();
    ASSERT_EQ(slotOf(stored, 3, 0), asciiSlot(value(3, 0) + u"zz"_qs));

    EXPECT_TRUE(click(Revert).isEmpty());
    EXPECT_EQ(cardTexts(), recordTexts(3));
    EXPECT_EQ(fileBytes(), stored);

    // The next store writes what the card now shows.
    ASSERT_EQ(click(Next, {Button::No}), QStringList{AddQuestion});
    EXPECT_EQ(slotOf(fileBytes(), 3, 0), asciiSlot(value(3, 0)));
}

TEST_F(CardTest, RevertOnAnAddedRecordBlanksTheCard)
{
    startOn(1, 1);
    ASSERT_EQ(click(Next, {Button::Yes}), QStringList{AddQuestion});
    typeAtEnd(0, u"ir"_qs);
    typeAtEnd(40, u"iría"_qs);

    EXPECT_TRUE(click(Revert).isEmpty());

    EXPECT_EQ(cardTexts(), blankTexts());
    EXPECT_EQ(fileBytes().size(), 1u * RecordBytes);
    expectIndicatorAt(2, 2);
}

TEST_F(CardTest, LastReachesAnAddedRecordLeftUnstoredAsBlank)
{
    startOn(2, 2);
    ASSERT_EQ(click(Next, {Button::Yes}), QStringList{AddQuestion});
    typeAtEnd(0, u"abrir"_qs);
    // The user leaves the added record with the scroll bar, letting the
    // edit go: nothing is stored.
    ASSERT_EQ(answering({Button::No}, [&] { QTest::keyClick(scrollBar(), Qt::Key_Home); }).size(), 1);
    ASSERT_EQ(cardTexts(), recordTexts(1));

    EXPECT_TRUE(click(Last).isEmpty());

    EXPECT_EQ(cardTexts(), blankTexts());
    expectIndicatorAt(3, 3);
    EXPECT_EQ(focused(), u"verbo_0"_qs);
    const std::string file = fileBytes();
    EXPECT_EQ(file.size(), 2u * RecordBytes);
    EXPECT_EQ(slotOf(file, 1, 0), asciiSlot(value(1, 0)));
}

// ---------------------------------------------------------------- a new card left untouched

// Record 3 added on two stored records and left blank, then each way that
// stores the card: nothing reaches the file. Moving to another record or to
// another new one gives its number back; staying on it keeps it added.
struct UntouchedCase {
    const char* name;
    int button;        // a card button, or 10 + a frame button
    QList<Button> answers;
    int current;       // where the indicator stands then (0: the program ended)
    int count;         // RecordCount then, and the list's records
};

void PrintTo(const UntouchedCase& c, std::ostream* os) { support::printName(c, os); }

class UntouchedNewCard : public CardTest, public ::testing::WithParamInterface<UntouchedCase> {};

constexpr int CloseControl = 6;
constexpr int FrameButton = 10;

TEST_P(UntouchedNewCard, StoresNothingAndKeepsTheListAndIndicatorTogether)
{
    const UntouchedCase& c = GetParam();
    startOn(2, 2);
    const std::string before = fileBytes();
    ASSERT_EQ(click(Next, {Button::Yes}), QStringList{AddQuestion});
    ASSERT_EQ(modRecord->currentRecord(), 3);

    if (c.button == CloseControl) {
        EXPECT_TRUE(answering(c.answers, [&] { frame->card().subWindow()->close(); }).isEmpty());
    } else if (c.button >= FrameButton) {
        answering(c.answers, [&] { QTest::mouseClick(cmdSelectForm(c.button - FrameButton), Qt::LeftButton); });
    } else {
        click(c.button, c.answers);
    }

    EXPECT_EQ(fileBytes(), before);
    if (c.current == 0) {
        EXPECT_TRUE(toolkit::hasEnded());
        return;
    }
    expectIndicatorAt(c.current, c.count);
    ASSERT_EQ(grid()->Rows(), c.count + 2);
    EXPECT_EQ(grid()->TextMatrix(c.count + 1, 1), QStringLiteral("[新規登録]"));
    EXPECT_EQ(grid()->TextMatrix(c.count + 1, 0), QString());
    EXPECT_EQ(grid()->TextMatrix(2, 0), QStringLiteral(" 2"));
    if (c.count == 3) {
        EXPECT_EQ(grid()->TextMatrix(3, 1), QString()) << "the added row stays empty";
    }
    EXPECT_EQ(cardTexts(), c.current == 3 ? blankTexts() : recordTexts(c.current));
}

const UntouchedCase untouched[] = {
    {"close_button", Close, {}, 3, 3},
    {"close_control", CloseControl, {}, 3, 3},
    {"first", First, {}, 1, 2},
    {"previous", Previous, {}, 2, 2},
    {"last", Last, {}, 2, 2},
    {"next_yes", Next, {Button::Yes}, 3, 3},
    {"next_no", Next, {Button::No}, 3, 3},
    {"register", FrameButton + 2, {}, 3, 3},
    {"exit", FrameButton + 3, {}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Ways, UntouchedNewCard, ::testing::ValuesIn(untouched), support::caseName);

TEST_F(CardTest, AFirstStartClosedWithAnUntouchedCardLeavesTheFileEmpty)
{
    ASSERT_EQ(start({Button::Ok}), QStringList{QStringLiteral("データがありません。新しく活用表を作ります")});
    for (int index : {int(Close), int(First), int(Previous), int(Last)}) {
        SCOPED_TRACE(index);
        click(index, index == Previous ? QList<Button>{Button::Ok} : QList<Button>{});
        EXPECT_EQ(fileBytes(), std::string());
        // The one record there is to be on stays, added and not stored.
        expectIndicatorAt(1, 1);
        ASSERT_EQ(grid()->Rows(), 3);
        EXPECT_EQ(grid()->TextMatrix(2, 1), QStringLiteral("[新規登録]"));
    }
    QTest::mouseClick(cmdSelectForm(3), Qt::LeftButton);
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_EQ(fileBytes(), std::string());
}

// ---------------------------------------------------------------- putting the card away

struct PutAway {
    const char* name;
    bool closeControl; // the window's close control rather than 閉じる
};

void PrintTo(const PutAway& p, std::ostream* os) { support::printName(p, os); }

class CardPutAwayTest : public CardTest, public ::testing::WithParamInterface<PutAway> {};

TEST_P(CardPutAwayTest, StoresMinimisesAndKeepsTheCard)
{
    startOn(3, 2);
    typeAtEnd(3, u"-q"_qs);
    ui::frmCard& card = frame->card();
    QMdiSubWindow* window = card.subWindow();
    frame->table().subWindow()->showMinimized();

    if (GetParam().closeControl) {
        bool closed = true;
        EXPECT_TRUE(answering({}, [&] { closed = window->close(); }).isEmpty());
        EXPECT_FALSE(closed);
    } else {
        EXPECT_TRUE(click(Close).isEmpty());
    }

    EXPECT_EQ(slotOf(fileBytes(), 2, 3), asciiSlot(value(2, 3) + u"-q"_qs));
    EXPECT_EQ(grid()->TextMatrix(2, 4), padded20(value(2, 3) + u"-q"_qs));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(card.FormState(), toolkit::ChildForm::vbMinimized);
    EXPECT_EQ(frame->table().FormState(), toolkit::ChildForm::vbNormal);
    expectIndicatorAt(2, 3);
    // Put away, the card takes no keys: the list has the focus.
    EXPECT_EQ(frame->focusWidget(), grid());

    // Restored, it still holds the record it showed.
    window->showNormal();
    QStringList expected = recordTexts(2);
    expected[3] += u"-q"_qs;
    EXPECT_EQ(cardTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, CardPutAwayTest,
                         ::testing::Values(PutAway{"close_button", false}, PutAway{"close_control", true}),
                         support::caseName);

// ---------------------------------------------------------------- keyboard and focus

TEST_F(CardTest, TabRunsThroughTheFieldsAndNextOnly)
{
    startOn(2, 1);
    verbo(0)->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
    QStringList expected;
    for (int i = 1; i < Fields; ++i)
        expected << QStringLiteral("verbo_%1").arg(i);
    expected << QStringLiteral("cmdSelectCard_2") << QStringLiteral("verbo_0");
    QStringList visited;
    for (int step = 0; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expected);

    QTest::keyClick(verbo(0), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), cmdSelectCard(Next));
    // Space on the focused ">" is a click.
    QTest::keyClick(cmdSelectCard(Next), Qt::Key_Space);
    EXPECT_EQ(cardTexts(), recordTexts(2));
    EXPECT_EQ(focused(), u"verbo_0"_qs);
}

TEST_F(CardTest, TheCardItselfGettingTheFocusPassesItToTheFirstField)
{
    startOn(2, 1);
    frame->card().setFocus();
    EXPECT_EQ(focused(), u"verbo_0"_qs);
}

// ---------------------------------------------------------------- input limit

enum class Entry { Type, ImeCommit, PasteMenu, PasteKey };

struct Limit {
    const char* name;
    QString before;
    int selStart; // caret, or the start of the selection
    int selLength;
    Entry entry;
    QString entered;
    QString after;
    int caretAfter;
};

void PrintTo(const Limit& l, std::ostream* os) { support::printName(l, os); }

class CardLimitTest : public CardTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(CardLimitTest, FieldTakesWhatItsSlotKeeps)
{
    const Limit& c = GetParam();
    startOn(1, 1);
    toolkit::TextField* field = verbo(12);
    field->setText(c.before);
    field->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    if (c.selLength > 0)
        field->setSelection(c.selStart, c.selLength);
    else
        field->setCursorPosition(c.selStart);

    switch (c.entry) {
    case Entry::Type:
        typeText(field, c.entered);
        break;
    case Entry::ImeCommit: {
        QInputMethodEvent event;
        event.setCommitString(c.entered);
        QApplication::sendEvent(field, &event);
        break;
    }
    case Entry::PasteMenu:
        QApplication::clipboard()->setText(c.entered);
        action("mnuEP")->trigger();
        break;
    case Entry::PasteKey:
        QApplication::clipboard()->setText(c.entered);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    }

    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(field->cursorPosition(), c.caretAfter);
}

const QString twenty = u"abcdefghijklmnopqrst"_qs;
const QString tenKanji = u"一二三四五六七八九十"_qs;

const Limit limits[] = {
    {"ascii_typed_past_20", QString(18, 'a'), 18, 0, Entry::Type, u"bcd"_qs, QString(18, 'a') + u"bc"_qs, 20},
    {"ascii_typed_into_full_middle", twenty, 5, 0, Entry::Type, u"X"_qs, twenty, 5},
    {"accented_take_two_bytes", QString(9, u'á'), 9, 0, Entry::Type, u"éí"_qs, QString(9, u'á') + u'é', 10},
    {"accented_refused_where_ascii_fits", twenty.left(19), 19, 0, Entry::Type, u"ñn"_qs, twenty.left(19) + 'n', 20},
    {"kanji_typed_past_20_bytes", QString(), 0, 0, Entry::Type, tenKanji + u"百"_qs, tenKanji, 10},
    {"ascii_typed_into_full_kanji", tenKanji, 3, 0, Entry::Type, u"x"_qs, tenKanji, 3},
    {"kanji_committed_by_the_input_method", u"日本語"_qs, 3, 0, Entry::ImeCommit, u"の活用形を登録します"_qs,
     u"日本語の活用形を登録"_qs, 10},
    {"commit_into_a_full_field", tenKanji, 10, 0, Entry::ImeCommit, u"語"_qs, tenKanji, 10},
    {"menu_paste_in_the_middle_keeps_the_tail", u"abcdef"_qs, 3, 0, Entry::PasteMenu, QString(20, 'X'),
     u"abc"_qs + QString(14, 'X') + u"def"_qs, 17},
    {"key_paste_kanji_at_the_end", u"abc"_qs, 3, 0, Entry::PasteKey, u"日本語の活用形を登録します"_qs,
     u"abc日本語の活用形を"_qs, 11},
    {"key_paste_over_a_selection", twenty, 3, 3, Entry::PasteKey, u"日本"_qs, u"abc日ghijklmnopqrst"_qs, 4},
    {"menu_paste_accented", u"comer"_qs, 5, 0, Entry::PasteMenu, u"áéíóúñü"_qs, u"comeráéíóúñü"_qs, 12},
    {"menu_paste_into_a_full_field", tenKanji, 10, 0, Entry::PasteMenu, u"a"_qs, tenKanji, 10},
    // Characters with no code in the file are refused as typed, pasted or
    // committed; the accented rows' other letters (€ ŋ ø) are taken.
    {"hangul_typed_is_refused", u"abc"_qs, 3, 0, Entry::Type, u"한"_qs, u"abc"_qs, 3},
    {"emoji_committed_by_the_input_method_is_refused", u"日本"_qs, 2, 0, Entry::ImeCommit, u"😀"_qs, u"日本"_qs, 2},
    {"emoji_pasted_is_refused", u"ab"_qs, 1, 0, Entry::PasteMenu, u"😀☺"_qs, u"ab"_qs, 1},
    {"key_paste_keeps_what_the_file_holds", u"ab"_qs, 2, 0, Entry::PasteKey, u"c😀dก€e"_qs, u"abcd€e"_qs, 6},
    {"commit_keeps_what_the_file_holds", u"x"_qs, 0, 0, Entry::ImeCommit, u"語😀ŋ"_qs, u"語ŋx"_qs, 2},
    {"accented_row_letters_are_taken", u"a"_qs, 1, 0, Entry::Type, u"ŋø€"_qs, u"aŋø€"_qs, 4},
    {"paste_past_the_end_after_refusals", QString(17, 'a'), 17, 0, Entry::PasteKey, u"😀bcdef"_qs,
     QString(17, 'a') + u"bcd"_qs, 20},
};

INSTANTIATE_TEST_SUITE_P(Entries, CardLimitTest, ::testing::ValuesIn(limits), support::caseName);

TEST_F(CardTest, RefusedKeystrokeKeepsTheUndoHistory)
{
    startOn(1, 1);
    toolkit::TextField* field = verbo(0);
    field->setText(QString(19, 'a'));
    field->SetFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, u"bc"_qs);
    ASSERT_EQ(field->text(), QString(19, 'a') + 'b');
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString(19, 'a'));
}

// What a full field shows is what the file gets, to the last byte.
TEST_F(CardTest, FullFieldsAreStoredWhole)
{
    startOn(1, 1);
    const QString kanji = u"日本語日本語日本語日"_qs;
    const QString accented = u"áéíóúñüÁÉÍ"_qs;
    verbo(0)->clear();
    typeAtEnd(0, twenty + u"u"_qs);
    verbo(1)->clear();
    typeAtEnd(1, kanji + u"x"_qs);
    verbo(2)->clear();
    typeAtEnd(2, accented + u"x"_qs);
    ASSERT_EQ(click(Next, {Button::No}), QStringList{AddQuestion});

    const std::string file = fileBytes();
    EXPECT_EQ(slotOf(file, 1, 0), twenty.toStdString());
    EXPECT_EQ(slotOf(file, 1, 1), "\x93\xFA\x96\x7B\x8C\xEA\x93\xFA\x96\x7B\x8C\xEA\x93\xFA\x96\x7B\x8C\xEA\x93\xFA");
    const std::string accentedSlot = slotOf(file, 1, 2);
    EXPECT_EQ(verbdata::FieldCodec::local().decode(accentedSlot.data()), accented.toStdU16String());
}

// Whatever a record holds, the card shows it whole: the limit applies to
// what the user enters, not to what is read.
TEST_F(CardTest, ShownRecordIsNotCutByTheLimit)
{
    std::string record(RecordBytes, ' ');
    for (int k = 0; k < 512; ++k)
        record[static_cast<std::size_t>(k)] = static_cast<char>(k % 256);
    // Pair every lead byte with another trail in the second run.
    for (int k = 0; k < 256; ++k)
        record[static_cast<std::size_t>(520 + 2 * k)] = static_cast<char>(k);
    writeBytes(record);
    ASSERT_TRUE(start().isEmpty());
    QTest::mouseClick(cmdSelectForm(1), Qt::LeftButton);

    for (int i = 0; i < Fields; ++i) {
        SCOPED_TRACE(i);
        std::u16string read(verbdata::withoutFilling(modRecord->workRecord().fieldView(i)));
        std::replace(read.begin(), read.end(), u'\0', u' ');
        EXPECT_EQ(verbo(i)->text().toStdU16String(), read);
    }
}

// U+0000 in a field (a zero-filled slot, or bytes 00 within one) show as
// blanks. An unedited field is stored as before: its zero bytes stay, and
// only the filling after its text is blanks; a field the user edits stores
// what it shows, blanks as 0x20.
TEST_F(CardTest, ZeroBytesShowAsBlanksAndStayUntilEdited)
{
    std::string record(RecordBytes, ' ');
    const auto put = [&](int field, std::string_view bytes) { record.replace(static_cast<std::size_t>(field * 20), bytes.size(), bytes); };
    put(0, std::string_view("ab\0\0cd", 6));
    put(1, std::string("\0\0\0xyz", 6) + std::string(14, '\0'));
    put(7, std::string(20, '\0'));
    put(8, std::string_view("\0\0hablo", 7));
    writeBytes(record);
    ASSERT_TRUE(start().isEmpty());
    QTest::mouseClick(cmdSelectForm(1), Qt::LeftButton);

    EXPECT_EQ(verbo(0)->text(), u"ab  cd"_qs);
    EXPECT_EQ(verbo(1)->text(), u"   xyz"_qs);
    EXPECT_EQ(verbo(7)->text(), QString());
    EXPECT_EQ(verbo(8)->text(), u"  hablo"_qs);
    EXPECT_EQ(grid()->model()->data(grid()->model()->index(0, 0)).toString(), u"ab  cd"_qs + QString(14, ' '));

    // Only verbo(8) is edited.
    typeAtEnd(8, u"s"_qs);
    ASSERT_EQ(click(Close), QStringList{});
    std::string expected = record;
    expected.replace(1 * 20, 20, std::string("\0\0\0xyz", 6) + std::string(14, ' '));
    expected.replace(7 * 20, 20, std::string(20, ' '));
    expected.replace(8 * 20, 20, asciiSlot(u"  hablos"_qs));
    EXPECT_EQ(fileBytes(), expected);
}

// After a record is shown, every field shows the start of its text, the
// caret before the first character, however wide the text.
TEST_F(CardTest, FieldsShowTheStartOfTheirText)
{
    writeRecords({{{u"abandonar", u"abandonado", u"abandonando", u"to abandon, leave be", u"捨てる、見捨てる、放棄する"}},
                  {{u"ir", u"ido", u"yendo", u"to go"}}});
    ASSERT_TRUE(start().isEmpty());
    QTest::mouseClick(cmdSelectForm(1), Qt::LeftButton);
    for (const int n : {1, 2, 1}) {
        SCOPED_TRACE(n);
        scrollBar()->SetFormValue(n);
        for (int i = 0; i < Fields; ++i)
            EXPECT_EQ(verbo(i)->cursorPosition(), 0) << i;
        // The box shows the text's first letter at its left edge.
        EXPECT_LE(verbo(3)->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), verbo(3)->width() / 4);
    }
    // Reverting shows the record again, from its start too.
    verbo(3)->setCursorPosition(10);
    ASSERT_EQ(click(Revert), QStringList{});
    EXPECT_EQ(verbo(3)->cursorPosition(), 0);
}

} // namespace

// ---------------------------------------------------------------- access

TEST_F(CardTest, ScreenReadersHearEachFieldByItsCaptionOrTenseAndPlace)
{
    startOn(1, 1);
    const struct {
        int field;
        const char16_t* name;
    } fields[] = {
        {0, u"不定法"}, {1, u"過去分詞"}, {2, u"現在分詞"}, {3, u"追加項目 1"}, {4, u"追加項目 2"},
        {5, u"直説法現在 1"}, {10, u"直説法現在 6"}, {11, u"直説法不完了過去 1"}, {29, u"接続法過去 ra 形 1"},
        {46, u"直説法過去 6"}, {52, u"命令法 6"},
    };
    for (const auto& f : fields)
        EXPECT_EQ(verbo(f.field)->accessibleName(), QString::fromUtf16(f.name)) << f.field;

    QStringList names;
    for (int i = 0; i < 53; ++i)
        names << verbo(i)->accessibleName();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 53) << "every field is told apart";

    const QStringList buttons{u"先頭"_s, u"前へ"_s, u"次へ"_s, u"最後"_s, u"元に戻す"_s, u"閉じる"_s};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cmdSelectCard(i)->accessibleName(), buttons[i]) << i;
}
