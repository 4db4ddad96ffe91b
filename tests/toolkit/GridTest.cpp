// The list's grid: rows from tab-separated text, headings, current cell, events.
#include "toolkit/Grid.h"
#include "toolkit/GridModel.h"
#include "toolkit/Twips.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using toolkit::Grid;

namespace {

// Six columns, the heading row and the new-entry row, as the list starts.
struct ListGrid {
    ListGrid()
    {
        grid.setRow(1);
        grid.setCol(1);
        grid.setText(QStringLiteral(u"[新規登録]"));
    }
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells.append(grid.TextMatrix(r, c));
        return cells;
    }
    Grid grid{6};
};

} // namespace

struct SplitCase {
    QString text;
    QStringList cells;
};

class GridAddItem : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GridAddItem, SplitsAtTabsIntoTheColumns)
{
    ListGrid g;
    g.grid.AddItem(GetParam().text, 1);
    EXPECT_EQ(g.row(1), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Table, GridAddItem,
    ::testing::Values(
        SplitCase{QStringLiteral(" 1\thablar\thablado\thablando\t\t"),
            {QStringLiteral(" 1"), QStringLiteral("hablar"), QStringLiteral("hablado"), QStringLiteral("hablando"), {}, {}}},
        SplitCase{QStringLiteral(" 2\tser"), {QStringLiteral(" 2"), QStringLiteral("ser"), {}, {}, {}, {}}},
        SplitCase{QStringLiteral("a\tb\tc\td\te\tf\tg"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                QStringLiteral("f")}},
        SplitCase{QString(), {{}, {}, {}, {}, {}, {}}}));

TEST(Grid, InsertsBeforeTheNewEntryRow)
{
    ListGrid g;
    g.grid.AddItem(QStringLiteral(" 1\tir"), 1);
    g.grid.AddItem(QStringLiteral(" 2\tver"), 2);

    ASSERT_EQ(g.grid.Rows(), 4);
    EXPECT_EQ(g.grid.TextMatrix(1, 1), QStringLiteral("ir"));
    EXPECT_EQ(g.grid.TextMatrix(2, 1), QStringLiteral("ver"));
    EXPECT_EQ(g.grid.TextMatrix(3, 1), QStringLiteral(u"[新規登録]"));
    EXPECT_EQ(g.grid.model()->rowCount(), 3);
}

TEST(Grid, HoldsAFullFileOfRowsAddedOneByOne)
{
    ListGrid g;
    for (int i = 1; i <= 32767; ++i)
        g.grid.AddItem(QString::number(i) + QStringLiteral("\tv"), i);
    ASSERT_EQ(g.grid.Rows(), 32769);
    EXPECT_EQ(g.grid.TextMatrix(32767, 0), QStringLiteral("32767"));
    EXPECT_EQ(g.grid.TextMatrix(32768, 1), QStringLiteral(u"[新規登録]"));

    g.grid.AddItems({{QStringLiteral("a")}, {QStringLiteral("b")}}, 2);
    EXPECT_EQ(g.grid.TextMatrix(3, 0), QStringLiteral("b"));
    EXPECT_EQ(g.grid.TextMatrix(4, 0), QStringLiteral("2"));
}

TEST(Grid, HeadingsAreHeaderSections)
{
    ListGrid g;
    g.grid.AddItem(QStringLiteral(" 1\tir"), 1);
    const QString headings[] = {QStringLiteral(u"番号"), QStringLiteral(u"動詞（不定形）"), QStringLiteral(u"過去分詞")};
    g.grid.setRow(0);
    for (int c = 0; c < 3; ++c) {
        g.grid.setCol(c);
        g.grid.setText(headings[c]);
    }

    const QAbstractItemModel* model = g.grid.model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), headings[1]);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), headings[2]);
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QStringLiteral(" 1"));
    EXPECT_EQ(g.grid.TextMatrix(0, 0), headings[0]);
    // Headings are not body cells: the body starts at grid row 1, column 1.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("ir"));
    EXPECT_EQ(model->columnCount(), 5);
}

TEST(Grid, CurrentCellAddressesText)
{
    ListGrid g;
    g.grid.AddItem(QStringLiteral(" 1"), 1);
    g.grid.AddItem(QStringLiteral(" 2"), 2);

    g.grid.setRow(2);
    g.grid.setCol(3);
    g.grid.setText(QStringLiteral("vivido"));

    EXPECT_EQ(g.grid.Row(), 2);
    EXPECT_EQ(g.grid.Col(), 3);
    EXPECT_EQ(g.grid.Text(), QStringLiteral("vivido"));
    EXPECT_EQ(g.grid.TextMatrix(2, 3), QStringLiteral("vivido"));
    EXPECT_EQ(g.grid.currentIndex(), g.grid.model()->index(1, 2));

    // An insertion above keeps the row number, not the cell that moved down.
    g.grid.AddItem(QStringLiteral(" 0"), 1);
    EXPECT_EQ(g.grid.Row(), 2);
    EXPECT_EQ(g.grid.currentIndex(), g.grid.model()->index(1, 2));
}

TEST(Grid, ColWidthRoundTripsInTwips)
{
    Grid grid(6);
    for (int twips : {1500, 1005, 2400, 1000}) {
        for (int col : {0, 1, 5}) {
            grid.setColWidth(col, twips);
            EXPECT_EQ(grid.ColWidth(col), toolkit::pixelsToTwips(toolkit::twipsToPixels(twips))) << col << " " << twips;
        }
    }
}

struct KeyCase {
    Qt::Key key;
    int keyAscii;
};

class GridKeyPress : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GridKeyPress, GivesTheCharacterCode)
{
    ListGrid g;
    QSignalSpy presses(&g.grid, &Grid::KeyPress);
    QTest::keyClick(&g.grid, GetParam().key);
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.at(0).at(0).toInt(), GetParam().keyAscii);
}

INSTANTIATE_TEST_SUITE_P(Table, GridKeyPress,
    ::testing::Values(KeyCase{Qt::Key_Return, 13}, KeyCase{Qt::Key_Enter, 13}, KeyCase{Qt::Key_A, 'a'},
        KeyCase{Qt::Key_Space, ' '}));

TEST(Grid, DoubleClickMovesTheCurrentCellFirst)
{
    ListGrid g;
    for (int i = 1; i <= 5; ++i)
        g.grid.AddItem(QString::number(i), i);
    g.grid.resize(400, 300);
    g.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.setRow(1);

    int rowAtDblClick = -1;
    int colAtDblClick = -1;
    QObject::connect(&g.grid, &Grid::DblClick, [&] {
        rowAtDblClick = g.grid.Row();
        colAtDblClick = g.grid.Col();
    });
    const QPoint at = g.grid.visualRect(g.grid.model()->index(3, 1)).center();
    // A real double-click: the first click's press and release, then the double-click.
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g.grid.viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(rowAtDblClick, 4);
    EXPECT_EQ(colAtDblClick, 2);
}

// The list fills its rows in one batch built ahead, as the grid keeps them.
TEST(Grid, BatchOfRowsGoesInInOrderBeforeTheNewEntryRow)
{
    ListGrid g;
    toolkit::GridRows rows(6);
    rows.append({u" 1", u"hablar", u"hablado"});
    rows.append({}); // every cell empty
    rows.append({u" 3", u"a", u"b", u"c", u"d", u"e", u"past the last column"});
    g.grid.AddItems(std::move(rows), 1);

    ASSERT_EQ(g.grid.Rows(), 5);
    EXPECT_EQ(g.row(1), (QStringList{QStringLiteral(" 1"), QStringLiteral("hablar"), QStringLiteral("hablado"), {}, {}, {}}));
    EXPECT_EQ(g.row(2), (QStringList{{}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(g.row(3), (QStringList{QStringLiteral(" 3"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(g.grid.TextMatrix(4, 1), QStringLiteral(u"[新規登録]"));
    EXPECT_EQ(g.grid.model()->rowCount(), 4);
    EXPECT_EQ(g.grid.model()->headerData(2, Qt::Vertical).toString(), QStringLiteral(" 3"));
}

struct SameTextCase {
    int row;
    int col;
    const char* signal; // the one signal a new text gives
};

class GridSameText : public ::testing::TestWithParam<SameTextCase> {};

// A row update stores every cell, most of them unchanged: those must not make
// the view repaint nor the headings measure again.
TEST_P(GridSameText, SignalsNothingAndANewTextSignalsOnce)
{
    ListGrid g;
    g.grid.AddItem(QStringLiteral(" 1\tvivir\tvivido"), 1);
    g.grid.AddItem(QStringLiteral(" 2\tver\tvisto"), 2);
    const auto [row, col, signal] = GetParam();
    toolkit::GridModel* model = g.grid.gridModel();
    g.grid.setTextMatrix(row, col, QStringLiteral("vivo"));

    QSignalSpy data(model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy corner(model, &toolkit::GridModel::cornerChanged);
    g.grid.setTextMatrix(row, col, QStringLiteral("vivo"));
    g.grid.setRow(row);
    g.grid.setCol(col);
    g.grid.setText(QStringLiteral("vivo"));
    model->setCell(row, col, QStringLiteral("vivo"));
    EXPECT_EQ(data.count() + headers.count() + corner.count(), 0);

    g.grid.setTextMatrix(row, col, QStringLiteral("vive"));
    const std::string which = signal;
    EXPECT_EQ(data.count(), which == "data" ? 1 : 0);
    EXPECT_EQ(headers.count(), which == "heading" ? 1 : 0);
    EXPECT_EQ(corner.count(), which == "corner" ? 1 : 0);
    EXPECT_EQ(g.grid.TextMatrix(row, col), QStringLiteral("vive"));
}

INSTANTIATE_TEST_SUITE_P(Table, GridSameText,
    ::testing::Values(SameTextCase{2, 3, "data"}, SameTextCase{0, 2, "heading"}, SameTextCase{2, 0, "heading"},
        SameTextCase{0, 0, "corner"}));

// Row and Col move the view's current cell by the next turn of the event
// loop, and before any event the grid gets, so a key acts from there.
TEST(Grid, CurrentCellFollowsRowAndColWithoutText)
{
    ListGrid g;
    for (int i = 1; i <= 5; ++i)
        g.grid.AddItem(QString::number(i), i);
    const QAbstractItemModel* model = g.grid.model();

    g.grid.setRow(4);
    g.grid.setCol(3);
    g.grid.setTextMatrix(1, 1, QStringLiteral("elsewhere"));
    EXPECT_EQ(g.grid.Row(), 4);
    EXPECT_EQ(g.grid.Col(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.grid.currentIndex() == model->index(3, 2); }));

    g.grid.setRow(2);
    g.grid.setCol(1);
    QTest::keyClick(&g.grid, Qt::Key_Down);
    EXPECT_EQ(g.grid.currentIndex(), model->index(2, 0));
    EXPECT_EQ(g.grid.Row(), 3);
    EXPECT_EQ(g.grid.Col(), 1);
}

namespace {

// Thirty rows of five columns far wider than the view, shown.
struct WideGrid : ListGrid {
    WideGrid()
    {
        for (int i = 1; i <= 30; ++i)
            grid.AddItem(QStringLiteral(" %1\ta\tb\tc\td\te").arg(i), i);
        for (int k = 1; k < 6; ++k)
            grid.setColWidth(k, 2250);
        grid.resize(300, 200);
    }
    int left() const { return grid.horizontalScrollBar()->value(); }
    int top() const { return grid.verticalScrollBar()->value(); }
    // The body row of grid row r is within the viewport.
    bool rowInView(int r) const
    {
        const int y = grid.rowViewportPosition(r - 1);
        return y >= 0 && y + grid.rowHeight(r - 1) <= grid.viewport()->height();
    }
};

} // namespace

// A store sets its row's cells and leaves the current cell in column 5: the
// view follows the row up or down but keeps its columns, so the infinitive
// stays in view; hidden meanwhile, the view does the same when shown.
TEST(Grid, CurrentCellMovedByTheProgramKeepsTheColumnsInView)
{
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown" : "hidden, then shown");
        WideGrid g;
        if (shownFirst) {
            g.grid.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
        }
        ASSERT_EQ(g.left(), 0);
        g.grid.setRow(25);
        g.grid.setCol(5);
        g.grid.setTextMatrix(25, 5, QStringLiteral("stored"));
        g.grid.setText(QStringLiteral("stored"));
        if (!shownFirst) {
            g.grid.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return g.grid.currentIndex() == g.grid.model()->index(24, 4); }));
        EXPECT_EQ(g.left(), 0);
        EXPECT_GT(g.top(), 0);
        EXPECT_TRUE(g.rowInView(25));
    }
}

// The user's own moves still bring the column they go to into view.
TEST(Grid, ArrowKeysBringTheirColumnIntoView)
{
    WideGrid g;
    g.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(&g.grid, Qt::Key_Right);
    EXPECT_EQ(g.grid.Col(), 5);
    EXPECT_GT(g.left(), 0);
    EXPECT_TRUE(g.grid.viewport()->rect().intersects(g.grid.visualRect(g.grid.currentIndex())));
}

// The number cell (the row's heading) answers as the row's other cells: a
// press makes its row current in the column that was current, a double-click
// then opens it, and Enter opens the row it made current.
TEST(Grid, NumberCellPressAndDoubleClickActOnItsRow)
{
    WideGrid g;
    g.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.setRow(1);
    g.grid.setCol(2);
    QHeaderView* numbers = g.grid.verticalHeader();
    const QPoint row3(numbers->width() / 2, numbers->sectionViewportPosition(2) + numbers->sectionSize(2) / 2);

    int opened = 0;
    int rowAtDblClick = -1;
    QObject::connect(&g.grid, &Grid::DblClick, [&] {
        ++opened;
        rowAtDblClick = g.grid.Row();
    });
    QList<int> keys;
    QObject::connect(&g.grid, &Grid::KeyPress, [&](int key) { keys << key * 100 + g.grid.Row(); });

    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, row3);
    EXPECT_EQ(g.grid.Row(), 3);
    EXPECT_EQ(g.grid.Col(), 2);
    EXPECT_EQ(g.grid.currentIndex(), g.grid.model()->index(2, 1));
    EXPECT_EQ(opened, 0);
    QTest::keyClick(&g.grid, Qt::Key_Return);
    EXPECT_EQ(keys, QList<int>{13 * 100 + 3});

    const QPoint row5(row3.x(), numbers->sectionViewportPosition(4) + numbers->sectionSize(4) / 2);
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, row5);
    QTest::mouseDClick(numbers->viewport(), Qt::LeftButton, {}, row5);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rowAtDblClick, 5);
}

// U+0000 left in a zero-filled field shows as a blank, in cells and
// headings, and is read out as one; the cell keeps what it was given.
TEST(Grid, ZeroFillingShowsAsBlanks)
{
    ListGrid g;
    g.grid.AddItem(QString(), 1);
    const QString zeros = QStringLiteral("a") + QString(3, QChar(0)) + QStringLiteral("b");
    g.grid.setTextMatrix(1, 0, zeros);
    g.grid.setTextMatrix(1, 3, zeros);
    EXPECT_EQ(g.grid.TextMatrix(1, 3), zeros);
    const QAbstractItemModel* model = g.grid.model();
    for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)}) {
        EXPECT_EQ(model->data(model->index(0, 2), role).toString(), QStringLiteral("a   b")) << role;
        EXPECT_EQ(model->headerData(0, Qt::Vertical, role).toString(), QStringLiteral("a   b")) << role;
    }
}
