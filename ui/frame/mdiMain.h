#pragma once

#include <array>
#include <memory>

#include "toolkit/ChildForm.h"
#include "toolkit/CommandButton.h"
#include "toolkit/HScrollBar.h"
#include "toolkit/Label.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/Picture.h"
#include "editing/ModRecord.h"
#include "ChildWindows.h"
#include "FrameServices.h"
#include "ui/study/StudyWindows.h"

class QAction;
class QFileSystemWatcher;
class QMenu;
class QTimer;
class QWidget;

namespace ui {

class frmCard;
class frmTable;
class Speech;

// The program's frame: the two child windows, the button bar, the record
// indicator at the foot and the menus.
class mdiMain : public toolkit::MdiFrame, public editing::RecordIndicator, public FrameServices {
public:
    explicit mdiMain(editing::ModRecord& modRecord);
    ~mdiMain() override;

    // Start-up: opens the data file and decides which child the user sees.
    void Form_Load() override;

    // The child windows, each created and loaded by its first use.
    frmCard& card();
    frmTable& table();

    // cmdSelectForm's buttons, left to right, by their index.
    enum FormButton { ShowListButton, ShowCardButton, NewRecordButton, QuitButton, FormButtons };
    void cmdSelectForm_Click(int index);
    void hsbRecordNumber_Change();
    void hsbRecordNumber_Scroll();
    void mnuFX_Click();
    void mnuET_Click();
    void mnuEC_Click();
    void mnuEP_Click();
    // 検索: the find window, made on first use, the focus in its text box.
    void mnuEF_Click();
    void mnuIC_Click();
    void mnuVT_Click();
    void mnuVC_Click();
    void mnuVP_Click();
    void mnuVI_Click();
    // 活用練習 and 学習の記録: the study windows, made on first use, which
    // is when the study database is first opened.
    void mnuVD_Click();
    void mnuVH_Click();
    void mnuKA_Click();
    void mnuKC_Click();
    // 活用の解説: the explanation window, made on first use; it follows the
    // card's infinitive.
    void mnuKE_Click();
    // ヘルプ: 使い方 (the guide) and キー一覧, tool windows made on first
    // use, and バージョン情報 in a box.
    void mnuHU_Click();
    void mnuHK_Click();
    void mnuHA_Click();
    // 読み上げ: the card's focused field, the list's infinitive, or the
    // drill's question; 時制を読み上げ: the card's focused tense with its
    // persons. 音声の設定: the voice's settings window, made on first use.
    void mnuKS_Click();
    void mnuKT_Click();
    void mnuVS_Click();
    // The Spanish voice, made on first use and started by its first use:
    // nothing of it at start-up.
    Speech& speech();

    // Record indicator operations of record editing.
    void setLabel(const std::u16string& text) override;
    void setMaximum(int maximum) override;
    void setPosition(int position) override;

    // What the card and the list ask of the frame.
    void showRecordNumber(int n) override;
    void showCard() override;
    void raiseCard() override;
    void showList() override;
    void activateList() override;
    bool addRecordOrTell() override;
    void showListRow(int n) override;
    void openListRow(int n) override;
    bool settleCardEdits() override;

    QWidget* Picture1 = nullptr;
    std::array<toolkit::CommandButton*, FormButtons> cmdSelectForm{};
    toolkit::Picture* Picture3 = nullptr;
    QWidget* Picture2 = nullptr;
    toolkit::Label* lblRecordNumber = nullptr;
    toolkit::HScrollBar* hsbRecordNumber = nullptr;

    QMenu* mnuF = nullptr;
    QAction* mnuFX = nullptr;
    QMenu* mnuE = nullptr;
    QAction* mnuET = nullptr;
    QAction* mnuEC = nullptr;
    QAction* mnuEP = nullptr;
    QAction* mnuEF = nullptr;
    QMenu* mnuEI = nullptr;
    QAction* mnuIC = nullptr;
    QMenu* mnuV = nullptr;
    QAction* mnuVT = nullptr;
    QAction* mnuVC = nullptr;
    // 文字パレット, and the input-method setting of the Spanish fields.
    QAction* mnuVP = nullptr;
    QAction* mnuVI = nullptr;
    QAction* mnuVD = nullptr;
    QAction* mnuVH = nullptr;
    // 活用: the card's conjugation commands, there while the card is the
    // current window and not put away.
    QMenu* mnuK = nullptr;
    QAction* mnuKA = nullptr;
    QAction* mnuKC = nullptr;
    QAction* mnuKE = nullptr;
    QMenu* mnuH = nullptr;
    QAction* mnuHU = nullptr;
    QAction* mnuHK = nullptr;
    QAction* mnuHA = nullptr;
    QAction* mnuKS = nullptr;
    QAction* mnuKT = nullptr;
    QAction* mnuVS = nullptr;

protected:
    void Form_QueryUnload(bool& cancel) override;

private:
    void buildTopBar();
    void buildBottomBar();
    void buildMenus();
    void buildHelpMenu();
    void recordIndicatorMoved();
    // While the program itself sets the indicator: its change handling
    // repeats a read and asks nothing.
    bool settingIndicator_ = false;
    // While the record editing sets the indicator's position: the record
    // there is loaded by the editing, not by the change handling.
    bool positionOnly_ = false;
    bool cardAtHand() const;
    void updateConjugationItems();
    void buildSpeechItems();
    // Greyed, with the reason in their tooltips, when there is no speech.
    void updateSpeechItems();
    // What keeps the 活用 items up to date: cut before the frame is taken
    // apart, when its windows still come and go.
    QMetaObject::Connection activationUpdate_;
    QMetaObject::Connection cardStateUpdate_;

    editing::ModRecord& modRecord;
    // The windows as forms: all the frame itself does with them.
    toolkit::ChildForm& cardForm();
    toolkit::ChildForm& listForm();

    // Before the windows, which may speak until they go.
    std::unique_ptr<Speech> speech_;
    QWidget* speechSettings_ = nullptr;
    ChildWindow<frmCard> card_;
    ChildWindow<frmTable> table_;
    // The character palette, made on first use; a child of the frame's.
    QWidget* palette_ = nullptr;
    // The find window, the same way.
    QWidget* find_ = nullptr;
    // The explanation window, the same way.
    QWidget* explain_ = nullptr;
    // The guide and the key list, the same way.
    QWidget* guide_ = nullptr;
    QWidget* keys_ = nullptr;
    ChildWindow<frmDrill> drill_;
    ChildWindow<frmHistory> history_;

    // The table put in place of the open one by another program (a
    // synchroniser renames a new one over it): its folder watched, and the
    // refused store as well, and a sound new table read instead of ending.
    void watchTable();
    void tableFolderChanged();
    // True when dealt with: read again and told, or (at a store) refused,
    // told and ended.
    bool reopenReplacedTable(const verbdata::FileError* refusedStore);
    QFileSystemWatcher* tableWatch_ = nullptr;
    // Looks again while a box or a handler is under way.
    QTimer* tableRecheck_ = nullptr;
};

} // namespace ui
