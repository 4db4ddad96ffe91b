// The conjugation list: built from the file, kept up to date by stores and
// additions, and opening records on the card.
#include "support/UiFixture.h"

#include <cstdio>
#include <cmath>
#include <cstring>

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyleOptionTitleBar>
#include <QTest>

#include "support/CaseName.h"
#include "verbdata/FieldCodec.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "toolkit/Clipboard.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "toolkit/Twips.h"

using namespace uitest;
using toolkit::ChildForm;
using toolkit::Grid;

namespace {

QString cellOf(std::u16string_view value) { return q(padded(value)); }

// Full-width text measures twice as wide as the same count of ASCII letters.
const std::u16string LongKanji = u"活用形活用形活用形活用形";

} // namespace

class ListTest : public UiFixture {
protected:
    // Three stored verbs, all five list fields set.
    void startWithThree()
    {
        writeRecords({
            {{u"hablar", u"hablado", u"hablando", u"x1", u"y1", u"hablo"}},
            {{u"comer", u"comido", u"comiendo", u"x2", u"y2", u"como"}},
            {{u"vivir", u"vivido", u"viviendo", u"x3", u"y3", u"vivo"}},
        });
        EXPECT_TRUE(start().isEmpty());
        // Focus only lands where it would for a user in an active window.
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }


    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < grid()->Cols(); ++c)
            cells.append(grid()->TextMatrix(r, c));
        return cells;
    }
    QStringList storedRow(int n, const std::vector<std::u16string>& fields)
    {
        QStringList cells{QStringLiteral(" %1").arg(n)};
        for (int f = 0; f < 5; ++f)
            cells.append(cellOf(f < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(f)] : u""));
        return cells;
    }
    QStringList emptyRow() { return QStringList(6, QString()); }
    QStringList newEntryRow() { return {QString(), QStringLiteral("[新規登録]"), {}, {}, {}, {}}; }

    QPoint cellCenter(int r, int c)
    {
        const QModelIndex index = grid()->model()->index(r - 1, c - 1);
        grid()->scrollTo(index);
        return grid()->visualRect(index).center();
    }
    // As the mouse does it: the first click, then the second as a double-click.
    void doubleClick(int r, int c = 1)
    {
        const QPoint at = cellCenter(r, c);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, at);
    }
    void clickThenEnter(int r, int c = 1)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCenter(r, c));
        QTest::keyClick(grid(), Qt::Key_Return);
    }

    // Pixels the grid gives a column measured as `twips`.
    static int px(int twips) { return toolkit::twipsToPixels(twips); }

    // The card shows each value without its filling blanks.
    QString shown(int i) { return verbo(i)->text().trimmed(); }

    bool focusInCard()
    {
        QWidget* focused = QApplication::focusWidget();
        return focused && frame->card().isAncestorOf(focused);
    }

    void restart()
    {
        frame.reset();
        modRecord.reset();
        EXPECT_TRUE(start().isEmpty());
    }
};

TEST_F(ListTest, WindowIsPlacedAtTheTopLeftOverThreeQuartersOfTheFrame)
{
    startWithThree();
    ui::frmTable& table = frame->table();
    QMdiSubWindow* window = table.subWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("活用一覧表"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_EQ(table.palette().color(table.backgroundRole()), QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(grid()->palette().color(grid()->viewport()->backgroundRole()), QColor(Qt::white));
    EXPECT_EQ(table.font().family(), QStringLiteral(u"ＭＳ 明朝"));
    EXPECT_EQ(grid()->font().family(), QStringLiteral(u"ＭＳ 明朝"));
    EXPECT_EQ(table.font().pointSizeF(), 9.0);

    EXPECT_EQ(window->pos(), QPoint(0, 0));
    EXPECT_EQ(window->width(), px(frame->ScaleWidth()));
    EXPECT_EQ(window->height(), px(frame->ScaleHeight() * 3 / 4));
    EXPECT_EQ(table.FormState(), ChildForm::vbNormal);
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
    EXPECT_EQ(grid()->geometry(), table.rect());
}

TEST_F(ListTest, StartShowsHeadingsOneRowPerRecordAndTheNewEntryRow)
{
    startWithThree();
    EXPECT_EQ(grid()->Cols(), 6);
    EXPECT_EQ(grid()->Rows(), 5);
    EXPECT_EQ(row(0), (QStringList{QStringLiteral("番号"), QStringLiteral("動詞（不定形）"), QStringLiteral("過去分詞"),
                          QStringLiteral("現在分詞"), QString(), QString()}));
    EXPECT_EQ(row(1), storedRow(1, {u"hablar", u"hablado", u"hablando", u"x1", u"y1"}));
    EXPECT_EQ(row(2), storedRow(2, {u"comer", u"comido", u"comiendo", u"x2", u"y2"}));
    EXPECT_EQ(row(3), storedRow(3, {u"vivir", u"vivido", u"viviendo", u"x3", u"y3"}));
    EXPECT_EQ(row(4), newEntryRow());
    // The headings are the grid's own heading row and column, as shown.
    EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("動詞（不定形）"));
    EXPECT_EQ(grid()->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral(" 3"));

    // The list read every record through the working record; the card
    // still shows record 1, read when it was created.
    EXPECT_EQ(modRecord->workRecord().field(0), padded(u"vivir"));
    EXPECT_EQ(modRecord->workRecord().field(5), padded(u"vivo"));
    EXPECT_EQ(shown(0), QStringLiteral("hablar"));
    EXPECT_EQ(modRecord->savedRecord().field(0), padded(u"hablar"));
    EXPECT_EQ(modRecord->recordCount(), 3);
}

// The columns as the forms measured record 1's fields: each the whole field
// of 20 characters, blanks and filling zeros included, in the Mincho's
// fixed-pitch cells (a single-byte character one half-width cell, a
// double-byte one two), whatever face draws the Latin letters and whatever
// the other records hold.
struct ColumnCase {
    const char* name;
    std::vector<Fields> records; // none: the empty file
    int cells[5];                // half-width cells of record 1's five fields
};

void PrintTo(const ColumnCase& c, std::ostream* os) { support::printName(c, os); }

const ColumnCase columnCases[] = {
    {"EmptyFile", {}, {20, 20, 20, 20, 20}},
    {"ShortLatin", {{{u"ir", u"ido", u"yendo", u"", u"z"}}, {{LongKanji, LongKanji, LongKanji, LongKanji, LongKanji}}},
        {20, 20, 20, 20, 20}},
    // Two kanji and 18 blanks are 22 cells.
    {"Kanji", {{{u"活用", u"過去分詞", u"現在分詞", u"活用形活用形", u"形"}}, {{u"ir", u"ir", u"ir", u"ir", u"ir"}}},
        {22, 24, 24, 26, 21}},
    // 20 bytes each: 20 letters; ten kanji, read back as ten kanji and ten
    // blanks; "añadi..." cut where the next ñ no longer fits, 17 letters.
    {"FullFields",
        {{{u"abcdefghijklmnopqrst", u"mmmmmmmmmmmmmmmmmmmm", u"iiiiiiiiiiiiiiiiiiii", u"活用形活用形活用形活",
            u"añadirañadirañadirañ"}},
            {{u"ir"}}},
        {20, 20, 20, 30, 23}},
};

class ListColumnTest : public ListTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ListColumnTest, EachColumnIsRecordOnesFieldInFixedPitchCells)
{
    const ColumnCase& c = GetParam();
    if (c.records.empty()) {
        EXPECT_EQ(start({QMessageBox::Ok}), QStringList{QStringLiteral("データがありません。新しく活用表を作ります")});
        EXPECT_EQ(grid()->Rows(), 3);
        EXPECT_EQ(row(1), emptyRow());
        EXPECT_EQ(row(2), newEntryRow());
    } else {
        writeRecords(c.records);
        EXPECT_TRUE(start().isEmpty());
    }
    // IPA Mincho, the Mincho's Japanese here, is fixed-pitch: a full-width
    // cell is its ideographic space, two half-width cells.
    QFont mincho(QStringLiteral("IPAMincho"));
    mincho.setPointSizeF(9);
    ASSERT_EQ(QFontInfo(mincho).family(), QStringLiteral("IPAMincho")) << "fonts-ipafont-mincho is missing";
    const double half = QFontMetricsF(mincho).horizontalAdvance(QChar(0x3000)) / 2;
    EXPECT_EQ(half, 6.0) << "9 points at 96 dpi";

    QHeaderView* header = grid()->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const int cells = c.cells[k - 1];
        EXPECT_EQ(header->sectionSize(k - 1), px(static_cast<int>(std::lround(cells * half * toolkit::TwipsPerPixel))));
        // Every heading shows whole, 動詞（不定形） the widest.
        const QString heading = grid()->TextMatrix(0, k);
        EXPECT_LE(metrics.horizontalAdvance(heading) + margins, header->sectionSize(k - 1))
            << heading.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(RecordOne, ListColumnTest, ::testing::ValuesIn(columnCases), support::caseName);

// A file that needs several reading blocks, ends in a partial record, and has
// a zero-filled gap left by a record added and never stored.
TEST_F(ListTest, LargeFileFillsEveryRowInOrder)
{
    constexpr int Whole = 32766;
    std::string bytes(static_cast<std::size_t>(Whole) * 1060 + 600, ' ');
    for (int n = 1; n <= Whole; ++n) {
        char* record = bytes.data() + static_cast<std::ptrdiff_t>(n - 1) * 1060;
        if (n == 3000) {
            std::memset(record, 0, 1060);
        } else {
            std::snprintf(record, 20, "v%d", n);
            record[std::strlen(record)] = ' ';
            record[80] = 'e';
        }
    }
    std::memcpy(bytes.data() + static_cast<std::ptrdiff_t>(Whole) * 1060, "parcial", 7);
    writeBytes(bytes);
    start();

    const int count = Whole + 1; // 32,766.57 records round up to the most there may be
    ASSERT_EQ(modRecord->recordCount(), count);
    ASSERT_EQ(grid()->Rows(), count + 2);
    for (int n : {1, 2048, 2049, 2050, 4096, 4097, 30720, 30721, Whole})
        EXPECT_EQ(row(n), storedRow(n, {u"v" + std::u16string(QString::number(n).toStdU16String()), u"", u"", u"", u"e"}))
            << n;
    EXPECT_EQ(row(3000), (QStringList{QStringLiteral(" 3000"), QString(20, QChar(0)), QString(20, QChar(0)),
                             QString(20, QChar(0)), QString(20, QChar(0)), QString(20, QChar(0))}));
    EXPECT_EQ(row(count), storedRow(count, {u"parcial"}));
    EXPECT_EQ(row(count + 1), newEntryRow());
    // The last record is read whole into the working record.
    EXPECT_EQ(modRecord->workRecord().field(0), padded(u"parcial"));
    EXPECT_EQ(modRecord->workRecord().field(52), padded(u""));
}

// A store leaves the row's last cell current, as before, but the list does
// not scroll sideways for it: the infinitive stays in view.
TEST_F(ListTest, StoreKeepsTheListsColumnsInView)
{
    startWithThree();
    frame->table().SetWidthTwips(3000);
    QScrollBar* columns = grid()->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return columns->maximum() > 0; })) << "the list is not narrower than its columns";
    ASSERT_EQ(columns->value(), 0);
    doubleClick(2);
    verbo(0)->setText(QStringLiteral("beber"));
    QTest::mouseClick(cmdSelectCard(2), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid()->currentIndex() == grid()->model()->index(1, 4); }));
    EXPECT_EQ(grid()->Col(), 5);
    EXPECT_EQ(columns->value(), 0);
}

TEST_F(ListTest, StoreUpdatesItsRowAndLeavesItCurrentForEnter)
{
    startWithThree();
    doubleClick(2);
    ASSERT_EQ(modRecord->currentRecord(), 2);
    verbo(0)->setText(QStringLiteral("beber"));
    verbo(4)->setText(QStringLiteral("una forma de más de veinte"));
    // "|<<" stores record 2 and shows record 1.
    QTest::mouseClick(cmdSelectCard(0), Qt::LeftButton);
    ASSERT_EQ(modRecord->currentRecord(), 1);
    EXPECT_EQ(row(2), storedRow(2, {u"beber", u"comido", u"comiendo", u"x2", u"una forma de más de v"}));
    EXPECT_EQ(row(1), storedRow(1, {u"hablar", u"hablado", u"hablando", u"x1", u"y1"}));
    EXPECT_EQ(grid()->Row(), 2);
    EXPECT_EQ(grid()->Col(), 5);

    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(modRecord->currentRecord(), 2);
    EXPECT_EQ(shown(0), QStringLiteral("beber"));
    EXPECT_EQ(label(), QStringLiteral("2"));
}

TEST_F(ListTest, AddFromTheMainWindowInsertsBeforeTheNewEntryRow)
{
    startWithThree();
    EXPECT_TRUE(answering({}, [&] { QTest::mouseClick(cmdSelectForm(2), Qt::LeftButton); })
                    .isEmpty());
    EXPECT_EQ(modRecord->recordCount(), 4);
    ASSERT_EQ(grid()->Rows(), 6);
    EXPECT_EQ(row(3), storedRow(3, {u"vivir", u"vivido", u"viviendo", u"x3", u"y3"}));
    EXPECT_EQ(row(4), emptyRow());
    EXPECT_EQ(row(5), newEntryRow());

    // Its first store fills the row.
    verbo(0)->setText(QStringLiteral("salir"));
    QTest::mouseClick(cmdSelectCard(5), Qt::LeftButton);
    EXPECT_EQ(row(4), storedRow(4, {u"salir"}));
    EXPECT_EQ(row(5), newEntryRow());
    EXPECT_EQ(fileBytes().size(), 4u * 1060);
}

// On a cell of the row, or on its number (the row's heading).
enum class Gesture { DoubleClick, Enter, NumberDoubleClick, NumberEnter };

std::string gestureName(Gesture g)
{
    static const char* const names[] = {"DoubleClick", "Enter", "NumberDoubleClick", "NumberEnter"};
    return names[static_cast<int>(g)];
}

void PrintTo(Gesture g, std::ostream* os) { *os << gestureName(g); }

class ListOpenTest : public ListTest, public ::testing::WithParamInterface<Gesture> {
protected:
    void open(int r)
    {
        switch (GetParam()) {
        case Gesture::DoubleClick:
            return doubleClick(r);
        case Gesture::Enter:
            return clickThenEnter(r);
        case Gesture::NumberDoubleClick:
        case Gesture::NumberEnter:
            break;
        }
        QHeaderView* numbers = grid()->verticalHeader();
        cellCenter(r, 1);
        const QPoint at(numbers->width() / 2, numbers->sectionViewportPosition(r - 1) + numbers->sectionSize(r - 1) / 2);
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, at);
        if (GetParam() == Gesture::NumberEnter) {
            QTest::keyClick(grid(), Qt::Key_Return);
        } else {
            QTest::mouseDClick(numbers->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(numbers->viewport(), Qt::LeftButton, {}, at);
        }
    }
};

TEST_P(ListOpenTest, StoredRowShowsItsRecordOnTheCard)
{
    startWithThree();
    EXPECT_TRUE(answering({}, [&] { open(3); }).isEmpty());
    EXPECT_EQ(modRecord->currentRecord(), 3);
    EXPECT_EQ(shown(0), QStringLiteral("vivir"));
    EXPECT_EQ(shown(5), QStringLiteral("vivo"));
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbNormal);
    EXPECT_EQ(label(), QStringLiteral("3"));
    EXPECT_EQ(scrollBar()->FormValue(), 3);
    // The list keeps the focus; the card is in front of it.
    EXPECT_FALSE(focusInCard());
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_EQ(frame->area()->subWindowList(QMdiArea::StackingOrder).last(), frame->card().subWindow());
    EXPECT_EQ(fileBytes().size(), 3u * 1060);

    QTest::keyClick(grid(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(modRecord->currentRecord(), 2);
    EXPECT_EQ(shown(0), QStringLiteral("comer"));
}

TEST_P(ListOpenTest, NewEntryRowAsksAndAddsOnlyOnYes)
{
    startWithThree();
    const std::string before = fileBytes();

    EXPECT_EQ(answering({QMessageBox::No}, [&] { open(4); }), QStringList{QStringLiteral("新しく活用形を追加します")});
    EXPECT_EQ(modRecord->recordCount(), 3);
    EXPECT_EQ(modRecord->currentRecord(), 1);
    EXPECT_EQ(grid()->Rows(), 5);
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
    EXPECT_EQ(label(), QStringLiteral("1"));
    EXPECT_EQ(shown(0), QStringLiteral("hablar"));

    EXPECT_EQ(answering({QMessageBox::Yes}, [&] { open(4); }), QStringList{QStringLiteral("新しく活用形を追加します")});
    EXPECT_EQ(modRecord->recordCount(), 4);
    EXPECT_EQ(modRecord->currentRecord(), 4);
    ASSERT_EQ(grid()->Rows(), 6);
    EXPECT_EQ(row(4), emptyRow());
    EXPECT_EQ(row(5), newEntryRow());
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbNormal);
    for (int i = 0; i < 53; ++i)
        EXPECT_EQ(verbo(i)->text(), QString()) << i;
    EXPECT_EQ(label(), QStringLiteral("4"));
    EXPECT_EQ(scrollBar()->Max(), 4);
    EXPECT_EQ(scrollBar()->FormValue(), 4);
    // Once the box has gone the frame is active again (the window system
    // does that on a desktop, the test does it here) with the list focused.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_EQ(fileBytes(), before);
}

TEST_P(ListOpenTest, AddedUnstoredRowAsksAndAddsAnotherAfterIt)
{
    startWithThree();
    ASSERT_EQ(answering({QMessageBox::Yes}, [&] { open(4); }).size(), 1);

    EXPECT_EQ(answering({QMessageBox::Yes}, [&] { open(4); }), QStringList{QStringLiteral("新しく活用形を追加します")});
    EXPECT_EQ(modRecord->recordCount(), 5);
    EXPECT_EQ(modRecord->currentRecord(), 5);
    ASSERT_EQ(grid()->Rows(), 7);
    EXPECT_EQ(row(4), emptyRow());
    EXPECT_EQ(row(5), emptyRow());
    EXPECT_EQ(row(6), newEntryRow());
    EXPECT_EQ(label(), QStringLiteral("5"));
    EXPECT_EQ(scrollBar()->FormValue(), 5);
    EXPECT_EQ(fileBytes().size(), 3u * 1060);

    // Storing the second leaves a zero-filled gap where the first would be.
    verbo(0)->setText(QStringLiteral("oír"));
    QTest::mouseClick(cmdSelectCard(5), Qt::LeftButton);
    EXPECT_EQ(fileBytes().size(), 5u * 1060);
    EXPECT_EQ(row(5), storedRow(5, {u"oír"}));
    EXPECT_EQ(row(4), emptyRow());
}

TEST_P(ListOpenTest, PartialLastRecordCountsButIsOfferedAsNew)
{
    // 1.5 records: two rows, the second not stored.
    std::string bytes(1060 + 530, ' ');
    bytes.replace(0, 3, "ser");
    bytes.replace(1060, 4, "medio");
    writeBytes(bytes);
    start();
    ASSERT_EQ(grid()->Rows(), 4);
    EXPECT_EQ(row(2), storedRow(2, {u"medio"}));
    EXPECT_EQ(answering({QMessageBox::Yes}, [&] { open(2); }), QStringList{QStringLiteral("新しく活用形を追加します")});
    EXPECT_EQ(modRecord->currentRecord(), 3);
    EXPECT_EQ(row(4), newEntryRow());
}

TEST_P(ListOpenTest, OpeningLosesTheCardsUnstoredEdits)
{
    startWithThree();
    open(1);
    const std::string before = fileBytes();
    verbo(0)->setText(QStringLiteral("cambiado"));
    verbo(7)->setText(QStringLiteral("otro"));

    EXPECT_EQ(answering({QMessageBox::No}, [&] { open(2); }),
              QStringList{QStringLiteral("保存されていない変更があります。保存しますか？")});
    EXPECT_EQ(shown(0), QStringLiteral("comer"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(row(1), storedRow(1, {u"hablar", u"hablado", u"hablando", u"x1", u"y1"}));

    open(1);
    EXPECT_EQ(shown(0), QStringLiteral("hablar"));
    EXPECT_EQ(shown(7), QString());
}

INSTANTIATE_TEST_SUITE_P(Gestures, ListOpenTest,
    ::testing::Values(Gesture::DoubleClick, Gesture::Enter, Gesture::NumberDoubleClick, Gesture::NumberEnter),
    [](const ::testing::TestParamInfo<Gesture>& info) { return gestureName(info.param); });

TEST_F(ListTest, OtherKeysOpenNothing)
{
    startWithThree();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    EXPECT_TRUE(answering({}, [&] {
        QTest::keyClick(grid(), Qt::Key_Space);
        QTest::keyClick(grid(), Qt::Key_A);
        QTest::keyClick(grid(), Qt::Key_Up);
    }).isEmpty());
    EXPECT_EQ(modRecord->currentRecord(), 1);
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
}

TEST_F(ListTest, GridFillsTheWindowWhateverItsSize)
{
    startWithThree();
    ui::frmTable& table = frame->table();
    for (QSize size : {QSize(300, 200), QSize(520, 410), QSize(180, 120)}) {
        table.subWindow()->resize(size);
        EXPECT_EQ(grid()->geometry(), QRect(QPoint(0, 0), table.size())) << size.width();
        EXPECT_LT(table.width(), size.width());
    }
    table.subWindow()->showMaximized();
    EXPECT_EQ(grid()->geometry(), QRect(QPoint(0, 0), table.size()));
    EXPECT_GT(table.width(), 400);
}

TEST_F(ListTest, CloseControlMinimisesTheListAndKeepsItsRows)
{
    startWithThree();
    ASSERT_EQ(answering({QMessageBox::Yes}, [&] { doubleClick(4); }).size(), 1);
    const QStringList rowsBefore{row(3).join('|'), row(4).join('|'), row(5).join('|')};
    ui::frmTable& table = frame->table();
    QMdiSubWindow* window = table.subWindow();

    // The close button of the window's own title bar.
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = static_cast<int>(window->windowState());
    option.subControls = QStyle::SC_All;
    option.text = window->windowTitle();
    option.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    const QPoint close =
        window->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, window).center();
    EXPECT_TRUE(answering({}, [&] {
        QTest::mouseMove(window, close);
        QTest::mouseClick(window, Qt::LeftButton, {}, close);
    }).isEmpty());

    EXPECT_EQ(table.FormState(), ChildForm::vbMinimized);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(frame->area()->subWindowList().size(), 2);
    EXPECT_EQ((QStringList{row(3).join('|'), row(4).join('|'), row(5).join('|')}), rowsBefore);
    EXPECT_EQ(fileBytes().size(), 3u * 1060);

    // "活用形一覧" brings it back as it was.
    QTest::mouseClick(cmdSelectForm(0), Qt::LeftButton);
    EXPECT_EQ(table.FormState(), ChildForm::vbNormal);
    EXPECT_EQ(grid()->Rows(), 6);
    EXPECT_EQ(grid()->geometry(), table.rect());
}

TEST_F(ListTest, FieldsHoldingTabsKeepTheirOwnCells)
{
    writeRecords({
        {{u"a\tb", u"pp", u"\t", u"", u"fin\t"}},
        {{u"dos", u"c\td\te"}},
    });
    start();
    EXPECT_EQ(row(1), storedRow(1, {u"a\tb", u"pp", u"\t", u"", u"fin\t"}));
    EXPECT_EQ(row(2), storedRow(2, {u"dos", u"c\td\te"}));
    EXPECT_EQ(row(3), newEntryRow());
}

TEST_F(ListTest, TabPastedOnTheCardShowsInItsCellAfterARestart)
{
    startWithThree();
    doubleClick(2);
    toolkit::Clipboard::SetText(QStringLiteral("ver\tte"));
    verbo(1)->SetFocus();
    verbo(1)->selectAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(1)->hasFocus(); }));
    action("mnuEP")->trigger();
    ASSERT_EQ(verbo(1)->text(), QStringLiteral("ver\tte"));
    QTest::mouseClick(cmdSelectCard(5), Qt::LeftButton);
    const QStringList expected = storedRow(2, {u"comer", u"ver\tte", u"comiendo", u"x2", u"y2"});
    EXPECT_EQ(row(2), expected);

    restart();
    EXPECT_EQ(row(2), expected);
    EXPECT_EQ(row(3), storedRow(3, {u"vivir", u"vivido", u"viviendo", u"x3", u"y3"}));
}

// The corner heading "番号" is heard as the number column's heading, where
// Qt's own table gives it no name; the rest of the table is Qt's.
TEST_F(ListTest, ScreenReadersHearTheCornerHeading)
{
    startWithThree();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_GT(table->childCount(), 0);
    QAccessibleInterface* corner = table->child(0);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->text(QAccessible::Name), QStringLiteral("番号"));
    EXPECT_EQ(corner->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(corner->parent(), table);
    EXPECT_EQ(table->indexOfChild(corner), 0);
    EXPECT_FALSE(corner->rect().isEmpty());
    EXPECT_EQ(table->childAt(corner->rect().center().x(), corner->rect().center().y()), corner);
    // A body cell's parent is the same table, so a reader moves between them.
    QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->parent(), table);
}

TEST_F(ListTest, ScreenReadersReachEveryCellOfTheGrid)
{
    startWithThree();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid());
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 4);
    EXPECT_EQ(cells->columnCount(), 5);
    // Body cells by their place below the heading row and beside the number.
    QAccessibleInterface* cell = cells->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), grid()->TextMatrix(2, 1));
    QAccessibleInterface* last = cells->cellAt(3, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("[新規登録]"));
}
