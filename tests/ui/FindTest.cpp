// The find window (編集 → 検索…): accents and exact match, going round the
// table both ways, records on the card and not stored, opening a hit on the
// card, and its keys. Run offscreen and again on xcb, where keys and focus
// are the platform's own.
#include "support/UiFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <ostream>

#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "toolkit/Grid.h"
#include "toolkit/TextField.h"
#include "vocabulary/Names.h"

using namespace uitest;

const QString EditsQuestion = QStringLiteral("保存されていない変更があります。保存しますか？");

namespace {

// 直説法過去 1 is field 41; the fields of record 2 hold "esta" five times
// without accents told apart, three times with them.
Fields tener()
{
    Fields f{{u"tener", u"tenido", u"teniendo", u"", u"", u"tengo"}};
    f.values.resize(42);
    f.values[41] = u"tuve";
    return f;
}

const std::vector<Fields> Verbs = {
    {{u"hablar", u"hablado", u"hablando"}},
    {{u"estar", u"estado", u"estando", u"", u"", u"estoy", u"estás", u"está"}},
    tener(),
};

class Find : public UiFixture {
protected:
    void startWithVerbs()
    {
        writeRecords(Verbs);
        ASSERT_TRUE(start().isEmpty());
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    // 編集 → 検索… as the user opens it.
    void openFind()
    {
        QTest::keyClick(frame.get(), Qt::Key_F, Qt::ControlModifier);
        window = frame->findChild<QWidget*>(QStringLiteral("frmFind"));
        ASSERT_NE(window, nullptr);
        text = find<QLineEdit>(QStringLiteral("txtFind"));
        ASSERT_NE(text, nullptr);
        // GoogleTest's own checks: Qt's QTRY_ macros only return from the
        // function when they fail, and the test would pass.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text; }));
    }
    void type(const QString& query, bool ignoreAccents = true, bool exact = false)
    {
        find<QCheckBox>(QStringLiteral("chkIgnoreAccents"))->setChecked(ignoreAccents);
        find<QCheckBox>(QStringLiteral("chkExact"))->setChecked(exact);
        text->setFocus();
        text->clear();
        // Letter by letter, each a search; QTest types ASCII only.
        for (const QChar c : query) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(text, QString(c));
            else
                text->insert(QString(c));
        }
    }
    QString status() const { return find<QLabel>(QStringLiteral("lblStatus"))->text(); }

    QWidget* window = nullptr;
    QLineEdit* text = nullptr;
};

struct QueryCase {
    const char16_t* query;
    bool ignoreAccents;
    bool exact;
    const char16_t* status; // of the first hit from record 1
    int row;                // where the list goes; 1 when nothing is found
};

void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << q(c.query).toStdString() << (c.ignoreAccents ? " accents ignored" : " accents told") << (c.exact ? " exact" : "");
}

class FindQuery : public Find, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(FindQuery, FindsAsTypedFromTheCurrentRecord)
{
    const QueryCase& c = GetParam();
    startWithVerbs();
    openFind();
    type(q(c.query), c.ignoreAccents, c.exact);
    EXPECT_EQ(status(), q(c.status));
    EXPECT_EQ(grid()->Row(), c.row);
    // Nothing on the card changes by finding.
    EXPECT_EQ(modRecord->currentRecord(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Options, FindQuery,
    ::testing::Values(QueryCase{u"esta", true, false, u"5 件中 1 件目: 不定法", 2},
                      QueryCase{u"esta", false, false, u"3 件中 1 件目: 不定法", 2},
                      QueryCase{u"está", false, false, u"2 件中 1 件目: 直説法現在 2", 2},
                      QueryCase{u"esta", true, true, u"1 件中 1 件目: 直説法現在 3", 2},
                      QueryCase{u"ESTÁ", false, true, u"1 件中 1 件目: 直説法現在 3", 2},
                      QueryCase{u"esta", false, true, u"見つかりません", 1},
                      QueryCase{u"tuve", true, false, u"1 件中 1 件目: 直説法過去 1", 3},
                      QueryCase{u"nada", true, false, u"見つかりません", 1}));

// The status line is wide enough for the longest it says, whatever field
// the hit is in, so that the window does not jump from hit to hit.
TEST_F(Find, TheStatusHasRoomForEveryFieldsName)
{
    startWithVerbs();
    openFind();
    const QLabel* label = find<QLabel>(QStringLiteral("lblStatus"));
    for (int i = 0; i < vocabulary::FieldCount; ++i) {
        const QString longest = QStringLiteral("32767 件中 32767 件目: ") + q(vocabulary::fieldName(i));
        EXPECT_GE(label->minimumWidth(), label->fontMetrics().horizontalAdvance(longest)) << longest.toStdString();
    }
}

TEST_F(Find, GoesRoundBothWaysWithItsKeys)
{
    startWithVerbs();
    openFind();
    type(QStringLiteral("ndo"));
    struct Step {
        Qt::KeyboardModifiers modifiers;
        const char16_t* status;
        int row;
    };
    const Step steps[] = {
        {Qt::NoModifier, u"3 件中 2 件目: 現在分詞", 2},    {Qt::NoModifier, u"3 件中 3 件目: 現在分詞", 3},
        {Qt::NoModifier, u"3 件中 1 件目: 現在分詞", 1},    {Qt::ShiftModifier, u"3 件中 3 件目: 現在分詞", 3},
        {Qt::ShiftModifier, u"3 件中 2 件目: 現在分詞", 2},
    };
    EXPECT_EQ(status(), QStringLiteral("3 件中 1 件目: 現在分詞"));
    for (const Step& s : steps) {
        QTest::keyClick(text, Qt::Key_F3, s.modifiers);
        EXPECT_EQ(status(), q(s.status));
        EXPECT_EQ(grid()->Row(), s.row);
    }
    // The buttons do the same.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdPrevious")), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("3 件中 1 件目: 現在分詞"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("cmdNext")), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("3 件中 2 件目: 現在分詞"));
}

TEST_F(Find, StartsFromTheCurrentRecordAndGoesRoundPastTheEnd)
{
    startWithVerbs();
    scrollBar()->SetFormValue(3);
    ASSERT_EQ(modRecord->currentRecord(), 3);
    openFind();
    type(QStringLiteral("habl"));
    EXPECT_EQ(status(), QStringLiteral("3 件中 1 件目: 不定法"));
    EXPECT_EQ(grid()->Row(), 1);
    type(QStringLiteral("ten"));
    EXPECT_EQ(status(), QStringLiteral("4 件中 1 件目: 不定法"));
    EXPECT_EQ(grid()->Row(), 3);
}

TEST_F(Find, CtrlFPutsTheFocusInTheTextBox)
{
    startWithVerbs();
    openFind();
    EXPECT_EQ(action("mnuEF")->text(), QStringLiteral("検索…(&F)"));
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("chkIgnoreAccents"))->isChecked());
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("chkExact"))->isChecked());
}

TEST_F(Find, EscPutsTheWindowAwayAndTheKeysGoBackToTheList)
{
    startWithVerbs();
    openFind();
    type(QStringLiteral("tuve"));
    const std::string before = fileBytes();
    QTest::keyClick(text, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid(); }));
    // The hit stays the list's current row; nothing is opened or stored.
    EXPECT_EQ(grid()->Row(), 3);
    EXPECT_EQ(modRecord->currentRecord(), 1);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Find, EnterOpensAStoredHitOnTheCardWithoutAsking)
{
    startWithVerbs();
    openFind();
    type(QStringLiteral("tuve"));
    const std::string before = fileBytes();
    EXPECT_TRUE(answering({}, [&] { QTest::keyClick(text, Qt::Key_Return); }).isEmpty());
    EXPECT_EQ(modRecord->currentRecord(), 3);
    EXPECT_EQ(verbo(0)->text(), QStringLiteral("tener"));
    EXPECT_EQ(verbo(41)->text(), QStringLiteral("tuve"));
    EXPECT_EQ(label(), QStringLiteral("3"));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Find, FindsTheCardsUnstoredEditsAsShown)
{
    startWithVerbs();
    ASSERT_EQ(modRecord->currentRecord(), 1);
    verbo(0)->setText(QStringLiteral("charlar"));
    const std::string before = fileBytes();
    openFind();
    type(QStringLiteral("habl"));
    EXPECT_EQ(status(), QStringLiteral("2 件中 1 件目: 過去分詞"));
    type(QStringLiteral("charlar"));
    EXPECT_EQ(status(), QStringLiteral("1 件中 1 件目: 不定法"));
    EXPECT_EQ(grid()->Row(), 1);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Find, FindsAnAddedRecordAsTheCardHoldsItAndAsksToOpenIt)
{
    startWithVerbs();
    ASSERT_TRUE(frame->addRecordOrTell());
    ASSERT_EQ(modRecord->currentRecord(), 4);
    verbo(0)->setText(QStringLiteral("poner"));
    verbo(41)->setText(QStringLiteral("puse"));
    const std::string before = fileBytes();
    openFind();
    type(QStringLiteral("puse"));
    EXPECT_EQ(status(), QStringLiteral("1 件中 1 件目: 直説法過去 1"));
    EXPECT_EQ(grid()->Row(), 4);

    auto* open = find<QPushButton>(QStringLiteral("cmdOpen"));
    // The card's edits are let go (いいえ) before the question of a new record.
    const QStringList asked = {EditsQuestion, QStringLiteral("新しく活用形を追加します")};
    EXPECT_EQ(answering({QMessageBox::No, QMessageBox::No}, [&] { QTest::mouseClick(open, Qt::LeftButton); }), asked);
    EXPECT_EQ(modRecord->recordCount(), 4);
    EXPECT_EQ(verbo(0)->text(), QStringLiteral("poner"));
    EXPECT_EQ(answering({QMessageBox::No, QMessageBox::Yes}, [&] { QTest::mouseClick(open, Qt::LeftButton); }),
              asked);
    EXPECT_EQ(modRecord->recordCount(), 5);
    EXPECT_EQ(modRecord->currentRecord(), 5);
    EXPECT_EQ(fileBytes(), before);
}

} // namespace
