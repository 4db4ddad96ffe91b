// What a screen reader is told, asked as it asks: the list's table and its
// headings, the drill's spin boxes and the tool windows by name and role,
// and the language of the Spanish text in the card's fields, the list and
// the drill, as the text attribute "language".
#include "support/UiFixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "toolkit/Grid.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/mdiMain.h"
#include "vocabulary/RecordLayout.h"

using namespace uitest;
using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

// The attributes of the text around `offset`, and that run.
struct TextRun {
    QString attributes;
    int start = -1;
    int end = -1;
};

TextRun runAt(QAccessibleInterface* iface, int offset)
{
    TextRun run;
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    EXPECT_NE(text, nullptr) << "no text to read";
    if (text)
        run.attributes = text->attributes(offset, &run.start, &run.end);
    return run;
}

bool spanish(QAccessibleInterface* iface)
{
    return runAt(iface, 0).attributes.contains(u"language:es;"_s);
}

} // namespace

class Access : public UiFixture {
protected:
    void startWithThree()
    {
        writeRecords(ThreeVerbs);
        ASSERT_TRUE(start().isEmpty());
    }
};

// The list is a table by its caption's name, and every heading has a name,
// the free fields' blank ones too.
TEST_F(Access, TheListIsANamedTableWithNamedHeadings)
{
    startWithThree();
    QAccessibleInterface* table = accessible(grid());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), u"活用一覧表"_s);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    const QString headings[] = {u"動詞（不定形）"_s, u"過去分詞"_s, u"現在分詞"_s, u"追加項目 1"_s, u"追加項目 2"_s};
    ASSERT_EQ(cells->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        QAccessibleInterface* cell = cells->cellAt(0, c);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        const QList<QAccessibleInterface*> heads = cell->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(heads.size(), 1);
        EXPECT_EQ(heads[0]->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(heads[0]->text(QAccessible::Name), headings[c]);
        // Qt makes the heading cells anew at each call, registered nowhere:
        // they are the caller's, and go only by way of Qt's own registry.
        for (QAccessibleInterface* head : heads)
            QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(head));
    }
    // The cells are still the table's, found again as its children.
    QAccessibleInterface* first = cells->cellAt(0, 0);
    const int index = table->indexOfChild(first);
    ASSERT_GE(index, 0);
    EXPECT_EQ(table->child(index), first);
    EXPECT_EQ(first->parent(), table);
    EXPECT_EQ(first->text(QAccessible::Name).trimmed(), u"amar"_s);
}

// 検索, 文字パレット and 活用の解説 are read as a dialog and windows by their
// titles, not as fillers.
TEST_F(Access, ToolWindowsAreNamedWindows)
{
    startWithThree();
    struct Case {
        QAction* action;
        const char* name;
        QAccessible::Role role;
        QString title;
    };
    const Case cases[] = {
        {frame->mnuEF, "frmFind", QAccessible::Dialog, u"検索"_s},
        {frame->mnuVP, "frmPalette", QAccessible::Window, u"文字パレット"_s},
        {frame->mnuKE, "frmExplain", QAccessible::Window, u"活用の解説"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.action->trigger();
        auto* window = frame->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(window, nullptr);
        QAccessibleInterface* iface = accessible(window);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.title);
        EXPECT_GT(iface->childCount(), 0);
    }
}

// Each of the drill's spin boxes says what number it holds.
TEST_F(Access, TheDrillsSpinBoxesHaveNames)
{
    startWithThree();
    frame->mnuVD->trigger();
    const std::pair<const char*, QString> boxes[] = {
        {"spnFirst", u"最初の番号"_s},         {"spnLast", u"最後の番号"_s},
        {"spnLastAdded", u"最後の件数"_s},     {"spnNewPerDay", u"1 日の新しい項目"_s},
        {"spnRetention", u"覚えている見込み"_s},
    };
    for (const auto& [name, spoken] : boxes) {
        SCOPED_TRACE(name);
        auto* box = find<QSpinBox>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        QAccessibleInterface* iface = accessible(box);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::SpinBox);
        EXPECT_EQ(iface->text(QAccessible::Name), spoken);
    }
}

// The Spanish words are read in Spanish: the card's fields but the two free
// ones, the list's infinitive and participles but its free fields, the
// drill's answers; and in the drill's question, its Latin letters alone.
TEST_F(Access, SpanishTextCarriesTheSpanishLanguage)
{
    startWithThree();
    frame->card().Show();
    using namespace vocabulary::field;
    for (int i : {Infinitive, PastParticiple, PresentParticiple, FirstForm, FirstForm + 47})
        EXPECT_TRUE(spanish(accessible(verbo(i)))) << "verbo " << i;
    for (int i : {Extra1, Extra2})
        EXPECT_FALSE(spanish(accessible(verbo(i)))) << "verbo " << i;
    // Typed letters keep it.
    verbo(Infinitive)->setText(u"ñandú"_s);
    const TextRun run = runAt(accessible(verbo(Infinitive)), 2);
    EXPECT_EQ(run.attributes, u"language:es;"_s);
    EXPECT_EQ(run.start, 0);
    EXPECT_EQ(run.end, 5);

    QAccessibleTableInterface* cells = accessible(grid())->tableInterface();
    ASSERT_NE(cells, nullptr);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(spanish(cells->cellAt(1, c))) << "column " << c;
    for (int c = 3; c < 5; ++c) {
        QAccessibleInterface* cell = cells->cellAt(1, c);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(!cell->textInterface() || !spanish(cell)) << "column " << c;
    }
    EXPECT_EQ(cells->cellAt(1, 0)->textInterface()->text(0, 5), u"comer"_s);

    frame->mnuVD->trigger();
    EXPECT_TRUE(spanish(accessible(find<QLineEdit>(u"txtAnswer"_s))));
    EXPECT_TRUE(spanish(accessible(find<QLineEdit>(u"txtPersons_0"_s))));
    auto* question = find<QLabel>(u"lblQuestion"_s);
    question->setText(u"¿hablar の直説法現在?"_s);
    QAccessibleInterface* spoken = accessible(question);
    const TextRun verb = runAt(spoken, 1);
    EXPECT_EQ(verb.attributes, u"language:es;"_s);
    EXPECT_EQ(verb.start, 0);
    EXPECT_EQ(verb.end, 8);
    const TextRun japanese = runAt(spoken, 9);
    EXPECT_EQ(japanese.attributes, u"language:ja;"_s);
    EXPECT_EQ(japanese.start, 8);
    EXPECT_EQ(japanese.end, 15);
}
