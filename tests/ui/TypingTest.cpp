// Spanish letters typed into the card: F2 after a letter, the character
// palette, and the input method kept out of the Spanish fields by the
// user's setting. Run offscreen and again on xcb, where keys and focus are
// the platform's own.
#include "support/UiFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodQueryEvent>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "verbdata/FieldCodec.h"
#include "verbdata/VerbRecord.h"
#include "ui/card/AccentKeys.h"
#include "ui/common/Settings.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "toolkit/ChildForm.h"
#include "toolkit/TextField.h"

using namespace uitest;
using namespace Qt::StringLiterals;
using toolkit::ChildForm;

namespace {

constexpr int FieldCount = 53;
constexpr int CloseButton = 5;

bool spanish(int i) { return i != 3 && i != 4; }

class Typing : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        forgetSettings();
    }
    void TearDown() override
    {
        UiFixture::TearDown();
        forgetSettings();
    }

    static void forgetSettings()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
        QFile::remove(settings.fileName());
    }

    void startWithThree()
    {
        writeRecords(ThreeVerbs);
        ASSERT_TRUE(start().isEmpty());
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // The card shown, verbo(i) emptied and holding the focus.
    void typeInto(int i, const QString& start = QString())
    {
        // Shown as 活用形表示 once: showing it again reads the record afresh.
        if (frame->card().FormState() != ChildForm::vbNormal) {
            frame->table().SetFormState(ChildForm::vbMinimized);
            frame->cmdSelectForm_Click(1);
        }
        // After a box the window system makes the frame active again; here the test does.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->card().Show();
        field(i)->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field(i)->hasFocus(); })) << i;
        field(i)->selectAll();
        QTest::keyClick(field(i), Qt::Key_Delete);
        if (!start.isEmpty())
            field(i)->insert(start);
    }

    // Types keys as the user does: '|' stands for F2, the rest for itself.
    static void type(const QString& keys)
    {
        for (const QChar c : keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            if (c == u'|')
                QTest::keyClick(target, Qt::Key_F2);
            else
                QTest::keyClicks(target, QString(c));
        }
    }

    // Stores the card as its 閉じる does.
    void store() { frame->card().cmdSelectCard_Click(CloseButton); }

    std::string slot(int n, int i) const
    {
        return fileBytes().substr(static_cast<std::size_t>((n - 1) * RecordBytes + i * 20), 20);
    }
    static std::string slotOf(const QString& text)
    {
        const auto bytes = verbdata::FieldCodec::local().encode(text.toStdU16String());
        return {bytes.begin(), bytes.end()};
    }

    toolkit::TextField* field(int i) const { return find<toolkit::TextField>(QStringLiteral("verbo_%1").arg(i)); }
    QAction* action(const char* name) const { return find<QAction>(QString::fromLatin1(name)); }

    // What a platform input method asks of the focus before composing.
    static bool inputMethodAllowed()
    {
        QObject* focus = QGuiApplication::focusObject();
        if (!focus)
            return false;
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(focus, &query);
        return query.value(Qt::ImEnabled).toBool();
    }

    // Each field as an input method finds it when it has the focus.
    void expectInputMethodInEach(bool offInSpanish)
    {
        frame->table().SetFormState(ChildForm::vbMinimized);
        {
            // What was typed before is let go, if it is asked about.
            guitest::BoxAnswerer discard({QMessageBox::No});
            frame->cmdSelectForm_Click(1);
        }
        // After a box the window system makes the frame active again; here the test does.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        for (int i = 0; i < FieldCount; ++i) {
            SCOPED_TRACE(i);
            field(i)->SetFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field(i)->hasFocus(); }));
            const bool off = offInSpanish && spanish(i);
            EXPECT_EQ(inputMethodAllowed(), !off);
            EXPECT_EQ(field(i)->inputMethodHints().testFlag(Qt::ImhLatinOnly), off);
        }
    }
};

// ---- F2 after a letter ---------------------------------------------------------

struct KeyCase {
    const char* name;
    QString keys; // '|' is F2
    QString text;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class AccentKey : public Typing, public ::testing::WithParamInterface<KeyCase> {};

// The letters as the card shows them and as the file stores them.
TEST_P(AccentKey, TurnsTheLetterBeforeTheCaret)
{
    const KeyCase& c = GetParam();
    startWithThree();
    typeInto(5);
    type(c.keys);
    EXPECT_EQ(field(5)->text(), c.text);
    store();
    EXPECT_EQ(slot(1, 5), slotOf(c.text));
}

INSTANTIATE_TEST_SUITE_P(Each, AccentKey,
    ::testing::Values(
        KeyCase{"Acute", u"hable|"_s, u"hablé"_s},
        KeyCase{"EveryLowerVowel", u"a|e|i|o|u|"_s, u"áéíóú"_s},
        KeyCase{"EveryCapital", u"A|E|I|O|U|N|"_s, u"ÁÉÍÓÚÑ"_s},
        KeyCase{"DiaeresisOnTheSecondPress", u"pingu||ino"_s, u"pingüino"_s},
        KeyCase{"CapitalDiaeresis", u"U||"_s, u"Ü"_s},
        KeyCase{"Tilde", u"nin|o"_s, u"niño"_s},
        KeyCase{"OpeningMarks", u"?|Que| tal? !|Hola!"_s, u"¿Qué tal? ¡Hola!"_s},
        KeyCase{"BackToThePlainLetter", u"a||"_s, u"a"_s},
        KeyCase{"UThroughBothForms", u"u|||"_s, u"u"_s},
        KeyCase{"NoSpanishForm", u"x|y"_s, u"xy"_s},
        KeyCase{"NothingBeforeTheCaret", u"|"_s, u""_s},
        KeyCase{"PlainTypingUntouched", u"aeiou?!"_s, u"aeiou?!"_s}),
    [](const auto& info) { return std::string(info.param.name); });

// Every field takes the key, the two free fields too.
TEST_F(Typing, AccentKeyInEveryField)
{
    startWithThree();
    for (int i = 0; i < FieldCount; ++i) {
        SCOPED_TRACE(i);
        typeInto(i);
        type(u"n|"_s);
        EXPECT_EQ(field(i)->text(), u"ñ"_s);
    }
    store();
    for (int i = 0; i < FieldCount; ++i)
        EXPECT_EQ(slot(1, i), slotOf(u"ñ"_s)) << i;
}

// The accented form takes two bytes in the file, the plain letter one: the
// key is refused where the field's 20 bytes would not hold it, and one undo
// gives back the plain letter.
TEST_F(Typing, AccentKeyKeepsTheInputLimitAndTheUndo)
{
    startWithThree();
    const QString nineteen(19, u'x');
    typeInto(5, nineteen);
    type(u"a|"_s);
    EXPECT_EQ(field(5)->text(), nineteen + u'a');
    EXPECT_EQ(field(5)->cursorPosition(), 20);

    const QString eighteen(18, u'x');
    typeInto(6, eighteen);
    type(u"a|"_s);
    EXPECT_EQ(field(6)->text(), eighteen + u'á');
    store();
    EXPECT_EQ(slot(1, 5), slotOf(nineteen + u'a'));
    EXPECT_EQ(slot(1, 6), slotOf(eighteen + u'á'));

    typeInto(7);
    type(u"hable|"_s);
    QTest::keyClick(field(7), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field(7)->text(), u"hable"_s);
}

// ---- The input method ----------------------------------------------------------

struct SettingCase {
    const char* name;
    QByteArray file; // the settings file before the start; empty: none
    bool offInSpanish;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class InputMethodSetting : public Typing, public ::testing::WithParamInterface<SettingCase> {};

// Whatever the file held, the menu item then keeps the user's choice.
TEST_P(InputMethodSetting, DecidesEachFieldAtTheStartAndTheMenuChangesIt)
{
    const SettingCase& c = GetParam();
    if (!c.file.isEmpty()) {
        QFile file(QSettings().fileName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
        file.write(c.file);
    }
    EXPECT_EQ(ui::Settings::spanishFieldsWithoutInputMethod(), c.offInSpanish);
    startWithThree();
    EXPECT_EQ(action("mnuVI")->isChecked(), c.offInSpanish);
    expectInputMethodInEach(c.offInSpanish);

    action("mnuVI")->trigger();
    EXPECT_EQ(ui::Settings::spanishFieldsWithoutInputMethod(), !c.offInSpanish);
}

INSTANTIATE_TEST_SUITE_P(Each, InputMethodSetting,
    ::testing::Values(
        SettingCase{"NoSettingsFile", {}, true},
        SettingCase{"On", "[typing]\nspanishFieldsWithoutInputMethod=true\n", true},
        SettingCase{"Off", "[typing]\nspanishFieldsWithoutInputMethod=false\n", false},
        SettingCase{"ValueNotOursMeansDefault", "[typing]\nspanishFieldsWithoutInputMethod=0\n", true},
        SettingCase{"DamagedFile", QByteArray("[typing\n\xff\xfe\x00=\n=false\n", 20), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The menu item applies at once, to the field being typed in as well, and
// is kept for the next start.
TEST_F(Typing, MenuItemTurnsTheSettingOffAndOnAtOnce)
{
    startWithThree();
    typeInto(0);
    QAction* item = action("mnuVI");
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(inputMethodAllowed());

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(inputMethodAllowed());
    EXPECT_FALSE(ui::Settings::spanishFieldsWithoutInputMethod());
    expectInputMethodInEach(false);

    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(ui::Settings::spanishFieldsWithoutInputMethod());
    expectInputMethodInEach(true);
}

// ---- The character palette -------------------------------------------------------

class Palette : public Typing {
protected:
    QWidget* open()
    {
        action("mnuVP")->trigger();
        QWidget* palette = find<QWidget>(u"frmPalette"_s);
        if (palette) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(palette));
        }
        // The keyboard stays with the frame, or comes back to it at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isActiveWindow(); }));
        return palette;
    }
    QToolButton* button(QWidget* palette, const QString& letter)
    {
        for (QToolButton* b : palette->findChildren<QToolButton*>())
            if (b->text() == letter)
                return b;
        ADD_FAILURE() << "no button " << letter.toStdString();
        return nullptr;
    }
    void click(QWidget* palette, const QString& letter)
    {
        QToolButton* b = button(palette, letter);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(Palette, HasTheSixteenLettersAndTakesNoFocus)
{
    startWithThree();
    QWidget* palette = open();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isWindow());
    EXPECT_TRUE(palette->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QString letters;
    for (QToolButton* b : palette->findChildren<QToolButton*>()) {
        letters += b->text();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    }
    EXPECT_EQ(letters, u"áéíóúüñ¿ÁÉÍÓÚÜÑ¡"_s);
}

// Letters go in at the caret of the field last used, the focus stays there,
// and the card keeps the forms' layout.
TEST_F(Palette, InsertsAtTheCaretOfTheFieldLastUsed)
{
    startWithThree();
    typeInto(2);
    const QRect cardPlace = frame->card().subWindow()->geometry();
    QList<QRect> fieldPlaces;
    for (int i = 0; i < FieldCount; ++i)
        fieldPlaces << field(i)->geometry();
    QWidget* palette = open();
    ASSERT_NE(palette, nullptr);

    typeInto(9);
    type(u"Que tal?"_s);
    field(9)->setCursorPosition(0);
    click(palette, u"¿"_s);
    field(9)->setCursorPosition(3);
    click(palette, u"é"_s);
    QTest::keyClick(field(9), Qt::Key_Delete);
    EXPECT_EQ(field(9)->text(), u"¿Qué tal?"_s);
    EXPECT_EQ(QApplication::focusWidget(), field(9));
    EXPECT_TRUE(frame->isActiveWindow());

    typeInto(40);
    type(u"NINO"_s);
    field(40)->setCursorPosition(3);
    QTest::keyClick(field(40), Qt::Key_Backspace);
    click(palette, u"Ñ"_s);
    EXPECT_EQ(field(40)->text(), u"NIÑO"_s);
    EXPECT_EQ(field(40)->cursorPosition(), 3);

    EXPECT_EQ(frame->card().subWindow()->geometry(), cardPlace);
    for (int i = 0; i < FieldCount; ++i)
        EXPECT_EQ(field(i)->geometry(), fieldPlaces[i]) << i;
    store();
    EXPECT_EQ(slot(1, 9), slotOf(u"¿Qué tal?"_s));
    EXPECT_EQ(slot(1, 40), slotOf(u"NIÑO"_s));
}

// What the palette inserts meets the field's limit as typing does, and a
// card put away takes nothing from it.
TEST_F(Palette, KeepsTheInputLimitAndLeavesACardPutAwayAlone)
{
    startWithThree();
    QWidget* palette = open();
    ASSERT_NE(palette, nullptr);
    typeInto(12, QString(19, u'x'));
    click(palette, u"á"_s);
    EXPECT_EQ(field(12)->text(), QString(19, u'x'));
    QTest::keyClick(field(12), Qt::Key_Backspace);
    click(palette, u"á"_s);
    EXPECT_EQ(field(12)->text(), QString(18, u'x') + u'á');

    store();
    const std::string bytes = fileBytes();
    ASSERT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
    click(palette, u"ñ"_s);
    EXPECT_EQ(field(12)->text(), QString(18, u'x') + u'á');
    frame->card().cmdSelectCard_Click(CloseButton);
    EXPECT_EQ(fileBytes(), bytes);
}

} // namespace
