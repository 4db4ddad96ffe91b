// The card's two conjugation commands through their keys and menu: 活用を
// 自動入力 fills the empty fields from the infinitive as edits of the card,
// 活用を点検 marks the fields that differ from the rules. Expected forms come
// from the engine (its own tests hold it to the grammar and to Apertium);
// here the card is held to putting each in its own field, and to what it
// stores, reverts and tells.
#include "support/UiFixture.h"

#include <functional>
#include <set>

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "conjugation/Conjugator.h"
#include "support/CaseName.h"
#include "toolkit/ChildForm.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "verbdata/FieldCodec.h"
#include "vocabulary/Names.h"

using namespace uitest;
using namespace Qt::StringLiterals;
using Button = QMessageBox::StandardButton;
using toolkit::ChildForm;

namespace {

constexpr int FieldCount = 53;
const QKeyCombination FillKey = Qt::SHIFT | Qt::Key_F7;
const QKeyCombination CheckKey = QKeyCombination(Qt::Key_F7);
// A marked field's background.
const QColor MarkColor(0xFF, 0xC8, 0xC8);

enum CardButton { Next = 2, Revert = 4 };

// The fields the rules give: the participles and the eight tenses but the
// imperative's first person.
bool isRuleField(int i) { return i == 1 || i == 2 || (i >= 5 && i != 47); }

conjugation::Conjugation rulesFor(const QString& infinitive)
{
    return conjugation::Conjugator().conjugate(infinitive.toStdU16String());
}

QString ruleForm(const conjugation::Conjugation& rule, int i) { return QString::fromStdU16String(rule.field(i)); }

// Key presses that carry each character as their text, as a keyboard layout
// delivers them (QTest::keyClicks knows ASCII only).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A record of one verb: the rules' forms, with some fields replaced.
uitest::Fields recordOf(const QString& infinitive, const std::map<int, QString>& replaced = {})
{
    const conjugation::Conjugation rule = rulesFor(infinitive);
    uitest::Fields fields;
    for (int i = 0; i < FieldCount; ++i) {
        const auto found = replaced.find(i);
        const QString text = found != replaced.end() ? found->second : i == 0 ? infinitive : ruleForm(rule, i);
        fields.values.push_back(text.toStdU16String());
    }
    return fields;
}

class Conjugating : public UiFixture {
protected:
    // The records on file, the card shown on record 1 as 活用形表示 shows
    // it, the focus in verbo(0).
    void showCard(const std::vector<uitest::Fields>& records)
    {
        writeRecords(records);
        stored = fileBytes();
        ASSERT_TRUE(start().isEmpty());
        activate();
        frame->cmdSelectForm_Click(1);
        focusCard();
    }

    // An empty folder: the program greets, and the card stands on a new record.
    void showNewCard()
    {
        ASSERT_EQ(start({Button::Ok}).size(), 1);
        activate();
        focusCard();
    }

    void focusCard()
    {
        frame->card().Show();
        verbo(0)->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
    }

    // A closed message box may leave the frame inactive on the offscreen
    // platform, where nothing gives it back its activation; a user's desktop does.
    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // The key where the keyboard sends it, answering each box with OK;
    // gives what the boxes said.
    QStringList press(QKeyCombination key, int boxes = 1)
    {
        activate();
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = frame.get();
        return answering(QList<Button>(boxes, Button::Ok),
                         [&] { QTest::keyClick(target, key.key(), key.keyboardModifiers()); });
    }
    QStringList fill() { return press(FillKey); }
    QStringList check() { return press(CheckKey); }

    void typeInto(int i, const QString& text)
    {
        verbo(i)->SetFocus();
        QTest::keyClick(verbo(i), Qt::Key_End);
        typeText(verbo(i), text);
    }

    QStringList cardTexts() const
    {
        QStringList texts;
        for (int i = 0; i < FieldCount; ++i)
            texts << verbo(i)->text();
        return texts;
    }

    // A check's line of a field's tooltip, under the line the tooltip
    // always opens with (the field's tense and person, or its name); empty
    // where no check marks the field.
    QString markTip(int i) const
    {
        const QString tip = verbo(i)->toolTip();
        EXPECT_TRUE(tip.startsWith(q(vocabulary::fieldTitle(i)))) << "verbo " << i << ": " << tip.toStdString();
        return tip.section(u'\n', 1);
    }

    // The card's fields that carry a check's mark: its colour, and a
    // tooltip line a screen reader hears too.
    std::set<int> marked() const
    {
        std::set<int> found;
        for (int i = 0; i < FieldCount; ++i) {
            const bool coloured = verbo(i)->palette().color(QPalette::Base) == MarkColor;
            const bool tip = !markTip(i).isEmpty();
            EXPECT_EQ(coloured, tip) << "verbo " << i << ": a mark is its colour and its tooltip together";
            EXPECT_EQ(verbo(i)->accessibleDescription(), markTip(i)) << "verbo " << i;
            if (coloured)
                found.insert(i);
        }
        return found;
    }

    std::string slot(int n, int i) const
    {
        return fileBytes().substr(static_cast<std::size_t>((n - 1) * RecordBytes + i * 20), 20);
    }
    static std::string slotFor(const QString& text)
    {
        const auto slot = verbdata::FieldCodec::local().encode(text.toStdU16String());
        return std::string(slot.begin(), slot.end());
    }

    std::string stored;
};

// ---------------------------------------------------------------- fill

struct FillCase {
    const char* name;
    QString infinitive;
    QString model;                       // what the box says of the verb
    std::vector<std::pair<int, QString>> some; // forms as a correct table holds them
};

void PrintTo(const FillCase& c, std::ostream* os) { support::printName(c, os); }

class FillAnEmptyCard : public Conjugating, public ::testing::WithParamInterface<FillCase> {};

// The infinitive typed on a new card; every other field the rules give is
// filled, each with its own form, and nothing is stored yet.
TEST_P(FillAnEmptyCard, PutsEachFormOfTheRulesInItsField)
{
    const FillCase& c = GetParam();
    showNewCard();
    typeInto(0, c.infinitive);

    const QStringList boxes = fill();

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(c.model)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(u"空いている 49 項目に入力しました。"_s)) << boxes[0].toStdString();
    const conjugation::Conjugation rule = rulesFor(c.infinitive);
    for (int i = 0; i < FieldCount; ++i) {
        SCOPED_TRACE(i);
        const QString expected = i == 0 ? c.infinitive : isRuleField(i) ? ruleForm(rule, i) : QString();
        EXPECT_EQ(verbo(i)->text(), expected);
        // Each shows from the start of its text, as a record read does.
        EXPECT_EQ(verbo(i)->cursorPosition(), i == 0 ? expected.size() : 0);
    }
    for (const auto& [i, form] : c.some)
        EXPECT_EQ(verbo(i)->text(), form) << "verbo " << i;
    EXPECT_EQ(fileBytes(), std::string()) << "the fill stored something";
}

INSTANTIATE_TEST_SUITE_P(Each, FillAnEmptyCard,
    ::testing::Values(
        FillCase{"Regular", u"hablar"_s, u"活用の型: 規則動詞 (-ar)"_s,
                 {{1, u"hablado"_s}, {2, u"hablando"_s}, {5, u"hablo"_s}, {27, u"habléis"_s}, {35, u"hablaría"_s},
                  {48, u"habla"_s}, {51, u"hablad"_s}, {52, u"hablen"_s}}},
        FillCase{"StemChanging", u"pensar"_s, u"活用の型: e→ie"_s,
                 {{5, u"pienso"_s}, {8, u"pensamos"_s}, {28, u"piensen"_s}, {48, u"piensa"_s}}},
        // Not in the model table: taken as regular, and the box says so.
        FillCase{"RegularByDefault", u"tuitear"_s, u"表にない動詞のため規則動詞 (-ar)として活用しました。"_s,
                 {{1, u"tuiteado"_s}, {5, u"tuiteo"_s}, {35, u"tuitearía"_s}, {41, u"tuiteé"_s}}},
        FillCase{"Irregular", u"tener"_s, u"不規則動詞 tener"_s,
                 {{1, u"tenido"_s}, {5, u"tengo"_s}, {17, u"tendré"_s}, {41, u"tuve"_s}, {48, u"ten"_s}}},
        FillCase{"Reflexive", u"bañarse"_s, u"表にない動詞のため規則動詞 (-ar)"_s,
                 {{2, u"bañándose"_s}, {5, u"me baño"_s}, {48, u"báñate"_s}, {50, u"bañémonos"_s},
                  {51, u"bañaos"_s}}},
        FillCase{"ReflexiveStemChanging", u"acostarse"_s, u"活用の型: o→ue"_s,
                 {{5, u"me acuesto"_s}, {38, u"nos acostaríamos"_s}, {48, u"acuéstate"_s}, {52, u"acuéstense"_s}}}),
    support::caseName);

// What the user put in stays, the free fields too; a field of nothing but
// blanks counts as empty.
TEST_F(Conjugating, FillNeverOverwritesAFieldTheUserFilled)
{
    const std::map<int, QString> own = {
        {3, u"nota"_s}, {4, u"apunte"_s}, {5, u"yo pienso"_s}, {35, u"x"_s}, {48, u"piensa tú"_s}};
    uitest::Fields record;
    for (int i = 0; i < FieldCount; ++i)
        record.values.push_back(i == 0 ? u"pensar"_s.toStdU16String() : own.count(i) ? own.at(i).toStdU16String()
                                                                               : std::u16string());
    showCard({record});
    typeInto(6, u"  "_s);

    const QStringList boxes = fill();

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(u"空いている 46 項目に入力しました。"_s)) << boxes[0].toStdString();
    const conjugation::Conjugation rule = rulesFor(u"pensar"_s);
    for (int i = 1; i < FieldCount; ++i) {
        SCOPED_TRACE(i);
        if (own.count(i))
            EXPECT_EQ(verbo(i)->text(), own.at(i));
        else
            EXPECT_EQ(verbo(i)->text(), isRuleField(i) ? ruleForm(rule, i) : QString());
    }
    EXPECT_EQ(verbo(6)->text(), u"piensas"_s);

    // A second fill finds nothing left to fill, and says so.
    const QStringList again = fill();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0], u"活用の型: e→ie\n空いている項目がないため、何も入力していません。"_s);
}

// "nos desenvolveríamos" is 20 letters but 21 bytes: the field would refuse
// it as typed, so it stays empty, and the one box names it by its caption.
TEST_F(Conjugating, AFormTooLongForItsTwentyBytesStaysEmptyAndIsNamed)
{
    showNewCard();
    typeInto(0, u"desenvolverse"_s);

    const QStringList boxes = fill();

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], u"活用の型: volver 型\n空いている 47 項目に入力しました。\n"
                        u"20 バイトに収まらないため空けてある項目: 接続法過去 ra 形 4、直説法過去未来 4"_s);
    EXPECT_EQ(verbo(32)->text(), QString());
    EXPECT_EQ(verbo(38)->text(), QString());
    EXPECT_EQ(verbo(20)->text(), u"nos desenvolveremos"_s);
    EXPECT_EQ(verbo(2)->text(), u"desenvolviéndose"_s);
}

// The filled texts are the card's edits: 元に戻す takes them back, as it
// takes back typing, and ">" stores them like typed ones.
TEST_F(Conjugating, TheFillIsRevertedByRevertAndStoredByNext)
{
    showCard({uitest::Fields{{u"hablar"}}, uitest::Fields{{u"comer", u"comido"}}});
    ASSERT_EQ(fill().size(), 1);
    ASSERT_EQ(verbo(35)->text(), u"hablaría"_s);

    ASSERT_TRUE(answering({}, [&] { QTest::mouseClick(cmdSelectCard(Revert), Qt::LeftButton); }).isEmpty());
    QStringList blank(FieldCount, QString());
    blank[0] = u"hablar"_s;
    EXPECT_EQ(cardTexts(), blank);
    EXPECT_EQ(fileBytes(), stored);

    ASSERT_EQ(fill().size(), 1);
    ASSERT_TRUE(answering({}, [&] { QTest::mouseClick(cmdSelectCard(Next), Qt::LeftButton); }).isEmpty());
    EXPECT_EQ(modRecord->currentRecord(), 2);
    const conjugation::Conjugation rule = rulesFor(u"hablar"_s);
    for (int i = 0; i < FieldCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slot(1, i), slotFor(i == 0 ? u"hablar"_s : isRuleField(i) ? ruleForm(rule, i) : QString()));
    }
    EXPECT_EQ(fileBytes().substr(RecordBytes), stored.substr(RecordBytes)) << "record 2 changed";
}

// ---------------------------------------------------------------- no verb

struct NoVerbCase {
    const char* name;
    QString infinitive;
    QString said;
};

void PrintTo(const NoVerbCase& c, std::ostream* os) { support::printName(c, os); }

class NoVerb : public Conjugating, public ::testing::WithParamInterface<NoVerbCase> {};

// Neither command guesses: the box says why, and the card is as it was.
TEST_P(NoVerb, EitherCommandSaysWhyAndChangesNothing)
{
    const NoVerbCase& c = GetParam();
    uitest::Fields record{{c.infinitive.toStdU16String(), u"", u"", u"", u"", u"algo"}};
    showCard({record});
    const QStringList before = cardTexts();

    for (const QKeyCombination key : {FillKey, CheckKey}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        EXPECT_EQ(press(key), QStringList{c.said});
        EXPECT_EQ(cardTexts(), before);
        EXPECT_TRUE(marked().empty());
    }
    EXPECT_EQ(fileBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(Each, NoVerb,
    ::testing::Values(
        NoVerbCase{"NotAnInfinitive", u"casa"_s,
                   u"「casa」は -ar・-er・-ir（再帰動詞は -arse・-erse・-irse）で終わる不定法ではないため、活用できません。"_s},
        NoVerbCase{"NoInfinitive", QString(), u"不定法が入力されていません。"_s}),
    support::caseName);

// ---------------------------------------------------------------- check

// reír's table with four wrong forms, two older spellings and a field left
// empty: exactly the four are marked, each with the rules' form.
const std::map<int, QString> ReirWithFaults = {
    {1, u"reido"_s},     // reído
    {5, u"rio"_s},       // río
    {27, u"reiais"_s},   // riais, or the older riáis
    {38, u"reiriamos"_s}, // reiríamos
    {43, u"rió"_s},      // rio: the older spelling, accepted
    {33, u"rierais"_s},  // the rule's own
    {20, QString()},     // not filled: no difference
};
const std::set<int> ReirFaults = {1, 5, 27, 38};

TEST_F(Conjugating, CheckMarksExactlyTheFieldsThatDifferAndChangesNothing)
{
    showCard({recordOf(u"reír"_s, ReirWithFaults), recordOf(u"reír"_s)});
    const QStringList before = cardTexts();
    const QColor plain = verbo(0)->palette().color(QPalette::Base);

    const QStringList boxes = check();

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], u"4 か所が規則と異なります (e→i (reír))\n空欄の 1 項目は点検していません。"_s);
    EXPECT_EQ(marked(), ReirFaults);
    EXPECT_EQ(markTip(1), u"規則では: reído — 強勢符号 í：隣の母音と別の音節（分立）であることを示す"_s);
    EXPECT_EQ(markTip(5),
              u"規則では: río — 語幹母音 e→i（強勢のある音節）、強勢符号 í：隣の母音と別の音節（分立）であることを示す"_s);
    EXPECT_EQ(markTip(27),
              u"規則では: riais（riáis も可） — 語幹母音 e→i（語尾に強勢、二重母音か a が続く）、"
              u"1 音節の語なので強勢符号なし（2010 年の正書法）。従来の riáis も認められる"_s);
    EXPECT_EQ(markTip(38), u"規則では: reiríamos — 規則形"_s);
    EXPECT_EQ(verbo(43)->palette().color(QPalette::Base), plain);

    EXPECT_EQ(cardTexts(), before);
    EXPECT_EQ(fileBytes(), stored);
    // Nor is the card edited: storing it writes back the bytes it read.
    ASSERT_TRUE(answering({}, [&] { QTest::mouseClick(cmdSelectCard(Next), Qt::LeftButton); }).isEmpty());
    EXPECT_EQ(fileBytes(), stored);
}

TEST_F(Conjugating, CheckOfACorrectCardNamesTheModel)
{
    showCard({recordOf(u"mantener"_s)});
    EXPECT_EQ(check(), QStringList{u"規則と異なる形はありません (tener 型)"_s});
    EXPECT_TRUE(marked().empty());
}

TEST_F(Conjugating, CheckOfAVerbNotInTheTableSaysItWasTakenAsRegular)
{
    showCard({recordOf(u"tuitear"_s, {{35, u"tuitearia"_s}})});
    EXPECT_EQ(check(), QStringList{u"1 か所が規則と異なります (規則動詞 (-ar))\n"
                                   u"表にない動詞のため、規則動詞として点検しました。"_s});
    EXPECT_EQ(marked(), std::set<int>{35});
}

// A marked field's tooltip says why the rules' form is what it is: the
// form, " — ", and the rule's reason as the engine words it.
struct TipCase {
    const char* name;
    const char16_t* infinitive;
    int field;
    const char16_t* stored;
    const char16_t* tip;
};

void PrintTo(const TipCase& c, std::ostream* os) { support::printName(c, os); }

class CheckTips : public Conjugating, public ::testing::WithParamInterface<TipCase> {};

TEST_P(CheckTips, GiveTheRulesFormAndWhy)
{
    const TipCase& c = GetParam();
    showCard({recordOf(QString::fromUtf16(c.infinitive), {{c.field, QString::fromUtf16(c.stored)}})});
    ASSERT_EQ(check().size(), 1);
    ASSERT_EQ(marked(), std::set<int>{c.field});
    EXPECT_EQ(markTip(c.field), QString::fromUtf16(c.tip));
    EXPECT_EQ(verbo(c.field)->accessibleDescription(), QString::fromUtf16(c.tip));
}

INSTANTIATE_TEST_SUITE_P(Each, CheckTips,
    ::testing::Values(
        TipCase{"StemVowel", u"pensar", 5, u"penso", u"規則では: pienso — 語幹母音 e→ie（強勢のある音節）"},
        TipCase{"IrregularStem", u"tener", 41, u"tení",
                u"規則では: tuve — 不規則な語幹 tuv-（点過去）、強変化の語尾 -e（強勢は語幹に、強勢符号なし）"},
        TipCase{"SoundSpelling", u"buscar", 41, u"buscé",
                u"規則では: busqué — 綴り字の変化 c→qu（e の前で [k] の音を保つ）"},
        TipCase{"Regular", u"hablar", 5, u"habla", u"規則では: hablo — 規則形"}),
    support::caseName);

// ---------------------------------------------------------------- marks go

class MarksGo;

struct UnmarkCase {
    const char* name;
    std::function<void(MarksGo&)> action;
    std::set<int> left;
};

void PrintTo(const UnmarkCase& c, std::ostream* os) { support::printName(c, os); }

class MarksGo : public Conjugating, public ::testing::WithParamInterface<UnmarkCase> {
public:
    void click(int button)
    {
        ASSERT_TRUE(answering({}, [&] { QTest::mouseClick(cmdSelectCard(button), Qt::LeftButton); }).isEmpty());
    }
    void moveScrollBar(int n) { scrollBar()->SetFormValue(n); }
    void typeAtEnd(int i, const QString& text) { typeInto(i, text); }
    // Selects the field's text and types over it.
    void retype(int i, const QString& text)
    {
        verbo(i)->SetFocus();
        verbo(i)->selectAll();
        typeText(verbo(i), text);
    }
    void checkAgain() { ASSERT_EQ(check().size(), 1); }
};

// Record 2 holds the very texts of record 1, so a mark that stays on a
// field whose text did not change shows.
TEST_P(MarksGo, WithAnEditOfTheirFieldOrAnotherRecord)
{
    const UnmarkCase& c = GetParam();
    showCard({recordOf(u"reír"_s, ReirWithFaults), recordOf(u"reír"_s, ReirWithFaults)});
    ASSERT_EQ(check().size(), 1);
    ASSERT_EQ(marked(), ReirFaults);

    c.action(*this);

    EXPECT_EQ(marked(), c.left);
}

INSTANTIATE_TEST_SUITE_P(Each, MarksGo,
    ::testing::Values(
        UnmarkCase{"EditOfOneField", [](MarksGo& t) { t.typeAtEnd(5, u"x"_s); }, {1, 27, 38}},
        UnmarkCase{"Revert", [](MarksGo& t) { t.click(Revert); }, {}},
        UnmarkCase{"NextRecord", [](MarksGo& t) { t.click(Next); }, {}},
        UnmarkCase{"ScrollBar", [](MarksGo& t) { t.moveScrollBar(2); }, {}},
        // A second check starts afresh: the mended field is no longer marked.
        UnmarkCase{"CheckAfterMending",
                   [](MarksGo& t) {
                       t.retype(1, u"reído"_s);
                       t.checkAgain();
                   },
                   {5, 27, 38}}),
    support::caseName);

// ---------------------------------------------------------------- menu and keys

// 活用(&K) after the forms' menus, its items with access keys and the keys
// the README gives.
TEST_F(Conjugating, TheMenuStandsAfterTheFormsMenusWithItsKeys)
{
    showCard({recordOf(u"pensar"_s)});
    QStringList titles;
    for (QAction* menu : frame->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{u"ファイル(&F)"_s, u"編集(&E)"_s, u"挿入(&I)"_s, u"表示(&V)"_s, u"活用(&K)"_s,
                                   u"ヘルプ(&H)"_s}));
    EXPECT_EQ(action("mnuKA")->text(), u"活用を自動入力(&A)"_s);
    EXPECT_EQ(action("mnuKA")->shortcut(), QKeySequence(FillKey));
    EXPECT_EQ(action("mnuKC")->text(), u"活用を点検(&C)"_s);
    EXPECT_EQ(action("mnuKC")->shortcut(), QKeySequence(CheckKey));
}

// Neither key is one of the platform's standard bindings (which a field or
// the frame would answer first, or a user would expect otherwise); run on
// offscreen and on xcb.
TEST(ConjugationKeys, AreNoStandardBindingOfThisPlatform)
{
    for (int k = QKeySequence::UnknownKey + 1; k <= QKeySequence::Cancel; ++k)
        for (const QKeySequence& bound : QKeySequence::keyBindings(QKeySequence::StandardKey(k))) {
            EXPECT_NE(bound, QKeySequence(FillKey)) << "standard key " << k;
            EXPECT_NE(bound, QKeySequence(CheckKey)) << "standard key " << k;
        }
}

// Alt+K and the item's letter, with the focus in a field, as the other
// menus open.
TEST_F(Conjugating, TheMenuOpensWithItsAccessKeys)
{
    showCard({recordOf(u"pensar"_s, {{5, u"penso"_s}})});
    activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier);
    QMenu* popup = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return popup != nullptr;
    })) << "Alt+K opened no menu";
    const QStringList boxes = answering({Button::Ok}, [&] { QTest::keyClick(popup, Qt::Key_C); });
    EXPECT_EQ(boxes, QStringList{u"1 か所が規則と異なります (e→ie)"_s});
    EXPECT_EQ(marked(), std::set<int>{5});
}

// The commands are the card's: with the list in front, or the card put
// away, they are greyed and their keys do nothing, so nothing goes unseen
// into a card.
TEST_F(Conjugating, TheCommandsAreThereOnlyWhileTheCardIsAtHand)
{
    showCard({uitest::Fields{{u"pensar"}}});
    EXPECT_TRUE(action("mnuKA")->isEnabled());
    EXPECT_TRUE(action("mnuKC")->isEnabled());
    const QStringList before = cardTexts();

    const std::vector<std::pair<const char*, std::function<void()>>> away = {
        {"list in front", [&] { frame->table().Show(); }},
        {"card minimised", [&] { frame->card().SetFormState(ChildForm::vbMinimized); }},
    };
    for (const auto& [name, putAway] : away) {
        SCOPED_TRACE(name);
        focusCard();
        putAway();
        EXPECT_FALSE(action("mnuKA")->isEnabled());
        EXPECT_FALSE(action("mnuKC")->isEnabled());
        EXPECT_TRUE(press(FillKey, 0).isEmpty());
        EXPECT_TRUE(press(CheckKey, 0).isEmpty());
        EXPECT_EQ(cardTexts(), before);
    }
    focusCard();
    EXPECT_TRUE(action("mnuKA")->isEnabled());
}

} // namespace
