#include "mdiMain.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMdiArea>
#include <QScopedValueRollback>

#include "toolkit/Application.h"
#include "ui/card/AccentKeys.h"
#include "ui/common/Settings.h"
#include "ui/tools/ToolWindows.h"
#include "toolkit/ChildForm.h"
#include "toolkit/Clipboard.h"
#include "toolkit/Colors.h"
#include "ui/exchange/ExchangeCommands.h"
#include "AppSetup.h"
#include "ui/exchange/frmMerge.h"
#include "FileFailure.h"
#include "frmChoose.h"
#include "toolkit/Fonts.h"
#include "Icons.h"
#include "toolkit/MessageBox.h"
#include "vocabulary/Names.h"
#include "toolkit/TextField.h"
#include "toolkit/Twips.h"
#include "ui/card/CardCommands.h"
#include "ui/common/Texts.h"
#include "ui/help/HelpWindows.h"
#include "services/OpenTable.h"
#include "ui/speech/Speech.h"
#include "ui/speech/frmSpeech.h"
#include "ui/study/frmDrill.h"
#include "frmCard.h"
#include "frmTable.h"

namespace ui {

using namespace toolkit;

namespace {

// The platform's keys for a standard command, or `fallback` where it
// binds none.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty())
        keys << fallback;
    return keys;
}

} // namespace

mdiMain::mdiMain(editing::ModRecord& record)
    : modRecord(record)
{
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QStringLiteral("Tavorin　Ver." TAVORIN_VERSION));
    setWindowIcon(programIcon());
    setTwipsGeometry(795, 1545, 8085, 6840);
    setBackColor(Yellow);
    buildTopBar();
    buildBottomBar();
    buildMenus();
    modRecord.attachIndicator(this);
}

mdiMain::~mdiMain()
{
    if (tableWatch_)
        setReplacedTableHandler(nullptr);
    disconnect(activationUpdate_);
    disconnect(cardStateUpdate_);
}

void mdiMain::buildTopBar()
{
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(twipsToPixels(495));
    toolkit::setBackColor(Picture1, Yellow);

    struct ButtonPlace {
        const char16_t* caption;
        int left;
        int width;
    };
    static const ButtonPlace places[FormButtons] = {
        {u"活用形一覧", 0, 1335},
        {u"活用形表示", 1320, 1455},
        {u"活用形登録", 2760, 1455},
        {u"終了", 4200, 1335},
    };
    for (int i = 0; i < FormButtons; ++i) {
        auto* button = new CommandButton(Picture1);
        button->setObjectName(QStringLiteral("cmdSelectForm_%1").arg(i));
        button->setText(QString::fromUtf16(places[i].caption));
        button->setGeometry(twipsRect(places[i].left, 0, places[i].width, 420));
        button->setFont(formFont(MsPGothic, 9.75));
        toolkit::setBackColor(button, SystemWindowBackground);
        connect(button, &QPushButton::clicked, this, [this, i] { cmdSelectForm_Click(i); });
        cmdSelectForm[static_cast<std::size_t>(i)] = button;
    }

    Picture3 = new Picture(Picture1);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setGeometry(twipsRect(6600, 0, 615, 495));
    Picture3->setIcon(spainFlagIcon(), QSize(32, 32));
    toolkit::setBackColor(Picture3, Yellow);

    addDockedBar(Qt::TopEdge, 495, Picture1);
}

void mdiMain::buildBottomBar()
{
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFixedHeight(twipsToPixels(345));
    toolkit::setBackColor(Picture2, SystemWindowBackground);

    lblRecordNumber = new Label(Picture2);
    lblRecordNumber->setObjectName(QStringLiteral("lblRecordNumber"));
    lblRecordNumber->setGeometry(twipsRect(0, 0, 732, 315));
    lblRecordNumber->setAlign(Label::Align::Center);
    toolkit::setBackColor(lblRecordNumber, SystemWindowBackground);

    hsbRecordNumber = new HScrollBar(Picture2);
    hsbRecordNumber->setObjectName(QStringLiteral("hsbRecordNumber"));
    hsbRecordNumber->setGeometry(twipsRect(720, 0, 7368, 315));
    hsbRecordNumber->setMin(1);
    hsbRecordNumber->SetFormValue(1);
    connect(hsbRecordNumber, &HScrollBar::Change, this, [this] { hsbRecordNumber_Change(); });
    connect(hsbRecordNumber, &HScrollBar::Scroll, this, [this] { hsbRecordNumber_Scroll(); });

    addDockedBar(Qt::BottomEdge, 345, Picture2);
}

void mdiMain::buildMenus()
{
    auto item = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto menu = [this](const char* name, const QString& text) {
        QMenu* m = menuBar()->addMenu(text);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    mnuF = menu("mnuF", QStringLiteral("ファイル(&F)"));
    // The table out to a spreadsheet or Anki and in from a CSV.
    item(mnuF, "mnuFCsv", QStringLiteral("CSV に書き出す…(&C)"),
         [this] { runHandler([this] { ExchangeCommands(*this, modRecord).exportCsv(); }); });
    item(mnuF, "mnuFAnki", QStringLiteral("Anki 用に書き出す…(&A)"),
         [this] { runHandler([this] { ExchangeCommands(*this, modRecord).exportAnki(); }); });
    item(mnuF, "mnuFImport", QStringLiteral("CSV から読み込む…(&I)"),
         [this] { runHandler([this] { ExchangeCommands(*this, modRecord).importCsv(); }); });
    // Another version of the table merged in: a synchroniser's conflict copy, or a table chosen.
    item(mnuF, "mnuFMerge", QStringLiteral("活用表を統合…(&M)"), [this] { runHandler([this] { frmMerge::run(*this, modRecord); }); });
    mnuF->addSeparator();
    // The list when it is the window at hand, the card's record otherwise.
    auto listAtHand = [this] { return table_.form && table_.form->isActiveChild(); };
    QAction* print = item(mnuF, "mnuFPrint", QStringLiteral("印刷…(&P)"),
         [this, listAtHand] { runHandler([&] { ExchangeCommands(*this, modRecord).print(listAtHand()); }); });
    print->setShortcuts(standardKeys(QKeySequence::Print, QKeySequence(Qt::CTRL | Qt::Key_P)));
    item(mnuF, "mnuFPdf", QStringLiteral("PDF に書き出す…(&D)"),
         [this, listAtHand] { runHandler([&] { ExchangeCommands(*this, modRecord).exportPdf(listAtHand()); }); });
    mnuF->addSeparator();
    mnuFX = item(mnuF, "mnuFX", QStringLiteral("終了(&X)"), [this] { mnuFX_Click(); });
    // The desktop's own quit key ends as 終了 does.
    mnuFX->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    mnuE = menu("mnuE", QStringLiteral("編集(&E)"));
    mnuET = item(mnuE, "mnuET", QStringLiteral("切り取り(&T)"), [this] { mnuET_Click(); });
    mnuET->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEC = item(mnuE, "mnuEC", QStringLiteral("コピー(&C)"), [this] { mnuEC_Click(); });
    mnuEC->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEP = item(mnuE, "mnuEP", QStringLiteral("貼り付け(&P)"), [this] { mnuEP_Click(); });
    mnuEP->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuE->addSeparator();
    mnuEF = item(mnuE, "mnuEF", QStringLiteral("検索…(&F)"), [this] { mnuEF_Click(); });
    mnuEF->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    mnuEI = menu("mnuEI", QStringLiteral("挿入(&I)"));
    mnuIC = item(mnuEI, "mnuIC", QStringLiteral("活用形登録(&C)"), [this] { mnuIC_Click(); });

    mnuV = menu("mnuV", QStringLiteral("表示(&V)"));
    mnuVT = item(mnuV, "mnuVT", QStringLiteral("活用形一覧(&T)"), [this] { mnuVT_Click(); });
    mnuVC = item(mnuV, "mnuVC", QStringLiteral("活用形表示(&C)"), [this] { mnuVC_Click(); });
    mnuVD = item(mnuV, "mnuVD", QStringLiteral("活用練習(&D)"), [this] { mnuVD_Click(); });
    mnuVH = item(mnuV, "mnuVH", QStringLiteral("学習の記録(&H)"), [this] { mnuVH_Click(); });
    mnuV->addSeparator();
    mnuVP = item(mnuV, "mnuVP", QStringLiteral("文字パレット(&P)"), [this] { mnuVP_Click(); });
    mnuVI = item(mnuV, "mnuVI", QStringLiteral("スペイン語の欄では入力メソッドを使わない(&I)"),
                 [this] { mnuVI_Click(); });
    mnuVI->setCheckable(true);
    mnuVI->setChecked(Settings::spanishFieldsWithoutInputMethod());

    // Keys no platform's standard bindings take, nor a field's own editing:
    // F7 checks, as it checks spelling elsewhere; Shift+F7 fills; F8, beside
    // them, explains.
    mnuK = menu("mnuK", QStringLiteral("活用(&K)"));
    mnuKA = item(mnuK, "mnuKA", QStringLiteral("活用を自動入力(&A)"), [this] { mnuKA_Click(); });
    mnuKA->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F7));
    mnuKC = item(mnuK, "mnuKC", QStringLiteral("活用を点検(&C)"), [this] { mnuKC_Click(); });
    mnuKC->setShortcut(QKeySequence(Qt::Key_F7));
    // Only reads the card, so it is there whichever window is in front.
    mnuKE = item(mnuK, "mnuKE", QStringLiteral("活用の解説(&E)"), [this] { mnuKE_Click(); });
    mnuKE->setShortcut(QKeySequence(Qt::Key_F8));
    activationUpdate_ =
        connect(area(), &QMdiArea::subWindowActivated, this, [this] { updateConjugationItems(); });
    connect(mnuK, &QMenu::aboutToShow, this, [this] { updateConjugationItems(); });
    updateConjugationItems();
    buildSpeechItems();

    buildHelpMenu();
}

void mdiMain::buildSpeechItems()
{
    // F9, free on every platform and beside F7 and F8; Ctrl+Space would be
    // the input method's switch on a Japanese desktop.
    mnuK->addSeparator();
    mnuKS = mnuK->addAction(QStringLiteral("読み上げ(&S)"));
    mnuKS->setObjectName(QStringLiteral("mnuKS"));
    mnuKS->setShortcut(QKeySequence(Qt::Key_F9));
    connect(mnuKS, &QAction::triggered, this, [this] { mnuKS_Click(); });
    mnuKT = mnuK->addAction(QStringLiteral("時制を読み上げ(&T)"));
    mnuKT->setObjectName(QStringLiteral("mnuKT"));
    mnuKT->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F9));
    connect(mnuKT, &QAction::triggered, this, [this] { mnuKT_Click(); });
    mnuVS = mnuV->addAction(QStringLiteral("音声の設定…(&O)"));
    mnuVS->setObjectName(QStringLiteral("mnuVS"));
    connect(mnuVS, &QAction::triggered, this, [this] { mnuVS_Click(); });
    // The reason shows where the greyed items are; opening either menu
    // starts the voice in the background, so it is known by then.
    mnuK->setToolTipsVisible(true);
    mnuV->setToolTipsVisible(true);
    connect(mnuK, &QMenu::aboutToShow, this, [this] { speech().load(); });
    connect(mnuV, &QMenu::aboutToShow, this, [this] { speech().load(); });
}

Speech& mdiMain::speech()
{
    if (!speech_) {
        speech_ = std::make_unique<Speech>();
        connect(speech_.get(), &Speech::availabilityChanged, this, [this] { updateSpeechItems(); });
    }
    return *speech_;
}

void mdiMain::updateSpeechItems()
{
    const bool off = speech_ && speech_->unavailable();
    const QString reason = off ? speech_->reason() : QString();
    for (QAction* action : {mnuKS, mnuKT, mnuVS}) {
        action->setEnabled(!off);
        action->setToolTip(reason);
    }
}

void mdiMain::mnuKS_Click()
{
    runHandler([this] {
        if (drill_.form && drill_.form->isActiveChild()) {
            drill_.window->speakQuestion();
            return;
        }
        QString text;
        if (cardAtHand()) {
            if (auto* field = qobject_cast<TextField*>(card_.form->ActiveControl()))
                text = field->text();
        } else if (table_.form && table_.form->isActiveChild()) {
            // The row's infinitive; the new-entry row has none.
            const Grid& grid = *table_.window->grdTable;
            if (grid.Row() >= 1 && grid.Row() < grid.Rows() - 1)
                text = grid.TextMatrix(grid.Row(), 1);
        }
        if (!text.trimmed().isEmpty() && !speech().say(text))
            QApplication::beep();
    });
}

void mdiMain::mnuKT_Click()
{
    runHandler([this] {
        if (!cardAtHand())
            return;
        const frmCard& shown = card();
        int focused = -1;
        for (int i = 0; i < vocabulary::FieldCount; ++i)
            if (card_.form->ActiveControl() == shown.verbo[static_cast<std::size_t>(i)])
                focused = i;
        if (!vocabulary::isForm(focused))
            return;
        // The tense's forms as the card shows them, said with their persons.
        const int tense = vocabulary::tenseOf(focused);
        QStringList forms;
        for (int p = 0; p < vocabulary::PersonCount; ++p)
            forms << shown.verbo[static_cast<std::size_t>(vocabulary::fieldOf(tense, p))]->text();
        if (const QString said = Speech::tenseText(tense, forms); !said.isEmpty())
            speech().say(said);
    });
}

void mdiMain::mnuVS_Click()
{
    if (!speechSettings_)
        speechSettings_ = makeSpeechSettings(*this, speech());
    speech().load();
    speechSettings_->show();
    speechSettings_->raise();
    speechSettings_->activateWindow();
    speechSettings_->setFocus(Qt::ShortcutFocusReason);
}

void mdiMain::buildHelpMenu()
{
    // Last in the bar, as on every desktop; F1 is the platform's help key.
    mnuH = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    mnuH->setObjectName(QStringLiteral("mnuH"));
    mnuHU = mnuH->addAction(QStringLiteral("使い方(&U)"));
    mnuHU->setObjectName(QStringLiteral("mnuHU"));
    mnuHU->setShortcuts(standardKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    connect(mnuHU, &QAction::triggered, this, [this] { mnuHU_Click(); });
    mnuHK = mnuH->addAction(QStringLiteral("キー一覧(&K)"));
    mnuHK->setObjectName(QStringLiteral("mnuHK"));
    connect(mnuHK, &QAction::triggered, this, [this] { mnuHK_Click(); });
    mnuH->addSeparator();
    mnuHA = mnuH->addAction(QStringLiteral("バージョン情報(&A)"));
    mnuHA->setObjectName(QStringLiteral("mnuHA"));
    connect(mnuHA, &QAction::triggered, this, [this] { mnuHA_Click(); });
}

void mdiMain::mnuHU_Click()
{
    if (!guide_)
        guide_ = makeGuide(*this);
    guide_->show();
    guide_->raise();
    guide_->activateWindow();
    guide_->setFocus(Qt::ShortcutFocusReason);
}

void mdiMain::mnuHK_Click()
{
    if (!keys_)
        keys_ = makeKeyList(*this);
    else
        refreshKeyList(*keys_);
    keys_->show();
    keys_->raise();
    keys_->activateWindow();
    keys_->setFocus(Qt::ShortcutFocusReason);
}

void mdiMain::mnuHA_Click() { MsgBox(aboutText()); }

bool mdiMain::cardAtHand() const
{
    // Not into a card put away: what it got would go unseen into the file.
    return card_.form && card_.form->isActiveChild() && card_.form->FormState() != ChildForm::vbMinimized;
}

void mdiMain::updateConjugationItems()
{
    const bool atHand = cardAtHand();
    mnuKA->setEnabled(atHand);
    mnuKC->setEnabled(atHand);
}

frmCard& mdiMain::card()
{
    cardForm();
    return *card_.window;
}

frmTable& mdiMain::table()
{
    listForm();
    return *table_.window;
}

toolkit::ChildForm& mdiMain::cardForm()
{
    if (!card_.form) {
        card_ = makeCard(*this, *this, modRecord);
        // Minimised or restored while it stays the current window.
        cardStateUpdate_ = connect(card_.form->subWindow(), &QMdiSubWindow::windowStateChanged, this,
                                   [this] { updateConjugationItems(); });
        card_.form->Load();
    }
    return *card_.form;
}

toolkit::ChildForm& mdiMain::listForm()
{
    if (!table_.form) {
        table_ = makeList(*this, *this, modRecord);
        table_.form->Load();
    }
    return *table_.form;
}

void mdiMain::Form_Load()
{
    runHandler([this] {
        const services::OpenNotices notices = services::openForWindows(modRecord, tableFile());
        if (!notices.journalKeptAs.empty())
            MsgBox(journalSetAsideNotice(notices.journal, notices.journalKeptAs));
        hsbRecordNumber->setMax(modRecord.recordCount());
        if (!notices.noRecords) {
            lblRecordNumber->setCaption(QStringLiteral("1"));
            modRecord.SetCurrentRecord(1);
            cardForm().SetFormState(ChildForm::vbMinimized);
            listForm().SetFormState(ChildForm::vbNormal);
        } else {
            MsgBox(QStringLiteral("データがありません。新しく活用表を作ります"));
            cardForm().SetFormState(ChildForm::vbNormal);
            listForm().SetFormState(ChildForm::vbMinimized);
            modRecord.AddRecord();
            // The keys go to the new card, as the forms' order gives, not to
            // the list minimised last.
            cardForm().activate();
            focusCardFirstField(card());
        }
        // Conflict copies beside the table, told now and whenever one appears.
        (new ConflictCopyNotice(*this, modRecord.dataFile().fileName()))->check();
        watchTable();
    });
}

bool mdiMain::addRecordOrTell()
{
    if (modRecord.AddRecord())
        return true;
    MsgBox(QString::fromUtf8(vocabulary::TableFullText));
    return false;
}

void mdiMain::cmdSelectForm_Click(int index)
{
    runHandler([this, index] {
        switch (index) {
        case ShowListButton:
            listForm().SetFormState(ChildForm::vbNormal);
            break;
        case ShowCardButton:
            if (!settleCardEdits())
                return;
            cardForm().SetFormState(ChildForm::vbNormal);
            modRecord.LoadRecord();
            break;
        case NewRecordButton:
            cardForm().SetFormState(ChildForm::vbNormal);
            modRecord.StoreRecord();
            // A new card left blank gives its number to the next one.
            modRecord.DropUnstoredRecord();
            addRecordOrTell();
            break;
        case QuitButton:
            modRecord.StoreRecord();
            modRecord.CloseDataFile();
            End();
            break;
        default:
            break;
        }
    });
}

void mdiMain::recordIndicatorMoved()
{
    if (positionOnly_)
        return;
    runHandler([this] {
        if (!settingIndicator_ && modRecord.HasUnstoredEdits()) {
            // One question for the whole move: the box takes the mouse, so
            // a drag or a held arrow ends where it stands.
            hsbRecordNumber->EndMove();
            if (!settleCardEdits()) {
                hsbRecordNumber->PutBackFormValue(modRecord.currentRecord());
                return;
            }
        }
        lblRecordNumber->setCaption(QString::number(hsbRecordNumber->FormValue()));
        modRecord.GoToRecord(hsbRecordNumber->FormValue());
    });
}

void mdiMain::hsbRecordNumber_Change() { recordIndicatorMoved(); }
void mdiMain::hsbRecordNumber_Scroll() { recordIndicatorMoved(); }

void mdiMain::Form_QueryUnload(bool& cancel)
{
    runHandler([this, &cancel] {
        if (!settleCardEdits()) {
            cancel = true;
            return;
        }
        modRecord.CloseDataFile();
        End();
    });
    // A store that found the table replaced, which was read again instead:
    // the frame stays, the card's edits still on it.
    if (!hasEnded())
        cancel = true;
}

namespace {

TextField* focusedTextField(MdiFrame& frame)
{
    ChildForm* form = frame.ActiveForm();
    if (!form)
        return nullptr;
    return qobject_cast<TextField*>(form->ActiveControl());
}

} // namespace

void mdiMain::mnuET_Click()
{
    if (TextField* field = focusedTextField(*this)) {
        Clipboard::SetText(field->SelText());
        field->setSelText(QString());
    }
}

void mdiMain::mnuEC_Click()
{
    if (TextField* field = focusedTextField(*this))
        Clipboard::SetText(field->SelText());
}

void mdiMain::mnuEP_Click()
{
    if (TextField* field = focusedTextField(*this))
        field->setSelText(Clipboard::GetText());
}

void mdiMain::mnuFX_Click() { cmdSelectForm_Click(QuitButton); }
void mdiMain::mnuIC_Click() { cmdSelectForm_Click(NewRecordButton); }
void mdiMain::mnuVT_Click() { cmdSelectForm_Click(ShowListButton); }
void mdiMain::mnuVC_Click() { cmdSelectForm_Click(ShowCardButton); }

void mdiMain::mnuKA_Click()
{
    if (cardAtHand())
        fillCardFromInfinitive(card());
}

void mdiMain::mnuKC_Click()
{
    if (cardAtHand())
        checkCardAgainstRules(card());
}

void mdiMain::mnuKE_Click()
{
    runHandler([this] {
        if (!explain_) {
            explain_ = makeExplain(*this, modRecord);
            // The card's infinitive field tells of each record shown (the
            // record's text set) and of a new infinitive once typed; the
            // letters typed in between are no verb yet.
            if (auto* infinitive = cardForm().findChild<QLineEdit*>(QStringLiteral("verbo_0"))) {
                connect(infinitive, &QLineEdit::textChanged, explain_, [this, infinitive] {
                    if (!infinitive->isModified())
                        followCard(*explain_);
                });
                connect(infinitive, &QLineEdit::editingFinished, explain_, [this] { followCard(*explain_); });
            }
        }
        explain_->show();
        explain_->raise();
        explain_->activateWindow();
        explain_->setFocus(Qt::ShortcutFocusReason);
    });
}

void mdiMain::mnuVD_Click()
{
    runHandler([this] {
        if (!drill_.form) {
            drill_ = makeDrill(*this, modRecord, tableFile());
            drill_.window->setSpeech(&speech());
            drill_.form->Load();
        }
        drill_.form->Show();
        drill_.form->setFocus(Qt::OtherFocusReason);
    });
}

void mdiMain::mnuVH_Click()
{
    runHandler([this] {
        if (!history_.form) {
            history_ = makeHistory(*this, tableFile());
            history_.form->Load();
        }
        history_.form->Show();
    });
}

void mdiMain::mnuVP_Click()
{
    if (!palette_)
        palette_ = makePalette(*this);
    palette_->show();
    palette_->raise();
}

void mdiMain::mnuEF_Click()
{
    if (!find_)
        find_ = makeFind(*this, *this, modRecord);
    find_->show();
    find_->raise();
    find_->activateWindow();
    find_->setFocus(Qt::ShortcutFocusReason);
}

void mdiMain::mnuVI_Click()
{
    // Applies at once to the card's fields, the one being typed in too.
    Settings::setSpanishFieldsWithoutInputMethod(mnuVI->isChecked());
    AccentKeys::applyInputMethodSetting(*this);
}

bool mdiMain::settleCardEdits()
{
    if (!modRecord.HasUnstoredEdits())
        return true;
    switch (MsgBox(QStringLiteral("保存されていない変更があります。保存しますか？"), YesNoCancel)) {
    case vbYes:
        modRecord.StoreRecord();
        return true;
    case vbNo:
        return true;
    default:
        return false;
    }
}

void mdiMain::watchTable()
{
    if (!tableWatch_) {
        tableWatch_ = new QFileSystemWatcher(this);
        tableWatch_->setObjectName(QStringLiteral("tableWatch"));
        connect(tableWatch_, &QFileSystemWatcher::directoryChanged, this, [this] { tableFolderChanged(); });
        tableRecheck_ = new QTimer(this);
        tableRecheck_->setSingleShot(true);
        tableRecheck_->setInterval(200);
        connect(tableRecheck_, &QTimer::timeout, this, [this] { tableFolderChanged(); });
        setReplacedTableHandler([this](const verbdata::FileError& error) { return reopenReplacedTable(&error); });
    }
    if (const QStringList watched = tableWatch_->directories(); !watched.isEmpty())
        tableWatch_->removePaths(watched);
    // The folder of the name, and of the real file where the name is a link.
    const verbdata::VerbFile& file = modRecord.dataFile();
    QStringList folders{QFileInfo(QString::fromStdString(file.fileName())).absolutePath(),
                        QFileInfo(QString::fromStdString(file.journalName())).absolutePath()};
    folders.removeDuplicates();
    tableWatch_->addPaths(folders);
}

void mdiMain::tableFolderChanged()
{
    if (hasEnded() || !modRecord.dataFile().isOpen())
        return;
    // Not under a box or a handler that works with the table.
    if (handlerRunning() || QApplication::activeModalWidget()) {
        tableRecheck_->start();
        return;
    }
    // Nothing at the name is a synchroniser between its steps, or a table
    // deleted: a store tells of it.
    if (!modRecord.tableReplaced())
        return;
    runHandler([this] { reopenReplacedTable(nullptr); });
}

bool mdiMain::reopenReplacedTable(const verbdata::FileError* refusedStore)
{
    using Refusal = verbdata::Replacement::Refusal;
    const editing::Reopened reopened = modRecord.reopenReplaced();
    if (!reopened.reopened()) {
        if (reopened.refusal == Refusal::NotReplaced)
            return false;
        // Seen by the watch, it waits for a store: a file not whole yet may
        // still become one, and the card's edits are still on the screen.
        if (!refusedStore)
            return true;
        reportFailureAndEnd(*refusedStore, QString::fromStdString(editing::refusalText(reopened.refusal)));
        return true;
    }
    watchTable();
    MsgBox(QString::fromStdString(editing::reopenedText(reopened, refusedStore != nullptr)));
    if (!reopened.choices.empty()) {
        frmChoose chooser(reopened.choices, this);
        chooser.exec();
        modRecord.ChooseFields(chooser.choices());
    }
    return true;
}

void mdiMain::setLabel(const std::u16string& text) { lblRecordNumber->setCaption(fromU16(text)); }

void mdiMain::setMaximum(int maximum)
{
    const QScopedValueRollback quiet(settingIndicator_, true);
    hsbRecordNumber->setMax(maximum);
}

void mdiMain::setPosition(int position)
{
    // The record there is current and read already: no change handling.
    const QScopedValueRollback alone(positionOnly_, true);
    hsbRecordNumber->SetFormValue(position);
}

void mdiMain::showRecordNumber(int n)
{
    lblRecordNumber->setCaption(QString::number(n));
    const QScopedValueRollback quiet(settingIndicator_, true);
    hsbRecordNumber->SetFormValue(n);
}

void mdiMain::showCard() { cardForm().SetFormState(ChildForm::vbNormal); }
void mdiMain::raiseCard() { cardForm().subWindow()->raise(); }
void mdiMain::showList() { listForm().SetFormState(ChildForm::vbNormal); }

void mdiMain::showListRow(int n) { ui::showListRow(table(), n); }
void mdiMain::openListRow(int n) { ui::openListRow(table(), n); }

void mdiMain::activateList()
{
    // The list hands its focus to its grid.
    ChildForm& list = listForm();
    list.activate();
    list.setFocus(Qt::OtherFocusReason);
}

} // namespace ui
