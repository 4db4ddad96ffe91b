/*
 * Runs a conjugation drill in one window with four stacked pages: the choice, the question, the
 * summary and the settings. The controls are read into a DrillChoice, startDrill completes it and
 * builds a Drill over the verb source, and askNext and txtAnswer_Enter then alternate until no
 * question is left or stop() ends the run; both ways lead to showSummary. Whether Enter judges or
 * steps on hangs on answered_, and what may be judged or spoken hangs on question_. The study
 * database is optional: a null database_ means reviews are neither scheduled nor shown, and a
 * failure at any point drops it while the drill goes on. Listening is not a mode of the Drill but
 * the flag listening_ over the writing mode, so code here tests that flag before the mode.
 */
#include "frmDrill.h"

#include <ctime>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardItemModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "services/VerbPatterns.h"
#include "study/StudyError.h"
#include "study/Time.h"
#include "toolkit/Accessible.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/MessageBox.h"
#include "toolkit/TextField.h"
#include "vocabulary/Names.h"
#include "ui/card/AccentKeys.h"
#include "ui/common/Settings.h"
#include "ui/speech/Speech.h"
#include "StudyWindows.h"
#include "ui/common/Texts.h"

namespace ui {

using namespace toolkit;
using study::Item;
using vocabulary::DrillOnlyTenseNames;
using vocabulary::PersonNames;
using vocabulary::TenseNames;
using vocabulary::tenseName;

namespace {

// The persons combo's entries, in their order.
enum PersonsEntry { AllPersons, WithoutVosotros };

// The verbs combo's entries, in their order: the text and what it chooses.
struct VerbsEntry {
    const char16_t* text;
    study::DrillChoice::Verbs verbs;
};
// The combo's index is used directly as the index here, and keepChoice stores that index. A new
// entry belongs at the end: inserted earlier, it would give a remembered choice another meaning.
const VerbsEntry VerbsEntries[] = {
    {u"すべての動詞", study::DrillChoice::Verbs::All},
    {u"復習の時期が来たもの", study::DrillChoice::Verbs::Due},
    {u"番号の範囲", study::DrillChoice::Verbs::Range},
    {u"最後に登録したもの", study::DrillChoice::Verbs::LastAdded},
    {u"苦手な活用", study::DrillChoice::Verbs::Weak},
};
constexpr int VerbsEntryCount = static_cast<int>(std::size(VerbsEntries));

// The modes combo's entries, in study::DrillChoice::Mode's order, then
// 聞き取り (frmDrill::ListenEntry).
const char16_t* const ModeNames[] = {u"形を書く", u"形を見分ける", u"全人称", u"聞き取り"};
// Counts the listening entry too, so it bounds the combo's index and not study::DrillChoice::Mode.
constexpr int ModeCount = static_cast<int>(std::size(ModeNames));

// 苦手な活用 looks at the answers of this many days back.
constexpr std::int64_t WeakDays = 30;

// The questions combo's entries, and the one chosen at first (20).
const int QuestionCounts[] = {10, 20, 50};
// An index into QuestionCounts, not a count: 1 picks the 20.
const int FirstQuestionsEntry = 1;

// The mistakes' classes as the summary names them, by study::Mistake.
const char16_t* const MistakeNames[study::MistakeCount] = {
    u"", u"アクセント", u"語幹", u"語尾", u"人称", u"時制", u"綴り", u"その他",
};

// The keys of the remembered choice, in the drill's group.
QString key(const char* name) { return QString::fromLatin1(frmDrill::SettingsGroup) + u'/' + QLatin1String(name); }

// Due reviews looked for this many days ahead for the word on the next ones.
constexpr int DueDaysAhead = 366;

// Seconds east of UTC at the given moment. It is asked for a moment rather than taken as a
// constant, because summer time changes it within the year.
int utcOffsetAt(std::int64_t now) { return QDateTime::fromSecsSinceEpoch(now).offsetFromUtc(); }

QString tallyText(const study::Tally& t)
{
    return QStringLiteral("正解 %1　アクセントのみ %2　不正解 %3").arg(t.right).arg(t.accentOnly).arg(t.wrong);
}

// Both types hold 16-bit UTF-16 units, so the text is copied as it is. The length is passed along,
// which keeps a null inside the text from cutting it short; a character outside the basic plane
// counts as two units.
std::u16string toU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// A label that gives its access key to `buddy`.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The window is returned twice over: once as the owning pointer to its base, once as a plain
// pointer of its own type. The second is valid only as long as whoever holds the first keeps it.
ChildWindow<frmDrill> makeDrill(toolkit::MdiFrame& frame, editing::ModRecord& modRecord, const std::string& dataFile)
{
    auto* drill = new frmDrill(frame, modRecord, dataFile, Settings::machineId().toStdString());
    return {std::unique_ptr<toolkit::ChildForm>(drill), drill};
}

// The order of the steps matters. All four pages must be built before restoreChoice fills the
// controls, and the event filter goes on last because findChildren finds only widgets that already
// exist. The database is not opened here but in Form_Load.
frmDrill::frmDrill(toolkit::MdiFrame& frame, editing::ModRecord& record, std::string dataFile, std::string machine)
    : ChildForm(&frame, Border::Sizable)
    , source_(record)
    , dataFile_(std::move(dataFile))
    , machine_(std::move(machine))
    , clock_([] { return static_cast<std::int64_t>(std::time(nullptr)); })
{
    setFormName(QStringLiteral("frmDrill"));
    setCaption(QStringLiteral("活用練習"));
    setBackColor(LightGreen);
    setFont(formFont(MsPGothic, 9.75));

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pages);

    // The choice scrolls rather than squeezes its rows when the window is
    // made smaller than it.
    scrChoice = new QScrollArea(pages);
    scrChoice->setObjectName(QStringLiteral("scrChoice"));
    scrChoice->setFrameShape(QFrame::NoFrame);
    scrChoice->setWidgetResizable(true);
    scrChoice->viewport()->setAutoFillBackground(false);
    auto* choice = new QWidget;
    choice->setObjectName(QStringLiteral("choicePage"));
    choice->setAutoFillBackground(false);
    buildChoice(choice);
    scrChoice->setWidget(choice);
    pages->addWidget(scrChoice);
    // The stack's index is the Page value, so the scroll area has to be added first and the empty
    // pages after it in the enum's order. The build functions then fill the pages by that same
    // index.
    for (int p = QuestionPage; p <= SettingsPage; ++p)
        pages->addWidget(new QWidget(pages));
    buildQuestion(pages->widget(QuestionPage));
    buildSummary(pages->widget(SummaryPage));
    buildSettings(pages->widget(SettingsPage));
    restoreChoice();

    // Esc stops the drill wherever the focus is in it, and leaves the
    // settings.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // The settings are left through their button's click, not by switching the page, so that a
    // changed retention is applied on this way out too. On the choice and the summary stop()
    // returns at once, and Esc does nothing.
    connect(escape, &QShortcut::activated, this, [this] {
        if (pages->currentIndex() == SettingsPage)
            cmdSettingsBack->click();
        else
            stop();
    });
    // A held Enter repeats: one press is one answer, one step on.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Focus given to the window itself goes on to the first tense; showPage and askNext move this
    // as the pages change.
    setFocusProxy(chkTense[0]);
}

frmDrill::~frmDrill() = default;

// Sees the events of every widget built in the constructor before the widget does. A key press
// that a control ignores is passed on to its parent, so an Enter arriving with the page itself as
// the watched object is one that nothing inside the page used.
bool frmDrill::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Qt sends a ShortcutOverride ahead of the KeyPress, and both are swallowed for a
            // repeat. Without this, holding Enter would judge an answer and leave it for the next
            // question before the result could be read.
            if (key->isAutoRepeat()) {
                event->accept();
                return true;
            }
            // Enter anywhere in the choice starts, as a dialog's default
            // button would: the Enter no control there took. A combo box's
            // open list takes its own, to pick an entry.
            if (event->type() == QEvent::KeyPress && watched == scrChoice->widget()) {
                cmdStart_Click();
                return true;
            }
            // And on the question page, from the tense or person chosen.
            QWidget* focus = QApplication::focusWidget();
            // The focus is tested as well because an Enter from a text field can travel up to this
            // page too, and returnPressed has already handled that one. Taking it again would
            // judge the answer and step on with a single press.
            if (event->type() == QEvent::KeyPress && watched == pages->widget(QuestionPage)
                && (focus == cboAnswerTense || focus == cboAnswerPerson)) {
                txtAnswer_Enter();
                return true;
            }
        }
    }
    return ChildForm::eventFilter(watched, event);
}

// Builds the choice from top to bottom: the tenses, the rows of fields, the buttons and the
// message line. The rows depend on each other through showRows, which is connected only once all
// the fields it touches exist.
void frmDrill::buildChoice(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    form->setContentsMargins(2, 2, 2, 2);
    form->setSpacing(4);

    // Four a row, as narrow as their names allow: the window's width.
    auto* tenses = new QGridLayout;
    tenses->setVerticalSpacing(2);
    tenses->setHorizontalSpacing(2);
    for (int t = 0; t < Item::Tenses; ++t) {
        auto* box = new QCheckBox(fromU16(TenseNames[t]), page);
        box->setObjectName(QStringLiteral("chkTense_%1").arg(t));
        box->setChecked(true);
        // Division gives the row and the remainder the column: tense 5 goes to row 1, column 1.
        tenses->addWidget(box, t / 4, t % 4);
        chkTense[static_cast<std::size_t>(t)] = box;
    }
    // The tenses the table does not hold, made by the rules: off at first.
    for (int t = 0; t < Item::DrillOnlyTenses; ++t) {
        auto* box = new QCheckBox(fromU16(DrillOnlyTenseNames[static_cast<std::size_t>(t)]), page);
        box->setObjectName(QStringLiteral("chkDrillOnly_%1").arg(t));
        box->setToolTip(QStringLiteral("表にない時制：規則で作った形を出題します"));
        // Starts at row 2, below the two rows that up to eight table tenses fill: entry 0 goes to
        // row 2, column 0, and entry 4 to row 3, column 0.
        tenses->addWidget(box, 2 + t / 4, t % 4);
        chkDrillOnly[static_cast<std::size_t>(t)] = box;
    }
    form->addWidget(buddyLabel(QStringLiteral("時制(&J)"), chkTense[0], page));
    form->addLayout(tenses);

    // Two columns of label and field: the rows keep their height.
    auto* rows = new QGridLayout;
    rows->setVerticalSpacing(4);
    rows->setColumnStretch(1, 1);
    rows->setColumnStretch(3, 1);
    // Each logical column takes two grid columns, the label and the field, so logical column 1
    // lies in grid columns 2 and 3. When a row holds several widgets, inner carries their layout
    // and field names only the one that the label's access key reaches.
    auto addRow = [&](int row, int column, const QString& text, QWidget* field, QLayout* inner = nullptr) {
        rows->addWidget(buddyLabel(text, field, page), row, column * 2);
        if (inner)
            rows->addLayout(inner, row, column * 2 + 1);
        else
            rows->addWidget(field, row, column * 2 + 1);
    };
    auto combo = [page](const char* name) {
        auto* c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        // Narrow enough for the window's two columns; the list shows it all.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
        return c;
    };
    cboPersons = combo("cboPersons");
    cboPersons->insertItem(AllPersons, QStringLiteral("すべての人称"));
    cboPersons->insertItem(WithoutVosotros, QStringLiteral("vosotros を除く"));
    addRow(0, 0, QStringLiteral("人称(&N)"), cboPersons);
    cboMode = combo("cboMode");
    for (const char16_t* name : ModeNames)
        cboMode->addItem(QString::fromUtf16(name));
    addRow(0, 1, QStringLiteral("形式(&M)"), cboMode);

    cboVerbs = combo("cboVerbs");
    for (const VerbsEntry& entry : VerbsEntries)
        cboVerbs->addItem(QString::fromUtf16(entry.text));
    addRow(1, 0, QStringLiteral("動詞(&O)"), cboVerbs);
    cboPattern = combo("cboPattern");
    // Added without data, so its key reads as an empty string, which cmdStart_Click takes to mean
    // no filter. It has to stay entry 0, where restoreChoice falls back to.
    cboPattern->addItem(QStringLiteral("すべて"));
    for (const services::VerbPattern& pattern : services::verbPatterns())
        cboPattern->addItem(fromU16(pattern.label), QString::fromStdString(pattern.key));
    addRow(1, 1, QStringLiteral("活用型(&G)"), cboPattern);

    // Shared by record numbers and by the count of last added verbs; all of them run from 1 to the
    // highest record number, so zero cannot be entered.
    auto spin = [page](const char* name, int value) {
        auto* s = new QSpinBox(page);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(1, Item::MaxRecord);
        s->setValue(value);
        return s;
    };
    spnFirst = spin("spnFirst", 1);
    spnFirst->setAccessibleName(QStringLiteral("最初の番号"));
    spnLast = spin("spnLast", Item::MaxRecord);
    spnLast->setAccessibleName(QStringLiteral("最後の番号"));
    auto* range = new QHBoxLayout;
    range->addWidget(spnFirst, 1);
    range->addWidget(new QLabel(QStringLiteral("～"), page));
    range->addWidget(spnLast, 1);
    addRow(2, 0, QStringLiteral("番号(&B)"), spnFirst, range);
    spnLastAdded = spin("spnLastAdded", 20);
    spnLastAdded->setAccessibleName(QStringLiteral("最後の件数"));
    addRow(2, 1, QStringLiteral("最後の件数(&L)"), spnLastAdded);

    cboQuestions = combo("cboQuestions");
    for (int n : QuestionCounts)
        cboQuestions->addItem(QStringLiteral("%1 問").arg(n));
    cboQuestions->setCurrentIndex(FirstQuestionsEntry);
    addRow(3, 0, QStringLiteral("問題数(&Q)"), cboQuestions);
    cboWeak = combo("cboWeak");
    // Starts at AccentOnly because the entry before it, None, has an empty name and is no weakness
    // to practise. The combo's index therefore differs from the class's value, and the class is
    // kept as the entry's data.
    for (int m = static_cast<int>(study::Mistake::AccentOnly); m < study::MistakeCount; ++m)
        cboWeak->addItem(QString::fromUtf16(MistakeNames[m]), m);
    addRow(3, 1, QStringLiteral("苦手な活用(&W)"), cboWeak);
    form->addLayout(rows);

    // Only the fields that the chosen kind of verbs uses are enabled. The others keep their
    // values, and choiceShown still reads them.
    auto showRows = [this] {
        const auto verbs = VerbsEntries[cboVerbs->currentIndex()].verbs;
        spnFirst->setEnabled(verbs == study::DrillChoice::Verbs::Range);
        spnLast->setEnabled(verbs == study::DrillChoice::Verbs::Range);
        spnLastAdded->setEnabled(verbs == study::DrillChoice::Verbs::LastAdded);
        cboWeak->setEnabled(verbs == study::DrillChoice::Verbs::Weak);
    };
    // Connected after the combo is filled: adding the first entry changes the current index, and
    // the slot would then have reached for fields not yet built.
    connect(cboVerbs, &QComboBox::currentIndexChanged, this, showRows);
    // Called once by hand, since the signal comes only with a later change and the fields would
    // start out all enabled.
    showRows();

    auto* buttons = new QHBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("開始(&S)"), page);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    // Enter on the focused button starts, as Space does.
    cmdStart->setAutoDefault(true);
    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    buttons->addWidget(cmdStart);
    cmdToday = new QPushButton(QStringLiteral("今日の復習(&R)"), page);
    cmdToday->setObjectName(QStringLiteral("cmdToday"));
    cmdToday->setAutoDefault(true);
    connect(cmdToday, &QPushButton::clicked, this, [this] { cmdToday_Click(); });
    buttons->addWidget(cmdToday);
    cmdSettings = new QPushButton(QStringLiteral("設定(&Z)"), page);
    cmdSettings->setObjectName(QStringLiteral("cmdSettings"));
    cmdSettings->setAutoDefault(true);
    connect(cmdSettings, &QPushButton::clicked, this, [this] {
        // Remembers the retention on entering the settings, so that the way back can tell whether
        // it was changed.
        retentionShown_ = spnRetention->value();
        showPage(SettingsPage, chkAccentRight);
    });
    buttons->addWidget(cmdSettings);
    lblNextDue = new QLabel(page);
    lblNextDue->setObjectName(QStringLiteral("lblNextDue"));
    buttons->addWidget(lblNextDue, 1);
    form->addLayout(buttons);

    // The line for messages about the choice itself, such as no tense being chosen; startDrill
    // clears it.
    lblChoice = new QLabel(page);
    lblChoice->setObjectName(QStringLiteral("lblChoice"));
    lblChoice->setWordWrap(true);
    form->addWidget(lblChoice);
    form->addStretch();
}

// There is nothing to confirm on this page: each control writes its setting the moment it changes.
// Only the rescheduling waits until the page is left, so stepping the retention from 85 to 90
// recalculates the reviews once and not five times.
void frmDrill::buildSettings(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    chkAccentRight = new QCheckBox(QStringLiteral("アクセントだけの違いを正解に数える(&U)"), page);
    chkAccentRight->setObjectName(QStringLiteral("chkAccentRight"));
    // Set before the connection is made, so showing the stored value does not write it back. The
    // same order is kept for the two spin boxes below.
    chkAccentRight->setChecked(Settings::readBool(QString::fromLatin1(AccentSettingKey), true));
    connect(chkAccentRight, &QCheckBox::toggled, this,
            [](bool on) { Settings::writeBool(QString::fromLatin1(AccentSettingKey), on); });
    form->addWidget(chkAccentRight);

    auto* rows = new QGridLayout;
    spnNewPerDay = new QSpinBox(page);
    spnNewPerDay->setObjectName(QStringLiteral("spnNewPerDay"));
    spnNewPerDay->setRange(0, 999);
    spnNewPerDay->setValue(Settings::newItemsPerDay());
    spnNewPerDay->setSuffix(QStringLiteral(" 件"));
    spnNewPerDay->setAccessibleName(QStringLiteral("1 日の新しい項目"));
    connect(spnNewPerDay, &QSpinBox::valueChanged, this, [](int n) { Settings::setNewItemsPerDay(n); });
    rows->addWidget(buddyLabel(QStringLiteral("1 日の新しい項目(&Y)"), spnNewPerDay, page), 0, 0);
    rows->addWidget(spnNewPerDay, 0, 1);
    spnRetention = new QSpinBox(page);
    spnRetention->setObjectName(QStringLiteral("spnRetention"));
    // The retention is a percentage here and in the settings; applyParameters turns it into a
    // fraction. The range keeps that fraction between 0.70 and 0.99, never 0 or 1.
    spnRetention->setRange(70, 99);
    spnRetention->setValue(Settings::desiredRetentionPercent());
    spnRetention->setSuffix(QStringLiteral(" %"));
    spnRetention->setAccessibleName(QStringLiteral("覚えている見込み"));
    connect(spnRetention, &QSpinBox::valueChanged, this, [](int n) { Settings::setDesiredRetentionPercent(n); });
    rows->addWidget(buddyLabel(QStringLiteral("覚えている見込み(&M)"), spnRetention, page), 1, 0);
    rows->addWidget(spnRetention, 1, 1);
    rows->setColumnStretch(2, 1);
    form->addLayout(rows);
    auto* note = new QLabel(QStringLiteral("復習は、覚えている見込みがこの値まで下がるころに出題します。"), page);
    note->setWordWrap(true);
    form->addWidget(note);

    cmdSettingsBack = new QPushButton(QStringLiteral("戻る"), page);
    cmdSettingsBack->setObjectName(QStringLiteral("cmdSettingsBack"));
    cmdSettingsBack->setAutoDefault(true);
    connect(cmdSettingsBack, &QPushButton::clicked, this, [this] {
        // Every item's next review moves with the retention aimed at.
        if (spnRetention->value() != retentionShown_)
            applyParameters(true);
        // Comes after applyParameters because rescheduling can move the next review. If
        // rescheduling failed, the database is gone by now and the word on the reviews is simply
        // cleared.
        showNextDue();
        showPage(ChoicePage, cmdSettings);
    });
    auto* back = new QHBoxLayout;
    back->addWidget(cmdSettingsBack);
    back->addStretch();
    form->addLayout(back);
    form->addStretch();
}

// Builds the fields of all modes at once on one page. askNext shows those the mode needs and hides
// the rest, so nothing is created or deleted while a drill runs.
void frmDrill::buildQuestion(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    lblProgress = new QLabel(page);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    form->addWidget(lblProgress);
    lblQuestion = new QLabel(page);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setFont(formFont(MsMincho, 14));
    toolkit::setTextLanguage(lblQuestion, toolkit::TextLanguage::SpanishWhereLatin);
    form->addWidget(lblQuestion);
    txtAnswer = new TextField(page);
    txtAnswer->setObjectName(QStringLiteral("txtAnswer"));
    txtAnswer->setFont(formFont(MsMincho, 14));
    txtAnswer->setAccessibleName(QStringLiteral("答え"));
    txtAnswer->setPlaceholderText(QStringLiteral("答えを入力してください"));
    // F2 and the character palette reach the answer as they reach the card.
    AccentKeys::install(*txtAnswer, true);
    connect(txtAnswer, &QLineEdit::returnPressed, this, [this] { txtAnswer_Enter(); });
    form->addWidget(txtAnswer);
    // 形を見分ける: the verb typed above, its tense and person chosen here.
    rowRecognize_ = new QWidget(page);
    auto* recognize = new QHBoxLayout(rowRecognize_);
    recognize->setContentsMargins(0, 0, 0, 0);
    cboAnswerTense = new QComboBox(rowRecognize_);
    cboAnswerTense->setObjectName(QStringLiteral("cboAnswerTense"));
    // The tense number goes with each entry as its data, which is what judgeRecognize hands to the
    // drill. For the persons below it is the combo's index that counts, so they must stay in the
    // order of PersonNames.
    for (int t = 0; t < Item::AllTenses; ++t)
        cboAnswerTense->addItem(fromU16(tenseName(t)), t);
    cboAnswerPerson = new QComboBox(rowRecognize_);
    cboAnswerPerson->setObjectName(QStringLiteral("cboAnswerPerson"));
    for (const auto& person : PersonNames)
        cboAnswerPerson->addItem(fromU16(person));
    recognize->addWidget(buddyLabel(QStringLiteral("時制(&J)"), cboAnswerTense, rowRecognize_));
    recognize->addWidget(cboAnswerTense);
    recognize->addWidget(buddyLabel(QStringLiteral("人称(&N)"), cboAnswerPerson, rowRecognize_));
    recognize->addWidget(cboAnswerPerson);
    recognize->addStretch();
    rowRecognize_->setVisible(false);
    form->addWidget(rowRecognize_);
    // 全人称: a field per person; Enter goes on to the next, and on the
    // last one judges them all.
    auto* persons = new QGridLayout;
    for (int p = 0; p < Item::Persons; ++p) {
        const auto k = static_cast<std::size_t>(p);
        lblPersons[k] = new QLabel(page);
        txtPersons[k] = new TextField(page);
        txtPersons[k]->setObjectName(QStringLiteral("txtPersons_%1").arg(p));
        txtPersons[k]->setFont(formFont(MsMincho, 12));
        AccentKeys::install(*txtPersons[k], true);
        lblPersons[k]->setBuddy(txtPersons[k]);
        lblPersonResults[k] = new QLabel(page);
        lblPersonResults[k]->setObjectName(QStringLiteral("lblPersonResults_%1").arg(p));
        persons->addWidget(lblPersons[k], p, 0);
        persons->addWidget(txtPersons[k], p, 1);
        persons->addWidget(lblPersonResults[k], p, 2);
        lblPersons[k]->setVisible(false);
        txtPersons[k]->setVisible(false);
        lblPersonResults[k]->setVisible(false);
        // k is captured by value, one for each field. With six items asked, Enter in fields 0 to 4
        // moves down and in field 5 judges; with five items, field 4 is already the last. Once
        // answered, Enter in any field goes to the next question.
        connect(txtPersons[k], &QLineEdit::returnPressed, this, [this, k] {
            if (!answered_ && question_ && k + 1 < question_->items.size()) {
                txtPersons[k + 1]->setFocus(Qt::OtherFocusReason);
                return;
            }
            txtAnswer_Enter();
        });
    }
    persons->setColumnStretch(2, 1);
    form->addLayout(persons);
    lblResult = new QLabel(page);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setFont(formFont(MsMincho, 12));
    toolkit::setTextLanguage(lblResult, toolkit::TextLanguage::SpanishWhereLatin);
    lblResult->setWordWrap(true);
    form->addWidget(lblResult);
    lblRule = new QLabel(page);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblRule->setWordWrap(true);
    form->addWidget(lblRule);
    // 読み上げ's button, for the mouse; F9 (the menu's key) does the same.
    cmdSpeak = new QPushButton(QStringLiteral("読み上げ (F9)"), page);
    cmdSpeak->setObjectName(QStringLiteral("cmdSpeak"));
    // A click must not take the focus from the answer: the next Enter has to reach the text field,
    // which judges or steps on.
    cmdSpeak->setFocusPolicy(Qt::NoFocus);
    connect(cmdSpeak, &QPushButton::clicked, this, [this] { speakQuestion(); });
    auto* speak = new QHBoxLayout;
    speak->addWidget(cmdSpeak);
    speak->addStretch();
    form->addLayout(speak);
    form->addWidget(new QLabel(QStringLiteral("Enter で答え、もう一度 Enter で次へ。Esc で終わります。"), page));
    form->addStretch();
}

// Builds an empty summary; showSummary fills it anew at the end of each run.
void frmDrill::buildSummary(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    lblSummary = new QLabel(page);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    // Fixed as plain text, so that the line breaks showSummary puts in are kept and nothing in the
    // text is read as markup.
    lblSummary->setTextFormat(Qt::PlainText);
    form->addWidget(lblSummary);
    lstMistakes = new QTreeWidget(page);
    lstMistakes->setObjectName(QStringLiteral("lstMistakes"));
    lstMistakes->setAccessibleName(QStringLiteral("間違えたもの"));
    lstMistakes->setRootIsDecorated(false);
    lstMistakes->setHeaderLabels(
        {QStringLiteral("問題"), QStringLiteral("入力"), QStringLiteral("表の形"), QStringLiteral("種類"),
         QStringLiteral("理由")});
    form->addWidget(lstMistakes, 1);
    auto* buttons = new QHBoxLayout;
    cmdRetry = new QPushButton(QStringLiteral("間違えたものをもう一度(&M)"), page);
    cmdRetry->setObjectName(QStringLiteral("cmdRetry"));
    cmdRetry->setAutoDefault(true);
    connect(cmdRetry, &QPushButton::clicked, this, [this] { cmdRetry_Click(); });
    buttons->addWidget(cmdRetry);
    cmdAgain = new QPushButton(QStringLiteral("選び直す(&B)"), page);
    cmdAgain->setObjectName(QStringLiteral("cmdAgain"));
    cmdAgain->setAutoDefault(true);
    connect(cmdAgain, &QPushButton::clicked, this, [this] {
        showNextDue();
        showPage(ChoicePage, cmdStart);
    });
    buttons->addWidget(cmdAgain);
    buttons->addStretch();
    form->addLayout(buttons);
}

// Switches pages and puts the focus where the next key is expected. The page comes first, since a
// widget on a hidden page cannot hold the keyboard focus. The proxy follows, so a window that gets
// the focus back later returns to the same place; on the choice page that is the first tense, even
// when the focus now goes to a button.
void frmDrill::showPage(Page page, QWidget* focus)
{
    pages->setCurrentIndex(page);
    setFocusProxy(page == ChoicePage ? static_cast<QWidget*>(chkTense[0]) : focus);
    focus->setFocus(Qt::OtherFocusReason);
}

void frmDrill::Form_Load()
{
    // The whole height: the choice's rows at their own size.
    SetTopTwips(0);
    SetLeftTwips(0);
    SetWidthTwips(frame()->ScaleWidth());
    SetHeightTwips(frame()->ScaleHeight());
    // Before showNextDue, which has nothing to show without a database.
    openDatabase();
    showNextDue();
}

void frmDrill::Form_QueryUnload(bool& cancel)
{
    // Kept for the next time, as the list is; a drill under way ends here.
    cancel = true;
    if (pages->currentIndex() == QuestionPage)
        stop();
    SetFormState(ChildForm::vbMinimized);
}

// After a failure database_ is null and the window stays usable: the code that needs the database
// tests for that, and a drill can still be started without it.
void frmDrill::openDatabase()
{
    try {
        database_ = study::StudyDatabase::openBeside(dataFile_, machine_);
    } catch (const study::StudyError& error) {
        database_.reset();
        MsgBox(QString::fromStdString(error.message()));
        return;
    }
    // The parameters come from the settings and must be in place before reviews are calculated.
    // Nothing has changed yet, so the existing reviews are left alone.
    applyParameters(false);
}

// Hands the weights and the retention from the settings to the database. With reschedule set, the
// reviews already planned are calculated again under the new values.
void frmDrill::applyParameters(bool reschedule)
{
    if (!database_)
        return;
    // The weights fitted in 学習の記録, if any were kept.
    study::FsrsParameters parameters = database_->parameters();
    parameters.w = Settings::fsrsWeights();
    // The spin box holds whole percent: 90 becomes 0.9. The decimal divisor matters, as dividing
    // by an integer would give 0 for every value in the range.
    parameters.desiredRetention = spnRetention->value() / 100.0;
    database_->setParameters(parameters);
    if (!reschedule)
        return;
    try {
        database_->rescheduleAll();
    } catch (const study::StudyError& error) {
        tellLost(error);
    }
}

// Reads the controls into a choice without changing anything. The fields that depend on the
// moment, such as the start of today and the seed, are left to startDrill, and the verb pattern is
// not part of the choice but is read separately by cmdStart_Click.
study::DrillChoice frmDrill::choiceShown() const
{
    study::DrillChoice choice;
    // Cleared before the bits are set, so that only the ticked boxes count. Tense t is bit t: with
    // tenses 0 and 2 ticked the mask is 1 | 4 = 5.
    choice.tenses = 0;
    for (int t = 0; t < Item::Tenses; ++t)
        if (chkTense[static_cast<std::size_t>(t)]->isChecked())
            choice.tenses = static_cast<std::uint8_t>(choice.tenses | (1u << t));
    choice.vosotros = cboPersons->currentIndex() == AllPersons;
    choice.verbs = VerbsEntries[cboVerbs->currentIndex()].verbs;
    choice.firstRecord = spnFirst->value();
    choice.lastRecord = spnLast->value();
    choice.lastAdded = spnLastAdded->value();
    choice.questions = QuestionCounts[cboQuestions->currentIndex()];
    choice.accentCountsAsRight = chkAccentRight->isChecked();
    // A mask of its own, counted again from bit 0: the first tense outside the table is bit 0
    // here, not the bit after the last table tense.
    choice.drillOnlyTenses = 0;
    for (int t = 0; t < Item::DrillOnlyTenses; ++t)
        if (chkDrillOnly[static_cast<std::size_t>(t)]->isChecked())
            choice.drillOnlyTenses = static_cast<std::uint8_t>(choice.drillOnlyTenses | (1u << t));
    // 聞き取り asks and schedules as 形を書く does; only the question is heard.
    choice.mode = cboMode->currentIndex() == ListenEntry ? study::DrillChoice::Mode::Write
                                                         : static_cast<study::DrillChoice::Mode>(cboMode->currentIndex());
    // Taken from the entry's data, because the combo's index does not match the class's value.
    choice.weakKind = static_cast<study::Mistake>(cboWeak->currentData().toInt());
    choice.newPerDay = spnNewPerDay->value();
    return choice;
}

// Stores what restoreChoice reads, under the same keys. The retention, the new items a day and the
// accent rule are missing here because the settings page writes them itself.
void frmDrill::keepChoice() const
{
    const study::DrillChoice choice = choiceShown();
    Settings::writeInt(key("tenses"), choice.tenses);
    Settings::writeInt(key("persons"), cboPersons->currentIndex());
    Settings::writeInt(key("verbs"), cboVerbs->currentIndex());
    Settings::writeInt(key("firstRecord"), choice.firstRecord);
    Settings::writeInt(key("lastRecord"), choice.lastRecord);
    Settings::writeInt(key("lastAdded"), choice.lastAdded);
    // The count is stored, not the combo's index, so the value keeps its meaning if the list of
    // counts changes.
    Settings::writeInt(key("questions"), choice.questions);
    Settings::writeInt(key("drillOnlyTenses"), choice.drillOnlyTenses);
    // The combo's index and not choice.mode: choiceShown turns listening into writing, and the
    // difference would be lost.
    Settings::writeInt(key("mode"), cboMode->currentIndex());
    Settings::writeString(key("pattern"), cboPattern->currentData().toString());
    Settings::writeInt(key("weak"), cboWeak->currentData().toInt());
}

// Puts the remembered choice back into the controls, with a default and bounds for each number, so
// the indexes stay within their lists. It must run after the pages are built and before the window
// is used.
void frmDrill::restoreChoice()
{
    const int tenses = Settings::readInt(key("tenses"), 0xFF, 0, 0xFF);
    // Reads the mask back bit by bit: 5 ticks tenses 0 and 2 and clears the others. The default of
    // 0xFF ticks them all.
    for (int t = 0; t < Item::Tenses; ++t)
        chkTense[static_cast<std::size_t>(t)]->setChecked(tenses & (1 << t));
    cboPersons->setCurrentIndex(Settings::readInt(key("persons"), AllPersons, AllPersons, WithoutVosotros));
    // Changing the index also runs showRows, which enables the fields that belong to this entry.
    // The disabled ones still take the values set below.
    cboVerbs->setCurrentIndex(Settings::readInt(key("verbs"), 0, 0, VerbsEntryCount - 1));
    spnFirst->setValue(Settings::readInt(key("firstRecord"), 1, 1, Item::MaxRecord));
    spnLast->setValue(Settings::readInt(key("lastRecord"), Item::MaxRecord, 1, Item::MaxRecord));
    spnLastAdded->setValue(Settings::readInt(key("lastAdded"), 20, 1, Item::MaxRecord));
    const int questions = Settings::readInt(key("questions"), QuestionCounts[FirstQuestionsEntry], 1, 1000);
    // A stored count that matches no entry, such as 30, leaves the combo on the entry chosen when
    // it was built.
    for (int i = 0; i < static_cast<int>(std::size(QuestionCounts)); ++i)
        if (QuestionCounts[i] == questions)
            cboQuestions->setCurrentIndex(i);
    const int drillOnly = Settings::readInt(key("drillOnlyTenses"), 0, 0, 0xFF);
    for (int t = 0; t < Item::DrillOnlyTenses; ++t)
        chkDrillOnly[static_cast<std::size_t>(t)]->setChecked(drillOnly & (1 << t));
    cboMode->setCurrentIndex(Settings::readInt(key("mode"), 0, 0, ModeCount - 1));
    // A pattern the program no longer knows is none.
    const int pattern = cboPattern->findData(Settings::readString(key("pattern"), QString()));
    // findData gives -1 for a key that is not in the list, and entry 0 means all patterns, so both
    // end on entry 0.
    cboPattern->setCurrentIndex(pattern > 0 ? pattern : 0);
    const int weak = cboWeak->findData(Settings::readInt(key("weak"), static_cast<int>(study::Mistake::AccentOnly),
                                                         0, study::MistakeCount - 1));
    // A stored 0 is None, which has no entry; findData then gives -1 and the first class is shown.
    cboWeak->setCurrentIndex(weak >= 0 ? weak : 0);
}

// Starts a drill from the controls. It is reached by the button and, through eventFilter, by Enter
// on the choice page. The choice is kept only after it has passed the test for tenses, so a choice
// that cannot start is not remembered.
void frmDrill::cmdStart_Click()
{
    if (pages->currentIndex() != ChoicePage)
        return;
    const study::DrillChoice choice = choiceShown();
    if (choice.tenses == 0 && choice.drillOnlyTenses == 0) {
        lblChoice->setText(QStringLiteral("時制を一つ以上選んでください"));
        chkTense[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    keepChoice();
    // Has to be set here, because the choice passed on says Write for both writing and listening.
    listening_ = cboMode->currentIndex() == ListenEntry;
    const QString pattern = cboPattern->currentData().toString();
    // No key gives an empty list, which startDrill takes as all verbs; otherwise the list holds
    // the one chosen pattern.
    startDrill(choice, pattern.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{pattern.toStdString()});
}

// Drills the reviews that are due, whatever the choice page shows: the choice starts from its
// defaults and takes only the accent rule from the controls. The remembered choice is left as it
// is.
void frmDrill::cmdToday_Click()
{
    if (pages->currentIndex() != ChoicePage)
        return;
    study::DrillChoice choice;
    choice.verbs = study::DrillChoice::Verbs::Due;
    choice.accentCountsAsRight = chkAccentRight->isChecked();
    // Every review due today, however many.
    choice.questions = Item::MaxRecord * Item::FormsPerVerb;
    listening_ = false;
    startDrill(choice, {});
}

// Builds a new drill from the mistakes of the last one. listening_ is not touched, so a listening
// drill is heard again. No pattern is passed, as the items already name their verbs.
void frmDrill::cmdRetry_Click()
{
    if (pages->currentIndex() != SummaryPage || !drill_ || drill_->mistakes().empty())
        return;
    // Exactly the items answered wrong, in the drill's own mode.
    study::DrillChoice choice = choice_;
    choice.verbs = study::DrillChoice::Verbs::Items;
    // choice_ may itself come from an earlier retry and still hold that one's items. Clearing it
    // leaves only the mistakes of the drill just ended, copied here before startDrill replaces
    // that drill.
    choice.items.clear();
    for (const study::MistakeEntry& m : drill_->mistakes())
        choice.items.push_back(m.item);
    choice.questions = static_cast<int>(choice.items.size());
    startDrill(choice, {});
}

// Common to the start, today's reviews and the retry. The choice is taken by value because the
// fields tied to this moment are filled in here. The order counts: the other machines' answers are
// gathered before the Drill is built, and the page is shown before the first question sets the
// focus.
void frmDrill::startDrill(study::DrillChoice choice, const std::vector<std::string>& patterns)
{
    lblChoice->clear();
    const std::int64_t now = clock_();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(now);
    // Midnight in local time, since a learner's day does not begin at midnight UTC.
    choice.startOfToday = local.date().startOfDay().toSecsSinceEpoch();
    choice.newPerDay = spnNewPerDay->value();
    choice.weakSince = now - WeakDays * study::Day;
    // Milliseconds, so that two drills started within the same second still get different seeds.
    choice.seed = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    // Kept with the moment's fields filled in: askNext and the judging read the mode from it, and
    // cmdRetry_Click builds on it.
    choice_ = choice;
    // The other machines' answers that came since, so that their reviews
    // count in what is due.
    if (database_) {
        // A failure here does not stop the start. tellLost has then set database_ to null, and
        // that is what the Drill below is given.
        try {
            database_->gather(study::StudyDatabase::othersBeside(dataFile_, machine_));
        } catch (const study::StudyError& error) {
            tellLost(error);
        }
    }
    // The Drill gets a plain pointer, so the database stays this window's own and must outlive the
    // Drill's use of it; the pointer may be null. Forms are fetched through the callback one item
    // at a time, from the table as it stands at that moment.
    drill_ = std::make_unique<study::Drill>(database_.get(), patterns.empty() ? source_.verbs() : source_.verbs(patterns),
                                            choice, [this](const Item& item) { return source_.form(item); },
                                            source_.classifier());
    drill_->setInfinitives([this](int record) { return source_.infinitive(record); });
    // The voice starts now, in the background, for the first answer.
    if (speech_ && (listening_ || Settings::drillSpeaks()))
        speech_->load();
    // Building the Drill can already fail on the database. It is told and dropped here, and since
    // askNext looks for an error only while database_ is set, the same error is not told twice.
    if (const auto& error = drill_->recordingError()) {
        MsgBox(QString::fromStdString(error->message()));
        database_.reset();
    }
    // txtAnswer is only a first guess at the focus. askNext moves it when all persons are asked,
    // and goes straight on to the summary when there is nothing to ask.
    showPage(QuestionPage, txtAnswer);
    askNext();
}

QString frmDrill::itemText(const Item& item)
{
    return QStringLiteral("%1 ／ %2 ／ %3")
        .arg(fromU16(source_.infinitive(item.record)), fromU16(tenseName(item.tense)), fromU16(vocabulary::personName(item.tense, item.person)));
}

// Fetches the next question and puts the whole page back to its unanswered state, or shows the
// summary when none is left. All fields are reset whatever the mode, because a later drill in
// another mode uses the same ones.
void frmDrill::askNext()
{
    source_.forget();
    question_ = drill_->next(clock_());
    // Picking the question can lose the database too (a review's item is
    // checked before its schedule may be dropped, and reading can fail):
    // told as an answer's failure is.
    if (database_ && drill_->recordingError())
        tellLost(*drill_->recordingError());
    if (!question_) {
        showSummary();
        return;
    }
    const Item& item = question_->item;
    const auto mode = choice_.mode;
    const bool recognize = mode == study::DrillChoice::Mode::Recognize;
    const bool allPersons = mode == study::DrillChoice::Mode::AllPersons;
    // Tested before the modes, since listening runs as Write; the last branch would print the item
    // that is meant to be recognised by ear.
    if (listening_)
        lblQuestion->setText(QStringLiteral("聞こえた形を書いてください（F9 でもう一度聞けます）"));
    else if (recognize)
        lblQuestion->setText(fromU16(question_->form));
    else if (allPersons)
        lblQuestion->setText(QStringLiteral("%1 ／ %2").arg(fromU16(source_.infinitive(item.record)),
                                                           fromU16(tenseName(item.tense))));
    else
        lblQuestion->setText(itemText(item));
    lblProgress->setText(QStringLiteral("%1 / %2%3")
                             .arg(drill_->asked())
                             .arg(drill_->planned())
                             .arg(question_->due ? QStringLiteral("（復習）") : QString()));
    lblResult->clear();
    lblRule->clear();
    txtAnswer->setVisible(!allPersons);
    txtAnswer->setReadOnly(false);
    txtAnswer->clear();
    txtAnswer->setPlaceholderText(recognize ? QStringLiteral("不定詞を入力してください")
                                            : QStringLiteral("答えを入力してください"));
    cboAnswerTense->setVisible(recognize);
    cboAnswerPerson->setVisible(recognize);
    rowRecognize_->setVisible(recognize);
    cboAnswerTense->setEnabled(true);
    cboAnswerPerson->setEnabled(true);
    // No entry is selected, so the last answer is not carried over and judgeRecognize can insist
    // on a choice being made.
    cboAnswerTense->setCurrentIndex(-1);
    cboAnswerPerson->setCurrentIndex(-1);
    QWidget* first = txtAnswer;
    for (int p = 0; p < Item::Persons; ++p) {
        const auto k = static_cast<std::size_t>(p);
        // A question may hold fewer items than there are persons. With five items, fields 0 to 4
        // are shown and any beyond them hidden; in the other modes all of them are hidden.
        const bool asked = allPersons && static_cast<std::size_t>(p) < question_->items.size();
        lblPersons[k]->setVisible(asked);
        txtPersons[k]->setVisible(asked);
        lblPersonResults[k]->setVisible(asked);
        lblPersonResults[k]->clear();
        if (!asked)
            continue;
        lblPersons[k]->setText(
            fromU16(vocabulary::personName(question_->items[k].tense, question_->items[k].person)));
        txtPersons[k]->clear();
        txtPersons[k]->setReadOnly(false);
        if (p == 0)
            first = txtPersons[k];
    }
    setFocusProxy(first);
    first->setFocus(Qt::OtherFocusReason);
    // From here on Enter judges again instead of stepping on. It is cleared before the form is
    // spoken, so the question is complete by the time it is heard.
    answered_ = false;
    if (listening_)
        say(fromU16(question_->form));
}

// Enter has two meanings. The first press judges and the judging method sets answered_; the next
// press moves on. A judging method that finds the answer incomplete returns without setting it, so
// the same question stays open and nothing is recorded.
void frmDrill::txtAnswer_Enter()
{
    if (!drill_ || !question_)
        return;
    if (answered_) {
        askNext();
        return;
    }
    switch (choice_.mode) {
    case study::DrillChoice::Mode::Write:
        judgeWrite();
        break;
    case study::DrillChoice::Mode::Recognize:
        judgeRecognize();
        break;
    case study::DrillChoice::Mode::AllPersons:
        judgeAllPersons();
        break;
    }
}

namespace {

// Between a form and why it is what it is, as the card's tooltips put it.
const QString WhySeparator = QStringLiteral(" — ");

// Right says nothing more, as the learner has just typed the form. An accent slip shows the form
// and whether it counts, which depends on the setting at the drill's start. Wrong leaves the
// switch for the return at the end.
QString resultText(const study::AnswerResult& result)
{
    const QString form = fromU16(result.form);
    switch (result.outcome) {
    case study::Outcome::Right:
        return QStringLiteral("正解");
    case study::Outcome::AccentOnly:
        return QStringLiteral("アクセントだけ違います：%1（%2）")
            .arg(form, result.countedRight ? QStringLiteral("正解に数えます") : QStringLiteral("不正解に数えます"));
    case study::Outcome::Wrong:
        break;
    }
    return QStringLiteral("不正解：%1").arg(form);
}

} // namespace

// Gives the reason with the separator already in front, or nothing at all, so a caller can append
// it without testing. showSummary takes the separator off where the reason stands alone.
QString frmDrill::whyText(const study::Item& item)
{
    const std::u16string reason = source_.reason(item);
    return reason.empty() ? QString() : WhySeparator + fromU16(reason);
}

// Judges one typed form, then gathers the result, the class of the mistake, the rule and the
// reason into the two labels. Every return before the answer is passed on leaves the question
// open.
void frmDrill::judgeWrite()
{
    const QString typed = txtAnswer->text();
    // Nothing typed is no answer: a stray Enter judges nothing.
    if (typed.trimmed().isEmpty()) {
        lblResult->setText(QStringLiteral("答えを入力してください"));
        return;
    }
    const study::AnswerResult result = drill_->answer(toU16(typed), clock_());
    // Set right after judging and before speakAnswer, which reads it to tell whether the form may
    // be spoken.
    answered_ = true;
    txtAnswer->setReadOnly(true);
    QString shown = resultText(result);
    // The class when it tells more than the form does.
    if (result.mistake != study::Mistake::None && result.mistake != study::Mistake::AccentOnly
        && result.mistake != study::Mistake::Other)
        shown += QStringLiteral("（%1）").arg(QString::fromUtf16(MistakeNames[static_cast<int>(result.mistake)]));
    source_.forget();
    // Empty where the table and the rules agree. When it is not, the reason belongs to the rules'
    // form, so it goes beside that form in lblRule and not under the result.
    const std::u16string rule = source_.ruleDiffers(question_->item);
    // Why the right answer is what it is, on a line of its own; where the
    // table's form is not the rules', why the rules' is, beside theirs.
    if (!rule.empty())
        lblRule->setText(QStringLiteral("規則では %1").arg(fromU16(rule)) + whyText(question_->item));
    else if (result.outcome != study::Outcome::Right)
        if (const std::u16string reason = source_.reason(question_->item); !reason.empty())
            shown += QStringLiteral("\n理由：%1").arg(fromU16(reason));
    // What was heard, now that it is answered.
    if (listening_)
        shown += QStringLiteral("\n%1").arg(itemText(question_->item));
    lblResult->setText(shown);
    speakAnswer();
    // Comes last, so that the result is already on the page when the message appears. The answer
    // has been judged all the same; only its recording failed.
    if (result.recordingFailed)
        tellLost(*result.recordingFailed);
}

// All three parts are needed before anything is judged. The tense is passed by its data and the
// person by its index, as the two combos were filled.
void frmDrill::judgeRecognize()
{
    const QString typed = txtAnswer->text();
    if (typed.trimmed().isEmpty() || cboAnswerTense->currentIndex() < 0 || cboAnswerPerson->currentIndex() < 0) {
        lblResult->setText(QStringLiteral("不定詞を入力し、時制と人称を選んでください"));
        return;
    }
    const study::AnswerResult result = drill_->recognize(toU16(typed.trimmed()), cboAnswerTense->currentData().toInt(),
                                                         cboAnswerPerson->currentIndex(), clock_());
    answered_ = true;
    txtAnswer->setReadOnly(true);
    cboAnswerTense->setEnabled(false);
    cboAnswerPerson->setEnabled(false);
    // Disabling the combos takes the focus from the one that had it. The text field gets it, so
    // that the next Enter goes on to the next question.
    txtAnswer->setFocus(Qt::OtherFocusReason);
    const QString right = itemText(question_->item);
    switch (result.outcome) {
    case study::Outcome::Right:
        lblResult->setText(QStringLiteral("正解：%1").arg(right));
        break;
    case study::Outcome::AccentOnly:
        lblResult->setText(QStringLiteral("アクセントだけ違います：%1").arg(right));
        break;
    case study::Outcome::Wrong:
        lblResult->setText(QStringLiteral("不正解：%1").arg(right));
        break;
    }
    speakAnswer();
    if (result.recordingFailed)
        tellLost(*result.recordingFailed);
}

// Judges all the persons' fields together. One filled field is enough: with four of six typed, the
// two blank ones are passed on as empty answers. The list keeps one entry for each item, in the
// same order, so that result k belongs to field k.
void frmDrill::judgeAllPersons()
{
    const std::size_t count = question_->items.size();
    std::vector<std::u16string> typed;
    bool any = false;
    for (std::size_t k = 0; k < count; ++k) {
        typed.push_back(toU16(txtPersons[k]->text()));
        any = any || !txtPersons[k]->text().trimmed().isEmpty();
    }
    if (!any) {
        lblResult->setText(QStringLiteral("答えを入力してください"));
        return;
    }
    const std::vector<study::AnswerResult> results = drill_->answerAll(typed, clock_());
    answered_ = true;
    int right = 0;
    // Bounded by both lengths, so neither the results nor the fields are overrun if the two ever
    // differ.
    for (std::size_t k = 0; k < results.size() && k < count; ++k) {
        txtPersons[k]->setReadOnly(true);
        QString shown = resultText(results[k]);
        // The reason explains the rules' form: left out where the table's differs.
        if (results[k].outcome != study::Outcome::Right && k < question_->items.size()
            && source_.ruleDiffers(question_->items[k]).empty())
            shown += whyText(question_->items[k]);
        lblPersonResults[k]->setText(shown);
        // Adds 1 or 0. With four right and one accent slip that is counted as right, the total is
        // 5; where slips do not count it stays 4.
        right += results[k].outcome == study::Outcome::Right || results[k].countedRight;
    }
    lblResult->setText(QStringLiteral("%1 人称中 %2 つ正解").arg(count).arg(right));
    speakAnswer();
    // One failure can mark several of the results, but the learner is told only of the first.
    for (const study::AnswerResult& result : results)
        if (result.recordingFailed) {
            tellLost(*result.recordingFailed);
            break;
        }
}

// Names the nearest day with reviews and how many fall on it. The label is cleared first, so an
// outdated word does not stay when there is no database or reading fails.
void frmDrill::showNextDue()
{
    lblNextDue->clear();
    if (!database_)
        return;
    const std::int64_t now = clock_();
    std::vector<int> days;
    try {
        // The offset makes the days change at local midnight. Element 0 is today, element 1
        // tomorrow, and so on.
        days = database_->dueByDay(now, DueDaysAhead, utcOffsetAt(now));
    } catch (const study::StudyError&) {
        // Told when the drill uses it; the word on the reviews is left out.
        return;
    }
    // Stops at the first day that has any: 0, 0, 3 skips today and tomorrow and shows the date two
    // days ahead with 3.
    for (std::size_t d = 0; d < days.size(); ++d) {
        if (days[d] == 0)
            continue;
        QString when;
        if (d == 0)
            when = QStringLiteral("今日");
        else if (d == 1)
            when = QStringLiteral("明日");
        else
            when = QDateTime::fromSecsSinceEpoch(now).date().addDays(static_cast<qint64>(d)).toString(
                QStringLiteral("M月d日"));
        lblNextDue->setText(QStringLiteral("復習：%1 %2 件").arg(when).arg(days[d]));
        return;
    }
    lblNextDue->setText(QStringLiteral("復習の予定はありません"));
}

// Takes the window's side of a lost database: afterwards database_ is null, so later steps skip it
// and the failure is not reported again.
void frmDrill::tellLost(const study::StudyError& error)
{
    // The drill has let go of the database already; the window follows,
    // so the learner is told once and the window shows it is not recording.
    database_.reset();
    MsgBox(QString::fromStdString(error.message()));
}

// Ends a running drill early. The question still open is dropped without being judged. The page is
// tested because Esc arrives here from the choice and the summary as well, where drill_ may not
// exist yet.
void frmDrill::stop()
{
    if (pages->currentIndex() != QuestionPage)
        return;
    showSummary();
}

// Shows the results of the drill just ended. It relies on drill_ being set, which holds because it
// is reached only after startDrill has made one.
void frmDrill::showSummary()
{
    // With no question, a late Enter or a request to speak finds nothing to work on.
    question_.reset();
    const study::DrillSummary& summary = drill_->summary();
    QString text = QStringLiteral("結果　") + tallyText(summary.total());
    // Nothing was asked, so the row of zeros is replaced by the possible causes.
    if (drill_->asked() == 0)
        text = QStringLiteral("出題できる活用形がありません（選んだ時制・人称・動詞の活用形が空か、"
                              "復習の時期が来た項目がありません）");
    // Covers the table's tenses and those made by the rules; tenses that were not asked get no
    // line.
    for (int t = 0; t < Item::AllTenses; ++t) {
        const study::Tally& tally = summary.tenses[static_cast<std::size_t>(t)];
        if (tally.total() != 0)
            text += QStringLiteral("\n%1　%2").arg(fromU16(tenseName(t)), tallyText(tally));
    }
    QString classes;
    for (int m = static_cast<int>(study::Mistake::AccentOnly); m < study::MistakeCount; ++m)
        if (const int n = summary.mistakes[static_cast<std::size_t>(m)])
            classes += QStringLiteral("　%1 %2").arg(QString::fromUtf16(MistakeNames[m])).arg(n);
    if (!classes.isEmpty())
        text += QStringLiteral("\n間違いの種類") + classes;
    if (!drill_->recording())
        text += QStringLiteral("\n（この練習は記録されていません）");
    // A database that failed is not tried again while the window lives;
    // the drill has let go of it already.
    if (drill_->recordingError())
        database_.reset();
    lblSummary->setText(text);
    lstMistakes->clear();
    // The table may have been stored to while the drill ran.
    source_.forget();
    // A reference into the drill, valid until the next startDrill replaces it; the rows below copy
    // what they show.
    const std::vector<study::MistakeEntry>& mistakes = drill_->mistakes();
    for (const study::MistakeEntry& m : mistakes) {
        // 形を見分ける: what the learner named, beside the form shown.
        const QString typed = m.named ? QStringLiteral("%1（%2）").arg(fromU16(m.typed), itemText(*m.named))
                                      : fromU16(m.typed);
        const std::u16string rule = source_.ruleDiffers(m.item);
        // Three cases follow. Where the table differs, the rules' form comes first and the reason
        // follows its separator; with a reason alone, the separator is cut off the front; with
        // neither, the cell stays empty.
        QString why = whyText(m.item);
        if (!rule.empty())
            why = QStringLiteral("規則では %1").arg(fromU16(rule)) + why;
        else if (why.startsWith(WhySeparator))
            why.remove(0, WhySeparator.size());
        // Given the list as its parent, the row is added to it and deleted with it, so clear()
        // above is enough to remove the last drill's rows.
        auto* row = new QTreeWidgetItem(lstMistakes, {itemText(m.item), typed, fromU16(m.form),
                                                      QString::fromUtf16(MistakeNames[static_cast<int>(m.mistake)]), why});
        row->setFont(1, formFont(MsMincho, 11));
        row->setFont(2, formFont(MsMincho, 11));
    }
    // Done after the rows are in, as the widths are taken from their contents.
    for (int c = 0; c < lstMistakes->columnCount(); ++c)
        lstMistakes->resizeColumnToContents(c);
    lstMistakes->setVisible(!mistakes.empty());
    cmdRetry->setVisible(!mistakes.empty());
    // The focus goes to cmdAgain and not to cmdRetry, which is hidden when there were no mistakes.
    showPage(SummaryPage, cmdAgain);
}

} // namespace ui

namespace ui {

// The pointer is only borrowed and may be null, which leaves the window without speech. To keep
// the choice's listening entry right from the start, the availability is shown once here and again
// at each change the signal reports.
void frmDrill::setSpeech(Speech* speech)
{
    speech_ = speech;
    // Started as the window is first opened, in the background: 聞き取り
    // is greyed before it is chosen, if there is no speech.
    if (speech_) {
        connect(speech_, &Speech::availabilityChanged, this, [this] { showSpeechAvailability(); });
        speech_->load();
    }
    showSpeechAvailability();
}

// Brings the listening entry and the speak button in line with the speech, and gives the reason as
// a tooltip where they are disabled. A drill already running is not changed, since it goes by
// listening_ and not by the combo.
void frmDrill::showSpeechAvailability()
{
    const bool off = !speech_ || speech_->unavailable();
    const QString reason = !speech_ ? QStringLiteral("音声がありません") : speech_->reason();
    // A combo box's own model is a QStandardItemModel, which can disable a single entry. With any
    // other model the cast gives null and the entry is left as it is.
    if (auto* model = qobject_cast<QStandardItemModel*>(cboMode->model()))
        if (QStandardItem* listen = model->item(ListenEntry)) {
            listen->setEnabled(!off);
            listen->setToolTip(off ? reason : QString());
        }
    cmdSpeak->setEnabled(!off);
    cmdSpeak->setToolTip(off ? reason : QString());
    // A 聞き取り remembered from a machine with speech is 形を書く here.
    if (off && cboMode->currentIndex() == ListenEntry)
        cboMode->setCurrentIndex(static_cast<int>(study::DrillChoice::Mode::Write));
}

void frmDrill::say(const QString& text)
{
    if (speech_)
        speech_->say(text);
}

// What is spoken must not give the answer away. Before answering, the form is heard only when it
// is itself the question, in listening and recognising; in the other modes it is the infinitive.
// After answering, all of the question's forms are spoken.
void frmDrill::speakQuestion()
{
    if (pages->currentIndex() != QuestionPage || !question_)
        return;
    if (answered_) {
        QStringList forms;
        // When the question has no list of forms, its single form is wrapped in a list of one, so
        // the loop serves both cases.
        for (const std::u16string& form : question_->forms.empty() ? std::vector{question_->form} : question_->forms)
            forms << fromU16(form);
        say(forms.join(QStringLiteral(", ")));
        return;
    }
    if (listening_ || choice_.mode == study::DrillChoice::Mode::Recognize)
        say(fromU16(question_->form));
    else
        say(fromU16(source_.infinitive(question_->item.record)));
}

// Called by the judging methods once answered_ is set, so it is the forms that are spoken. The
// setting governs only this automatic speech; the button works without it.
void frmDrill::speakAnswer()
{
    if (!Settings::drillSpeaks() || !question_)
        return;
    speakQuestion();
}

} // namespace ui
