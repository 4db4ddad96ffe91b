// Every function of the program reached with the keyboard alone: the menus
// through their access keys, the edit commands, the card's buttons through
// Tab and their shortcuts, the list's open through Enter.
#include "support/UiFixture.h"

#include <functional>

#include <QApplication>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QKeySequence>
#include <QTest>

#include "verbdata/FieldCodec.h"
#include "support/ModalAnswerer.h"
#include "verbdata/VerbRecord.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "toolkit/Application.h"
#include "toolkit/Clipboard.h"
#include "toolkit/Grid.h"
#include "toolkit/Label.h"
#include "toolkit/TextField.h"
#include "support/CaseName.h"

using namespace uitest;
using namespace Qt::StringLiterals;
using toolkit::ChildForm;

namespace {


// A key with its modifiers, as the user presses it.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class Keyboard : public UiFixture {
protected:
    void startWithThree()
    {
        writeRecords(ThreeVerbs);
        stored = fileBytes();
        ASSERT_TRUE(start().isEmpty());
        activate();
    }

    // Focus only moves as for a user in the active window; a closed message
    // box may leave the frame inactive on the offscreen platform.
    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // The key goes where the keyboard sends it: to the focused widget.
    void press(Key k)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        QTest::keyClick(target, k.key, k.modifiers);
    }

    // Alt + the menu's access key opens it; the item's access key runs it.
    void menu(Qt::Key menuKey, Qt::Key itemKey)
    {
        press({menuKey, Qt::AltModifier});
        QMenu* popup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return popup != nullptr;
        })) << "Alt+" << QKeySequence(menuKey).toString().toStdString() << " opened no menu";
        QTest::keyClick(popup, itemKey);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }))
            << "the menu stayed open";
    }

    // The card shown as 活用形表示 shows it, the focus in verbo(i).
    void cardFocusedOn(int i)
    {
        frame->table().SetFormState(ChildForm::vbMinimized);
        frame->cmdSelectForm_Click(1);
        frame->card().Show();
        verbo(i)->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(i)->hasFocus(); }));
    }

    void listFocused()
    {
        frame->table().Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid()->hasFocus(); }));
    }

    QString focused() const
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    QString active() const
    {
        ChildForm* form = frame->ActiveForm();
        return form ? form->objectName() : QString();
    }
    std::string slot(int n, int i) const
    {
        return fileBytes().substr(static_cast<std::size_t>((n - 1) * RecordBytes + i * 20), 20);
    }

    std::string stored;
};

std::string asciiSlot(std::string text)
{
    text.resize(20, ' ');
    return text;
}


} // namespace

// ---- The four form commands through the menus' access keys ------------------

struct MenuCase {
    const char* name;
    Qt::Key menuKey;
    Qt::Key itemKey;
    bool ended;
    int listState;
    const char* storedField0; // record 1's field 0 in the file
    int recordCount;
    const char* cardField0; // what the card then shows in verbo(0)
    // Whether it asks first about the edit (answered いいえ, the old discarding).
    bool asksAboutEdits = false;
};

void PrintTo(const MenuCase& c, std::ostream* os) { support::printName(c, os); }

class MenuAccessKeys : public Keyboard, public ::testing::WithParamInterface<MenuCase> {};

// Each case starts in the card with an edit not yet stored and the list
// minimised, so storing, discarding and switching all show.
TEST_P(MenuAccessKeys, RunTheFormCommands)
{
    const MenuCase& c = GetParam();
    startWithThree();
    cardFocusedOn(0);
    verbo(0)->setText(u"editado"_s);

    const QStringList boxes = answering(c.asksAboutEdits ? QList{QMessageBox::No} : QList<QMessageBox::StandardButton>{},
                                        [&] { menu(c.menuKey, c.itemKey); });
    EXPECT_EQ(boxes.size(), c.asksAboutEdits ? 1 : 0);

    EXPECT_EQ(toolkit::hasEnded(), c.ended);
    if (!c.ended) {
        EXPECT_EQ(frame->table().FormState(), c.listState);
        EXPECT_EQ(frame->card().FormState(), ChildForm::vbNormal);
    }
    EXPECT_EQ(slot(1, 0), asciiSlot(c.storedField0));
    EXPECT_EQ(modRecord->recordCount(), c.recordCount);
    EXPECT_EQ(verbo(0)->text().trimmed(), QString::fromLatin1(c.cardField0));
}

constexpr int Normal = ChildForm::vbNormal;
constexpr int Minimized = ChildForm::vbMinimized;

INSTANTIATE_TEST_SUITE_P(Each, MenuAccessKeys,
    ::testing::Values(
        // 表示(&V) 活用形一覧(&T): the list back, the card left as it was.
        MenuCase{"ViewList", Qt::Key_V, Qt::Key_T, false, Normal, "amar", 3, "editado"},
        // 表示(&V) 活用形表示(&C): the card read afresh from the file.
        MenuCase{"ViewCard", Qt::Key_V, Qt::Key_C, false, Minimized, "amar", 3, "amar", true},
        // 挿入(&I) 活用形登録(&C): the edit stored, a blank record 4.
        MenuCase{"InsertRecord", Qt::Key_I, Qt::Key_C, false, Minimized, "editado", 4, ""},
        // ファイル(&F) 終了(&X): the edit stored, the program ended.
        MenuCase{"FileExit", Qt::Key_F, Qt::Key_X, true, Minimized, "editado", 3, "editado"}), support::caseName);

// ---- The edit commands through the Edit menu's access keys -------------------

struct EditCase {
    const char* name;
    Qt::Key itemKey;
    QString clipboardAfter;
    QString fieldAfter;
};

void PrintTo(const EditCase& c, std::ostream* os) { support::printName(c, os); }

class EditAccessKeys : public Keyboard, public ::testing::WithParamInterface<EditCase> {};

// The menu takes the focus while it is open; the command still acts on the
// field that had it, and the selection survives the trip.
TEST_P(EditAccessKeys, ActOnTheFocusedFieldsSelection)
{
    const EditCase& c = GetParam();
    startWithThree();
    cardFocusedOn(0);
    // Shift+Right twice from the second character selects "ma" of "amar".
    press({Qt::Key_Home});
    press({Qt::Key_Right});
    press({Qt::Key_Right, Qt::ShiftModifier});
    press({Qt::Key_Right, Qt::ShiftModifier});
    ASSERT_EQ(verbo(0)->SelText(), u"ma"_s);
    toolkit::Clipboard::SetText(u"XY"_s);

    menu(Qt::Key_E, c.itemKey);

    EXPECT_EQ(toolkit::Clipboard::GetText(), c.clipboardAfter);
    EXPECT_EQ(verbo(0)->text().trimmed(), c.fieldAfter);
    EXPECT_EQ(focused(), u"verbo_0"_s);
    EXPECT_EQ(fileBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(Each, EditAccessKeys,
    ::testing::Values(EditCase{"Cut", Qt::Key_T, u"ma"_s, u"ar"_s}, EditCase{"Copy", Qt::Key_C, u"ma"_s, u"amar"_s},
        EditCase{"Paste", Qt::Key_P, u"XY"_s, u"aXYr"_s}), support::caseName);

// ---- The card's buttons -------------------------------------------------------

TEST_F(Keyboard, TabFromTheLastFieldReachesNextAndSpacePressesIt)
{
    startWithThree();
    cardFocusedOn(52);
    verbo(7)->setText(u"tecleado"_s);
    press({Qt::Key_Tab});
    ASSERT_EQ(focused(), u"cmdSelectCard_2"_s);
    press({Qt::Key_Space});
    EXPECT_EQ(slot(1, 7), asciiSlot("tecleado"));
    EXPECT_EQ(modRecord->currentRecord(), 2);
    EXPECT_EQ(label(), u"2"_s);
    EXPECT_EQ(focused(), u"verbo_0"_s);
}

struct CardKeyCase {
    const char* name;
    Key key;
    int recordAfter;
    bool storesTheEdit;
    bool cardShownAfter;
    const char* field7After; // what verbo(7) shows afterwards
};

void PrintTo(const CardKeyCase& c, std::ostream* os) { support::printName(c, os); }

class CardShortcuts : public Keyboard, public ::testing::WithParamInterface<CardKeyCase> {};

// The buttons that are no tab stops answer to shortcuts instead, from any of
// the card's fields; each does what a click on its button does.
TEST_P(CardShortcuts, DoWhatTheirButtonsDo)
{
    const CardKeyCase& c = GetParam();
    startWithThree();
    frame->hsbRecordNumber->SetFormValue(2);
    cardFocusedOn(7);
    verbo(7)->setText(u"tecleado"_s);

    press(c.key);

    EXPECT_EQ(slot(2, 7), c.storesTheEdit ? asciiSlot("tecleado") : std::string(20, ' '));
    EXPECT_EQ(modRecord->currentRecord(), c.recordAfter);
    EXPECT_EQ(label(), QString::number(c.recordAfter));
    EXPECT_EQ(frame->hsbRecordNumber->FormValue(), c.recordAfter);
    EXPECT_EQ(frame->card().FormState(), c.cardShownAfter ? ChildForm::vbNormal : ChildForm::vbMinimized);
    EXPECT_EQ(verbo(7)->text().trimmed(), QString::fromLatin1(c.field7After));
    EXPECT_EQ(frame->table().FormState(), c.cardShownAfter ? ChildForm::vbMinimized : ChildForm::vbNormal);
    // The finishing steps put the focus in verbo(0); a card put away leaves
    // it to the list.
    EXPECT_EQ(focused(), c.cardShownAfter ? u"verbo_0"_s : u"grdTable"_s);
}

INSTANTIATE_TEST_SUITE_P(Each, CardShortcuts,
    ::testing::Values(CardKeyCase{"First_AltHome", {Qt::Key_Home, Qt::AltModifier}, 1, true, true, ""},
        CardKeyCase{"Previous_AltPageUp", {Qt::Key_PageUp, Qt::AltModifier}, 1, true, true, ""},
        CardKeyCase{"Next_AltPageDown", {Qt::Key_PageDown, Qt::AltModifier}, 3, true, true, ""},
        CardKeyCase{"Last_AltEnd", {Qt::Key_End, Qt::AltModifier}, 3, true, true, ""},
        CardKeyCase{"Revert_CtrlR", {Qt::Key_R, Qt::ControlModifier}, 2, false, true, ""},
        CardKeyCase{"Close_CtrlF4", {Qt::Key_F4, Qt::ControlModifier}, 2, true, false, "tecleado"}), support::caseName);

// Every way of putting the card away: its button, its close control, Ctrl+F4
// on every platform, and the platform's own close keys (Ctrl+W on X11).
// Keys typed next go to the list, never unseen into the card, so the next
// store writes nothing of them.
struct PutAwayCase {
    const char* name;
    std::function<void(Keyboard&)> putAway;
};

void PrintTo(const PutAwayCase& c, std::ostream* os) { support::printName(c, os); }

class PuttingTheCardAway : public Keyboard, public ::testing::WithParamInterface<PutAwayCase> {
public:
    void pressKey(const QKeySequence& key) { press({key[0].key(), key[0].keyboardModifiers()}); }
    void clickClose() { QTest::mouseClick(find<QWidget>(u"cmdSelectCard_5"_s), Qt::LeftButton); }
    void closeControl() { frame->card().subWindow()->close(); }
};

TEST_P(PuttingTheCardAway, StoresItAndLeavesTheFocusToTheList)
{
    startWithThree();
    frame->hsbRecordNumber->SetFormValue(2);
    cardFocusedOn(7);
    verbo(7)->setText(u"tecleado"_s);

    GetParam().putAway(*this);
    if (IsSkipped())
        return;

    EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
    EXPECT_EQ(frame->table().FormState(), ChildForm::vbNormal);
    EXPECT_EQ(slot(2, 7), asciiSlot("tecleado"));
    EXPECT_EQ(active(), u"frmTable"_s);
    EXPECT_EQ(focused(), u"grdTable"_s);
    const std::string afterClose = fileBytes();
    QTest::keyClicks(QApplication::focusWidget(), "zz");
    for (int i = 0; i < 53; ++i)
        EXPECT_FALSE(verbo(i)->text().contains(u"zz"_s)) << i;
    frame->cmdSelectForm_Click(2);
    EXPECT_EQ(fileBytes().substr(0, 3 * RecordBytes), afterClose);
}

std::vector<PutAwayCase> putAwayCases()
{
    std::vector<PutAwayCase> cases = {
        {"CloseButton", [](Keyboard& k) { static_cast<PuttingTheCardAway&>(k).clickClose(); }},
        {"CloseControl", [](Keyboard& k) { static_cast<PuttingTheCardAway&>(k).closeControl(); }},
        {"CtrlF4", [](Keyboard& k) { static_cast<PuttingTheCardAway&>(k).pressKey(QKeySequence(Qt::CTRL | Qt::Key_F4)); }},
    };
    // The platform's own close key besides Ctrl+F4: Ctrl+W on X11 and on
    // Windows alike.
    cases.push_back({"PlatformCloseKey", [](Keyboard& k) {
                         const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
                         for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
                             if (key != ctrlF4)
                                 return static_cast<PuttingTheCardAway&>(k).pressKey(key);
                         GTEST_SKIP() << "the platform has no close key but Ctrl+F4";
                     }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Each, PuttingTheCardAway, ::testing::ValuesIn(putAwayCases()), support::caseName);

// The card's keys belong to the card: with the list focused they do nothing
// (Ctrl+F4 there is the list's own close request).
TEST_F(Keyboard, CardShortcutsDoNothingInTheList)
{
    startWithThree();
    listFocused();
    for (const Key k : {Key{Qt::Key_Home, Qt::AltModifier}, Key{Qt::Key_PageUp, Qt::AltModifier},
             Key{Qt::Key_PageDown, Qt::AltModifier}, Key{Qt::Key_End, Qt::AltModifier},
             Key{Qt::Key_R, Qt::ControlModifier}}) {
        press(k);
        EXPECT_EQ(modRecord->currentRecord(), 1) << QKeySequence(k.key | k.modifiers).toString().toStdString();
        EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
        EXPECT_EQ(focused(), u"grdTable"_s);
    }
    EXPECT_EQ(fileBytes(), stored);
}

// "<" on record 1 and ">" past the last record ask their questions by key too.
TEST_F(Keyboard, CardShortcutsAskTheButtonsQuestions)
{
    startWithThree();
    cardFocusedOn(0);
    EXPECT_EQ(answering({QMessageBox::Ok}, [&] { press({Qt::Key_PageUp, Qt::AltModifier}); }),
        QStringList{u"先頭のデータです"_s});
    EXPECT_EQ(modRecord->currentRecord(), 1);

    frame->hsbRecordNumber->SetFormValue(3);
    activate();
    verbo(0)->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(0)->hasFocus(); }));
    EXPECT_EQ(answering({QMessageBox::Yes}, [&] { press({Qt::Key_PageDown, Qt::AltModifier}); }),
        QStringList{u"新しく活用表を追加します"_s});
    EXPECT_EQ(modRecord->recordCount(), 4);
    EXPECT_EQ(modRecord->currentRecord(), 4);
}

// ---- Input methods ----------------------------------------------------------------

// What an input method commits into a field is held to what the file can
// hold, as typing is: an emoji is refused, accented and Japanese text taken.
TEST_F(Keyboard, InputMethodCommitsKeepWhatTheFileHolds)
{
    startWithThree();
    cardFocusedOn(3);
    const struct {
        QString commit;
        QString after;
    } commits[] = {{u"話す"_s, u"話す"_s}, {u"😀"_s, u"話す"_s}, {u"ñ😀é"_s, u"話すñé"_s}, {u"한"_s, u"話すñé"_s}};
    for (const auto& c : commits) {
        SCOPED_TRACE(c.commit.toStdString());
        QInputMethodEvent preedit(c.commit, {});
        QApplication::sendEvent(QApplication::focusWidget(), &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(c.commit);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        EXPECT_EQ(verbo(3)->text(), c.after);
        EXPECT_EQ(focused(), u"verbo_3"_s);
    }
    press({Qt::Key_PageDown, Qt::AltModifier});
    const std::u16string stored = verbdata::FieldCodec::local().decode(slot(1, 3).data());
    EXPECT_EQ(verbdata::withoutFilling(stored), u"話すñé");
}

// ---- A session without the mouse ---------------------------------------------

// From the list to a record, into the card, through it and back, and out.
TEST_F(Keyboard, ASessionWithoutTheMouse)
{
    startWithThree();
    listFocused();
    grid()->setRow(1);
    grid()->setCol(1);

    // Down and Enter open record 2; the focus stays in the list.
    press({Qt::Key_Down});
    press({Qt::Key_Return});
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbNormal);
    EXPECT_EQ(modRecord->currentRecord(), 2);
    EXPECT_EQ(verbo(0)->text().trimmed(), u"comer"_s);
    EXPECT_EQ(focused(), u"grdTable"_s);

    // Ctrl+Tab, the frame's own key for the next child window, enters the
    // card, which hands the focus to its first field.
    press({Qt::Key_Tab, Qt::ControlModifier});
    ASSERT_EQ(active(), u"frmCard"_s);
    EXPECT_EQ(focused(), u"verbo_0"_s);

    press({Qt::Key_Home});
    QTest::keyClicks(verbo(0), "x");
    press({Qt::Key_PageDown, Qt::AltModifier});
    EXPECT_EQ(modRecord->currentRecord(), 3);
    EXPECT_EQ(slot(2, 0), asciiSlot("xcomer"));

    // Closing the card puts it away and shows the list, which has the focus.
    press({Qt::Key_F4, Qt::ControlModifier});
    EXPECT_EQ(frame->card().FormState(), ChildForm::vbMinimized);
    EXPECT_EQ(frame->table().FormState(), ChildForm::vbNormal);
    EXPECT_EQ(active(), u"frmTable"_s);
    EXPECT_EQ(focused(), u"grdTable"_s);
    EXPECT_EQ(grid()->TextMatrix(2, 1).trimmed(), u"xcomer"_s);

    menu(Qt::Key_F, Qt::Key_X);
    EXPECT_TRUE(toolkit::hasEnded());
}

// ---- The first start ------------------------------------------------------------

// As the program starts: the start-up (and its greeting) before the frame is
// shown. The keys then go to the new card's first field, and 終了 stores
// what was typed there.
TEST_F(Keyboard, AFirstStartTypesIntoTheNewCard)
{
    modRecord = std::make_unique<editing::ModRecord>();
    frame = std::make_unique<ui::mdiMain>(*modRecord);
    EXPECT_EQ(answering({QMessageBox::Ok}, [&] { frame->Load(); }),
              QStringList{u"データがありません。新しく活用表を作ります"_s});
    frame->show();
    activate();

    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == u"verbo_0"_s; })) << focused().toStdString();
    EXPECT_EQ(active(), u"frmCard"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"hablar"_s);
    press({Qt::Key_Tab, Qt::NoModifier});
    QTest::keyClicks(QApplication::focusWidget(), u"hablado"_s);
    EXPECT_EQ(verbo(1)->text(), u"hablado"_s);

    QTest::mouseClick(cmdSelectForm(3), Qt::LeftButton);
    EXPECT_TRUE(toolkit::hasEnded());
    EXPECT_EQ(slot(1, 0), asciiSlot("hablar"));
    EXPECT_EQ(slot(1, 1), asciiSlot("hablado"));
}
