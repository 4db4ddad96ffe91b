// The persons of each form, where the learner meets them: the card's fields
// name their tense and person in their tooltips (shown by hovering, as the
// platform shows them), a check's mark adds its own line and takes it away
// again, the fields stay where they were; 活用の解説 sets each form in the
// row of its person and names both in its tooltip. Run offscreen and again
// on xcb, where hovering and tooltips are the platform's own.
#include "support/UiFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "toolkit/Twips.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/mdiMain.h"
#include "vocabulary/Names.h"

using namespace uitest;
using namespace Qt::StringLiterals;
using Button = QMessageBox::StandardButton;
namespace field = vocabulary::field;

namespace {

// hablar with one fault the check marks: its present's tú.
const std::vector<Fields> Hablar = {
    {{u"hablar", u"hablado", u"hablando", u"話す", u"",
      u"hablo", u"hablaz", u"habla", u"hablamos", u"habláis", u"hablan"}},
};

class Persons : public UiFixture {
protected:
    // The card on hablar, the frame active (tooltips are for the active
    // window), the focus in the infinitive.
    void showCard()
    {
        writeRecords(Hablar);
        ASSERT_TRUE(start().isEmpty());
        // Room for the whole card, so that the mouse reaches every field.
        frame->resize(1000, 760);
        frame->cmdSelectForm_Click(1);
        frame->card().Show();
        frame->card().subWindow()->move(0, 0);
        activate();
        verbo(0)->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
    }
    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // Rests the mouse on the widget until the platform shows its tooltip;
    // gives the tooltip's text (UTF-8), or nothing when none showed.
    static std::string hover(QWidget* widget)
    {
        // No tooltip showing, and the mouse off the widget first, so that
        // resting on it is a move onto it.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            ADD_FAILURE() << "a tooltip stays";
        if (widget->visibleRegion().isEmpty())
            ADD_FAILURE() << widget->objectName().toStdString() << " is out of sight";
        QTest::mouseMove(widget->window(), QPoint(1, 1));
        QTest::mouseMove(widget, widget->rect().center());
        if (!QTest::qWaitFor([&] { return QToolTip::isVisible() && !QToolTip::text().isEmpty(); }, 5000))
            return {};
        return QToolTip::text().toStdString();
    }

    // The tooltip the widget shows when the platform asks for it, as after
    // the mouse rested on it: a help event at its middle.
    static std::string tipAsked(QWidget* widget)
    {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            ADD_FAILURE() << "a tooltip stays";
        const QPoint middle = widget->rect().center();
        QHelpEvent ask(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
        QApplication::sendEvent(widget, &ask);
        if (!QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000))
            return {};
        return QToolTip::text().toStdString();
    }
};

// The tooltip of each kind of field: a form of each tense by its tense and
// person as the program names both (each person once), the imperative's
// first field, its yo as the card sets it, saying that no verb has it, and
// the fields before the forms by their own names. No two fields say the same.
TEST_F(Persons, EachCardFieldsTooltipNamesItsTenseAndPerson)
{
    showCard();
    const struct {
        int field;
        const char16_t* tip;
    } cases[] = {
        {field::Infinitive, u"不定法"},
        {field::PastParticiple, u"過去分詞"},
        {field::PresentParticiple, u"現在分詞"},
        {field::Extra1, u"追加項目 1"},
        {field::Extra2, u"追加項目 2"},
        {field::Present, u"直説法現在 — yo"},
        {field::Imperfect + 1, u"直説法不完了過去 — tú"},
        {field::Future + 2, u"直説法未来 — él/ella/usted"},
        {field::PresentSubjunctive + 3, u"接続法現在 — nosotros"},
        {field::ImperfectSubjunctive + 4, u"接続法過去 ra 形 — vosotros"},
        {field::Conditional + 5, u"直説法過去未来 — ellos/ellas/ustedes"},
        {field::Preterite, u"直説法過去 — yo"},
        {field::Imperative, u"命令法 — yo（命令法にこの形はありません）"},
        {field::Imperative + 1, u"命令法 — tú"},
        {field::Imperative + 2, u"命令法 — usted"},
        {field::Imperative + 5, u"命令法 — ustedes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verbo(c.field)->toolTip().toStdString(), QString::fromUtf16(c.tip).toStdString()) << c.field;
    QSet<QString> tips;
    for (int i = 0; i < vocabulary::FieldCount; ++i)
        tips << verbo(i)->toolTip();
    EXPECT_EQ(tips.size(), vocabulary::FieldCount);
    EXPECT_FALSE(tips.contains(QString()));
}

// Hovering shows the tooltip as the platform shows it; a check's mark shows
// under the field's own line, and editing the field leaves its own line
// alone again.
TEST_F(Persons, HoveringAFieldShowsItsPersonAndAMarkBelowIt)
{
    showCard();
    EXPECT_EQ(hover(verbo(field::Present)), "直説法現在 — yo");
    EXPECT_EQ(hover(verbo(field::Infinitive)), "不定法");
    EXPECT_EQ(hover(verbo(field::Imperative + 3)), "命令法 — nosotros");

    // 活用 → 活用を点検 marks hablaz.
    ASSERT_EQ(answering({Button::Ok}, [&] { frame->mnuKC->trigger(); }).size(), 1);
    activate();
    const int tu = field::Present + 1;
    const QString mark = verbo(tu)->accessibleDescription();
    ASSERT_TRUE(mark.startsWith(u"規則では: hablas"_s)) << mark.toStdString();
    EXPECT_EQ(hover(verbo(tu)), "直説法現在 — tú\n" + mark.toStdString());
    EXPECT_EQ(hover(verbo(field::Present)), "直説法現在 — yo");

    verbo(tu)->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(tu)->hasFocus(); }));
    QTest::keyClick(verbo(tu), Qt::Key_End);
    QTest::keyClick(verbo(tu), Qt::Key_Backspace);
    ASSERT_EQ(verbo(tu)->text(), u"habla"_s);
    EXPECT_EQ(verbo(tu)->toolTip().toStdString(), "直説法現在 — tú");
    EXPECT_EQ(hover(verbo(tu)), "直説法現在 — tú");
}

// The tooltips move no field: each keeps the place and size the card gives
// it, and each caption its own.
TEST_F(Persons, TheCardsFieldsAndCaptionsStayWhereTheyWere)
{
    showCard();
    const QPoint heads[field::FirstForm] = {{1200, 960}, {4200, 960}, {7200, 960}, {4200, 1560}, {7200, 1560}};
    const QPoint blocks[vocabulary::TenseCount] = {{120, 2400},  {1800, 2400}, {3480, 2400}, {5160, 2400},
                                                   {6840, 2400}, {120, 5040},  {1800, 5040}, {3480, 5040}};
    for (int i = 0; i < vocabulary::FieldCount; ++i) {
        const QPoint at = vocabulary::isForm(i)
            ? blocks[vocabulary::tenseOf(i)] + QPoint(0, 360 * vocabulary::personOf(i))
            : heads[i];
        EXPECT_EQ(verbo(i)->geometry(), toolkit::twipsRect(at.x(), at.y(), 1455, 405)) << "verbo " << i;
    }
    const struct {
        const char* name;
        int left, top, width, height;
    } captions[] = {
        {"Label1", 120, 960, 615, 255},     {"Label2", 3000, 960, 855, 255},    {"Label3", 6000, 960, 855, 255},
        {"Label4", 3000, 1560, 855, 255},   {"Label5", 6000, 1560, 855, 375},   {"V_TITLE_0", 120, 2160, 1455, 255},
        {"V_TITLE_1", 1680, 2160, 1575, 255}, {"V_TITLE_4", 6840, 2160, 1455, 255}, {"V_TITLE_7", 3480, 4800, 1455, 255},
    };
    for (const auto& c : captions)
        EXPECT_EQ(find<toolkit::Label>(QString::fromLatin1(c.name))->geometry(),
                  toolkit::twipsRect(c.left, c.top, c.width, c.height))
            << c.name;
}

// 活用の解説: each row of forms stands beside its person, from the same
// list of persons, and each form's tooltip names its tense and person above
// the reason; the imperative's yo, which no verb has, too.
TEST_F(Persons, TheExplanationSetsEachFormBesideItsPerson)
{
    showCard();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QWidget* window = frame->findChild<QWidget*>(u"frmExplain"_s);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
    auto label = [&](const QString& name) {
        QLabel* found = window->findChild<QLabel*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    };
    auto form = [&](int index) { return label(u"lblForm_%1"_s.arg(index)); };
    auto middle = [&](QWidget* w) { return w->mapTo(window, w->rect().center()); };

    for (int tense = 0; tense < vocabulary::TenseCount; ++tense) {
        for (int person = 0; person < vocabulary::PersonCount; ++person) {
            SCOPED_TRACE(testing::Message() << "tense " << tense << " person " << person);
            QLabel* name = label(u"lblPerson_%1_%2"_s.arg(tense / 4).arg(person));
            QLabel* shown = form(vocabulary::fieldOf(tense, person));
            ASSERT_TRUE(name && shown);
            EXPECT_EQ(name->text(), q(vocabulary::PersonNames[std::size_t(person)]));
            // In the person's row, to its right.
            EXPECT_LE(std::abs(middle(name).y() - middle(shown).y()), 2);
            EXPECT_LT(name->mapTo(window, QPoint(name->width(), 0)).x(), shown->mapTo(window, QPoint(0, 0)).x());
        }
    }

    const struct {
        int field;
        const char16_t* text;
        const char16_t* tip;
    } cases[] = {
        {field::Present, u"hablo", u"直説法現在 — yo\n規則形"},
        {field::Preterite + 2, u"habló", u"直説法過去 — él/ella/usted\n規則形"},
        {field::Imperative, u"—", u"命令法 — yo\n命令法に yo の形はない"},
        {field::Imperative + 4, u"hablad", u"命令法 — vosotros\n規則形"},
    };
    for (const auto& c : cases) {
        QLabel* shown = form(c.field);
        ASSERT_NE(shown, nullptr) << c.field;
        EXPECT_EQ(QTextDocumentFragment::fromHtml(shown->text()).toPlainText(), QString::fromUtf16(c.text)) << c.field;
        EXPECT_EQ(shown->toolTip().toStdString(), QString::fromUtf16(c.tip).toStdString()) << c.field;
    }
    // As the platform shows it.
    EXPECT_EQ(tipAsked(form(field::Future + 3)), form(field::Future + 3)->toolTip().toStdString());
    EXPECT_TRUE(form(field::Future + 3)->toolTip().startsWith(u"直説法未来 — nosotros\n"_s));
}

} // namespace
