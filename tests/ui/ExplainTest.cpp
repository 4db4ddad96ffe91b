// 活用 → 活用の解説: opened from the menu and by its key, the card's verb's
// forms with the irregular letters marked, following the card to another
// record and to a new infinitive, a text that is no verb, Esc, and a
// screenshot. Run offscreen and again on xcb, where keys and focus are the
// platform's own.
#include "support/UiFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "conjugation/Conjugator.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/mdiMain.h"
#include "vocabulary/Names.h"
#include "vocabulary/TenseNotes.h"

using namespace uitest;
using namespace Qt::StringLiterals;

namespace {

constexpr int Present1 = vocabulary::field::Present;         // tengo
constexpr int Future2 = vocabulary::field::Future + 1;       // soler: none
constexpr int Preterite1 = vocabulary::field::Preterite;     // tuve

const std::vector<Fields> Verbs = {
    {{u"tener", u"tenido", u"teniendo"}},
    {{u"hablar", u"hablado", u"hablando"}},
    {{u"soler"}},
    {{u"haber"}},
    {{u"mesa"}},
};

// The letters of a label's rich text that are underlined, and those that
// are not; the underlined ones also in a colour of their own.
struct Marks {
    QString underlined;
    QString plain;
    bool coloured = true;
};

Marks marksOf(const QLabel& label)
{
    QTextDocument document;
    document.setHtml(label.text());
    Marks marks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().fontUnderline()) {
                marks.underlined += fragment.text();
                marks.coloured = marks.coloured && fragment.charFormat().foreground().style() != Qt::NoBrush;
            } else {
                marks.plain += fragment.text();
            }
        }
    return marks;
}

class Explain : public UiFixture {
protected:
    void startWithVerbs()
    {
        writeRecords(Verbs);
        ASSERT_TRUE(start().isEmpty());
        // The card shows record 1, as 活用形表示 shows it.
        frame->cmdSelectForm_Click(1);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    void openByKey()
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(target, Qt::Key_F8);
        seeWindow();
    }
    void seeWindow()
    {
        window = frame->findChild<QWidget*>(u"frmExplain"_s);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
    }
    QLabel* label(const QString& name) const { return window->findChild<QLabel*>(name); }
    QLabel* form(int index) const { return label(u"lblForm_%1"_s.arg(index)); }
    QString shownVerb() const { return label(u"lblVerb"_s)->text(); }

    QWidget* window = nullptr;
};

// The item stands in 活用 with its access key and F8, which no platform's
// standard binding takes and no other item uses.
TEST_F(Explain, TheItemHasItsAccessKeyAndAKeyOfItsOwn)
{
    startWithVerbs();
    QAction* item = action("mnuKE");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"活用の解説(&E)"_s);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_TRUE(find<QMenu>(u"mnuK"_s)->actions().contains(item));
    for (QAction* other : frame->findChildren<QAction*>()) {
        if (other != item) {
            EXPECT_NE(other->shortcut(), item->shortcut()) << other->objectName().toStdString();
        }
    }
    for (int k = QKeySequence::UnknownKey + 1; k <= QKeySequence::Cancel; ++k) {
        for (const QKeySequence& bound : QKeySequence::keyBindings(QKeySequence::StandardKey(k)))
            EXPECT_NE(bound, item->shortcut()) << "standard key " << k;
    }
}

// The menu opened by its access keys (Alt+K, E), and F8 from the card's
// field, show the same window; Esc puts it away and gives the keyboard back.
TEST_F(Explain, OpensFromTheMenuAndItsKeyAndEscClosesIt)
{
    startWithVerbs();
    frame->card().verbo[0]->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->card().verbo[0]->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
    QMenu* popup = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return popup != nullptr;
    })) << "Alt+K opened no menu";
    QTest::keyClick(popup, Qt::Key_E);
    seeWindow();
    EXPECT_EQ(shownVerb(), u"tener"_s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    frame->card().verbo[0]->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->card().verbo[0]->hasFocus(); }));
    QWidget* first = window;
    openByKey();
    EXPECT_EQ(window, first);
}

// tener: the model, tengo's g, tuve's uve and ten's n (before the e
// left out) marked by colour and
// underline, tenido plain, each form's reason and each tense's note as
// tooltips.
TEST_F(Explain, ShowsTheCardsVerbWithItsIrregularLettersMarked)
{
    startWithVerbs();
    openByKey();
    const conjugation::Conjugator conjugator;
    const conjugation::Explanation tener = conjugator.explain(u"tener");
    EXPECT_EQ(shownVerb(), u"tener"_s);
    EXPECT_TRUE(label(u"lblModel"_s)->text().contains(q(tener.model)));
    EXPECT_TRUE(q(tener.model).contains(u"tener"_s));

    struct Case {
        int index;
        QString underlined;
        QString plain;
    };
    for (const Case& c : {Case{Present1, u"g"_s, u"teno"_s}, Case{Preterite1, u"uve"_s, u"t"_s},
                          Case{vocabulary::field::Imperative + 1, u"n"_s, u"te"_s},
                          Case{vocabulary::field::PastParticiple, u""_s, u"tenido"_s}}) {
        const Marks marks = marksOf(*form(c.index));
        EXPECT_EQ(marks.underlined, c.underlined) << c.index;
        EXPECT_EQ(marks.plain, c.plain) << c.index;
        EXPECT_TRUE(marks.coloured) << c.index;
        EXPECT_EQ(form(c.index)->toolTip(), q(vocabulary::fieldTitle(c.index)) + u'\n' +
                                                q(conjugation::reasonOf(tener.fields[std::size_t(c.index)])))
            << c.index;
    }
    EXPECT_FALSE(form(Present1)->toolTip().isEmpty());
    for (int tense = 0; tense < vocabulary::TenseCount; ++tense)
        EXPECT_EQ(label(u"lblTense_%1"_s.arg(tense))->toolTip(), q(vocabulary::tenseNote(tense))) << tense;

    // Seen as the learner sees it (copied to docs/ by hand).
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(window->grab().save(QStringLiteral(SCREENSHOT_DIR "/explain.png")));
}

// The window follows the card: to the next record, to one chosen by the
// scroll bar, and to an infinitive typed and left; what is typed in
// between is not shown.
TEST_F(Explain, FollowsTheCardToAnotherRecordAndANewInfinitive)
{
    startWithVerbs();
    openByKey();
    ASSERT_EQ(shownVerb(), u"tener"_s);
    frame->card().cmdSelectCard_Click(ui::frmCard::NextButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == u"hablar"_s; })) << shownVerb().toStdString();
    EXPECT_TRUE(marksOf(*form(Present1)).underlined.isEmpty());

    toolkit::TextField* infinitive = frame->card().verbo[0];
    infinitive->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return infinitive->hasFocus(); }));
    infinitive->selectAll();
    QTest::keyClicks(infinitive, u"venir"_s);
    EXPECT_EQ(shownVerb(), u"hablar"_s);
    QTest::keyClick(infinitive, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == u"venir"_s; })) << shownVerb().toStdString();
    EXPECT_EQ(marksOf(*form(Present1)).underlined, u"g"_s);

    // Stored by the step, then the next record shown.
    frame->card().cmdSelectCard_Click(ui::frmCard::NextButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == u"soler"_s; })) << shownVerb().toStdString();
    frame->card().cmdSelectCard_Click(ui::frmCard::FirstButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == u"tener"_s; })) << shownVerb().toStdString();
}

// The notes that apply: soler's missing future, haber's impersonal hay.
TEST_F(Explain, NotesTheMissingFormsAndTheImpersonalForm)
{
    startWithVerbs();
    openByKey();
    frame->card().cmdSelectCard_Click(ui::frmCard::LastButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == u"mesa"_s; }));
    struct Case {
        QString verb;
        QString note;
        int index;
        QString shown;
    };
    for (const Case& c : {Case{u"haber"_s, u"hay"_s, vocabulary::field::Present + 2, u"ha"_s},
                          Case{u"soler"_s, u"直説法未来: 形がありません"_s, Future2, u"—"_s}}) {
        frame->card().cmdSelectCard_Click(ui::frmCard::PreviousButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == c.verb; })) << c.verb.toStdString();
        EXPECT_TRUE(label(u"lblNotes"_s)->text().contains(c.note)) << label(u"lblNotes"_s)->text().toStdString();
        EXPECT_EQ(marksOf(*form(c.index)).plain + marksOf(*form(c.index)).underlined, c.shown) << c.verb.toStdString();
    }
}

// A text that is no verb is said to be none, in Japanese, with no forms.
TEST_F(Explain, SaysSoOfATextThatIsNoVerb)
{
    startWithVerbs();
    openByKey();
    frame->card().cmdSelectCard_Click(ui::frmCard::LastButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownVerb() == u"mesa"_s; }));
    EXPECT_EQ(label(u"lblModel"_s)->text(), q(conjugation::Conjugator().conjugate(u"mesa").summary()));
    EXPECT_TRUE(label(u"lblModel"_s)->text().contains(u"活用できません"_s));
    EXPECT_TRUE(form(Present1)->text().isEmpty());
    EXPECT_TRUE(label(u"lblNotes"_s)->text().isEmpty());
}

} // namespace
