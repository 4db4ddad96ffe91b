#include "frmDrill.h"

#include <ctime>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTreeWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "study/StudyError.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/MessageBox.h"
#include "toolkit/TextField.h"
#include "vocabulary/Names.h"
#include "ui/card/AccentKeys.h"
#include "ui/common/Settings.h"
#include "StudyWindows.h"
#include "ui/common/Texts.h"

namespace ui {

using namespace toolkit;
using study::Item;
using vocabulary::PersonNames;
using vocabulary::TenseNames;

namespace {

// The persons combo's entries, in their order.
enum PersonsEntry { AllPersons, WithoutVosotros };

// The verbs combo's entries, in their order: the text and what it chooses.
struct VerbsEntry {
    const char16_t* text;
    study::DrillChoice::Verbs verbs;
};
const VerbsEntry VerbsEntries[] = {
    {u"すべての動詞", study::DrillChoice::Verbs::All},
    {u"復習の時期が来たもの", study::DrillChoice::Verbs::Due},
    {u"番号の範囲", study::DrillChoice::Verbs::Range},
    {u"最後に登録したもの", study::DrillChoice::Verbs::LastAdded},
};
constexpr int VerbsEntryCount = static_cast<int>(std::size(VerbsEntries));

// The questions combo's entries, and the one chosen at first (20).
const int QuestionCounts[] = {10, 20, 50};
const int FirstQuestionsEntry = 1;

// The mistakes' classes as the summary names them, by study::Mistake.
const char16_t* const MistakeNames[study::MistakeCount] = {
    u"", u"アクセント", u"語幹", u"語尾", u"人称", u"時制", u"綴り", u"その他",
};

// The keys of the remembered choice, in the drill's group.
QString key(const char* name) { return QString::fromLatin1(frmDrill::SettingsGroup) + u'/' + QLatin1String(name); }

// Due reviews looked for this many days ahead for the word on the next ones.
constexpr int DueDaysAhead = 366;

int utcOffsetAt(std::int64_t now) { return QDateTime::fromSecsSinceEpoch(now).offsetFromUtc(); }

QString tallyText(const study::Tally& t)
{
    return QStringLiteral("正解 %1　アクセントのみ %2　不正解 %3").arg(t.right).arg(t.accentOnly).arg(t.wrong);
}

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

ChildWindow<frmDrill> makeDrill(toolkit::MdiFrame& frame, editing::ModRecord& modRecord, const std::string& dataFile)
{
    auto* drill = new frmDrill(frame, modRecord, study::StudyDatabase::pathBeside(dataFile));
    return {std::unique_ptr<toolkit::ChildForm>(drill), drill};
}

frmDrill::frmDrill(toolkit::MdiFrame& frame, editing::ModRecord& record, std::string studyPath)
    : ChildForm(&frame, Border::Sizable)
    , source_(record)
    , studyPath_(std::move(studyPath))
    , clock_([] { return static_cast<std::int64_t>(std::time(nullptr)); })
{
    setFormName(QStringLiteral("frmDrill"));
    setCaption(QStringLiteral("活用練習"));
    setBackColor(LightGreen);
    setFont(formFont(MsPGothic, 9.75));

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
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
    connect(escape, &QShortcut::activated, this, [this] {
        if (pages->currentIndex() == SettingsPage)
            cmdSettingsBack->click();
        else
            stop();
    });
    // A held Enter repeats: one press is one answer, one step on.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    setFocusProxy(chkTense[0]);
}

frmDrill::~frmDrill() = default;

bool frmDrill::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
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
        }
    }
    return ChildForm::eventFilter(watched, event);
}

void frmDrill::buildChoice(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    form->setContentsMargins(4, 4, 4, 4);
    form->setSpacing(4);

    auto* tenses = new QGridLayout;
    tenses->setVerticalSpacing(2);
    for (int t = 0; t < Item::Tenses; ++t) {
        auto* box = new QCheckBox(fromU16(TenseNames[t]), page);
        box->setObjectName(QStringLiteral("chkTense_%1").arg(t));
        box->setChecked(true);
        tenses->addWidget(box, t / 4, t % 4);
        chkTense[static_cast<std::size_t>(t)] = box;
    }
    form->addWidget(buddyLabel(QStringLiteral("時制(&J)"), chkTense[0], page));
    form->addLayout(tenses);

    // Two columns of label and field: the rows keep their height.
    auto* rows = new QGridLayout;
    rows->setVerticalSpacing(4);
    rows->setColumnStretch(1, 1);
    rows->setColumnStretch(3, 1);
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

    cboVerbs = combo("cboVerbs");
    for (const VerbsEntry& entry : VerbsEntries)
        cboVerbs->addItem(QString::fromUtf16(entry.text));
    addRow(1, 0, QStringLiteral("動詞(&O)"), cboVerbs);

    auto spin = [page](const char* name, int value) {
        auto* s = new QSpinBox(page);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(1, Item::MaxRecord);
        s->setValue(value);
        return s;
    };
    spnFirst = spin("spnFirst", 1);
    spnLast = spin("spnLast", Item::MaxRecord);
    auto* range = new QHBoxLayout;
    range->addWidget(spnFirst, 1);
    range->addWidget(new QLabel(QStringLiteral("～"), page));
    range->addWidget(spnLast, 1);
    addRow(2, 0, QStringLiteral("番号(&B)"), spnFirst, range);
    spnLastAdded = spin("spnLastAdded", 20);
    addRow(2, 1, QStringLiteral("最後の件数(&L)"), spnLastAdded);

    cboQuestions = combo("cboQuestions");
    for (int n : QuestionCounts)
        cboQuestions->addItem(QStringLiteral("%1 問").arg(n));
    cboQuestions->setCurrentIndex(FirstQuestionsEntry);
    addRow(3, 0, QStringLiteral("問題数(&Q)"), cboQuestions);
    form->addLayout(rows);

    auto showRows = [this] {
        const auto verbs = VerbsEntries[cboVerbs->currentIndex()].verbs;
        spnFirst->setEnabled(verbs == study::DrillChoice::Verbs::Range);
        spnLast->setEnabled(verbs == study::DrillChoice::Verbs::Range);
        spnLastAdded->setEnabled(verbs == study::DrillChoice::Verbs::LastAdded);
    };
    connect(cboVerbs, &QComboBox::currentIndexChanged, this, showRows);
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
        retentionShown_ = spnRetention->value();
        showPage(SettingsPage, chkAccentRight);
    });
    buttons->addWidget(cmdSettings);
    lblNextDue = new QLabel(page);
    lblNextDue->setObjectName(QStringLiteral("lblNextDue"));
    buttons->addWidget(lblNextDue, 1);
    form->addLayout(buttons);

    lblChoice = new QLabel(page);
    lblChoice->setObjectName(QStringLiteral("lblChoice"));
    lblChoice->setWordWrap(true);
    form->addWidget(lblChoice);
    form->addStretch();
}

void frmDrill::buildSettings(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    chkAccentRight = new QCheckBox(QStringLiteral("アクセントだけの違いを正解に数える(&U)"), page);
    chkAccentRight->setObjectName(QStringLiteral("chkAccentRight"));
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
    connect(spnNewPerDay, &QSpinBox::valueChanged, this, [](int n) { Settings::setNewItemsPerDay(n); });
    rows->addWidget(buddyLabel(QStringLiteral("1 日の新しい項目(&Y)"), spnNewPerDay, page), 0, 0);
    rows->addWidget(spnNewPerDay, 0, 1);
    spnRetention = new QSpinBox(page);
    spnRetention->setObjectName(QStringLiteral("spnRetention"));
    spnRetention->setRange(70, 99);
    spnRetention->setValue(Settings::desiredRetentionPercent());
    spnRetention->setSuffix(QStringLiteral(" %"));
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
        showNextDue();
        showPage(ChoicePage, cmdSettings);
    });
    auto* back = new QHBoxLayout;
    back->addWidget(cmdSettingsBack);
    back->addStretch();
    form->addLayout(back);
    form->addStretch();
}

void frmDrill::buildQuestion(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    lblProgress = new QLabel(page);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    form->addWidget(lblProgress);
    lblQuestion = new QLabel(page);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setFont(formFont(MsMincho, 14));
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
    lblResult = new QLabel(page);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setFont(formFont(MsMincho, 12));
    lblResult->setWordWrap(true);
    form->addWidget(lblResult);
    lblRule = new QLabel(page);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblRule->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(lblRule);
    form->addWidget(new QLabel(QStringLiteral("Enter で答え、もう一度 Enter で次へ。Esc で終わります。"), page));
    form->addStretch();
}

void frmDrill::buildSummary(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    lblSummary = new QLabel(page);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextFormat(Qt::PlainText);
    form->addWidget(lblSummary);
    lstMistakes = new QTreeWidget(page);
    lstMistakes->setObjectName(QStringLiteral("lstMistakes"));
    lstMistakes->setAccessibleName(QStringLiteral("間違えたもの"));
    lstMistakes->setRootIsDecorated(false);
    lstMistakes->setHeaderLabels(
        {QStringLiteral("問題"), QStringLiteral("入力"), QStringLiteral("表の形"), QStringLiteral("種類")});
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

void frmDrill::openDatabase()
{
    try {
        database_ = std::make_unique<study::StudyDatabase>(studyPath_);
    } catch (const study::StudyError& error) {
        database_.reset();
        MsgBox(QString::fromStdString(error.message()));
        return;
    }
    applyParameters(false);
}

void frmDrill::applyParameters(bool reschedule)
{
    if (!database_)
        return;
    // The weights fitted in 学習の記録, if any were kept.
    study::FsrsParameters parameters = database_->parameters();
    parameters.w = Settings::fsrsWeights();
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

study::DrillChoice frmDrill::choiceShown() const
{
    study::DrillChoice choice;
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
    return choice;
}

void frmDrill::keepChoice() const
{
    const study::DrillChoice choice = choiceShown();
    Settings::writeInt(key("tenses"), choice.tenses);
    Settings::writeInt(key("persons"), cboPersons->currentIndex());
    Settings::writeInt(key("verbs"), cboVerbs->currentIndex());
    Settings::writeInt(key("firstRecord"), choice.firstRecord);
    Settings::writeInt(key("lastRecord"), choice.lastRecord);
    Settings::writeInt(key("lastAdded"), choice.lastAdded);
    Settings::writeInt(key("questions"), choice.questions);
}

void frmDrill::restoreChoice()
{
    const int tenses = Settings::readInt(key("tenses"), 0xFF, 1, 0xFF);
    for (int t = 0; t < Item::Tenses; ++t)
        chkTense[static_cast<std::size_t>(t)]->setChecked(tenses & (1 << t));
    cboPersons->setCurrentIndex(Settings::readInt(key("persons"), AllPersons, AllPersons, WithoutVosotros));
    cboVerbs->setCurrentIndex(Settings::readInt(key("verbs"), 0, 0, VerbsEntryCount - 1));
    spnFirst->setValue(Settings::readInt(key("firstRecord"), 1, 1, Item::MaxRecord));
    spnLast->setValue(Settings::readInt(key("lastRecord"), Item::MaxRecord, 1, Item::MaxRecord));
    spnLastAdded->setValue(Settings::readInt(key("lastAdded"), 20, 1, Item::MaxRecord));
    const int questions = Settings::readInt(key("questions"), QuestionCounts[FirstQuestionsEntry], 1, 1000);
    for (int i = 0; i < static_cast<int>(std::size(QuestionCounts)); ++i)
        if (QuestionCounts[i] == questions)
            cboQuestions->setCurrentIndex(i);
}

void frmDrill::cmdStart_Click()
{
    if (pages->currentIndex() != ChoicePage)
        return;
    const study::DrillChoice choice = choiceShown();
    if (choice.tenses == 0) {
        lblChoice->setText(QStringLiteral("時制を一つ以上選んでください"));
        chkTense[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    keepChoice();
    startDrill(choice);
}

void frmDrill::cmdToday_Click()
{
    if (pages->currentIndex() != ChoicePage)
        return;
    study::DrillChoice choice;
    choice.verbs = study::DrillChoice::Verbs::Due;
    choice.accentCountsAsRight = chkAccentRight->isChecked();
    // Every review due today, however many.
    choice.questions = Item::MaxRecord * Item::FormsPerVerb;
    startDrill(choice);
}

void frmDrill::cmdRetry_Click()
{
    if (pages->currentIndex() != SummaryPage || mistakes_.empty())
        return;
    // Until the drill takes a list of items: the mistakes' verbs and tenses.
    study::DrillChoice choice = choiceShown();
    startDrill(choice);
}

void frmDrill::startDrill(const study::DrillChoice& choice)
{
    lblChoice->clear();
    mistakes_.clear();
    drill_ = std::make_unique<study::Drill>(database_.get(), source_.verbs(), choice,
                                            [this](const Item& item) { return source_.form(item); });
    if (const auto& error = drill_->recordingError()) {
        MsgBox(QString::fromStdString(error->message()));
        database_.reset();
    }
    planned_ = choice.questions;
    showPage(QuestionPage, txtAnswer);
    askNext();
}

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
    const std::u16string infinitive = source_.infinitive(item.record);
    lblQuestion->setText(QStringLiteral("%1 ／ %2 ／ %3")
                             .arg(fromU16(infinitive), fromU16(TenseNames[item.tense]),
                                  fromU16(PersonNames[item.person])));
    lblProgress->setText(QStringLiteral("%1 / %2%3")
                             .arg(drill_->asked())
                             .arg(planned_)
                             .arg(question_->due ? QStringLiteral("（復習）") : QString()));
    lblResult->clear();
    lblRule->clear();
    txtAnswer->setReadOnly(false);
    txtAnswer->clear();
    txtAnswer->setFocus(Qt::OtherFocusReason);
    answered_ = false;
}

void frmDrill::txtAnswer_Enter()
{
    if (!drill_ || !question_)
        return;
    if (answered_) {
        askNext();
        return;
    }
    const QString typed = txtAnswer->text();
    // Nothing typed is no answer: a stray Enter judges nothing.
    if (typed.trimmed().isEmpty()) {
        lblResult->setText(QStringLiteral("答えを入力してください"));
        return;
    }
    const study::AnswerResult result = drill_->answer(toU16(typed), clock_());
    answered_ = true;
    txtAnswer->setReadOnly(true);
    const QString form = fromU16(result.form);
    switch (result.outcome) {
    case study::Outcome::Right:
        lblResult->setText(QStringLiteral("正解"));
        break;
    case study::Outcome::AccentOnly:
        lblResult->setText(QStringLiteral("アクセントだけ違います：%1（%2）")
                               .arg(form, result.countedRight ? QStringLiteral("正解に数えます")
                                                              : QStringLiteral("不正解に数えます")));
        break;
    case study::Outcome::Wrong:
        lblResult->setText(QStringLiteral("不正解：%1").arg(form));
        break;
    }
    if (result.outcome != study::Outcome::Right)
        mistakes_.push_back({question_->item, toU16(typed), result.form,
                             result.outcome == study::Outcome::AccentOnly ? study::Mistake::AccentOnly
                                                                          : study::Mistake::Other});
    source_.forget();
    const std::u16string rule = source_.ruleDiffers(question_->item);
    if (!rule.empty())
        lblRule->setText(QStringLiteral("規則では %1").arg(fromU16(rule)));
    if (result.recordingFailed)
        tellLost(*result.recordingFailed);
}

void frmDrill::showNextDue()
{
    lblNextDue->clear();
    if (!database_)
        return;
    const std::int64_t now = clock_();
    std::vector<int> days;
    try {
        days = database_->dueByDay(now, DueDaysAhead, utcOffsetAt(now));
    } catch (const study::StudyError&) {
        // Told when the drill uses it; the word on the reviews is left out.
        return;
    }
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

void frmDrill::tellLost(const study::StudyError& error)
{
    // The drill has let go of the database already; the window follows,
    // so the learner is told once and the window shows it is not recording.
    database_.reset();
    MsgBox(QString::fromStdString(error.message()));
}

void frmDrill::stop()
{
    if (pages->currentIndex() != QuestionPage)
        return;
    showSummary();
}

void frmDrill::showSummary()
{
    question_.reset();
    const study::DrillSummary& summary = drill_->summary();
    QString text = QStringLiteral("結果　") + tallyText(summary.total());
    if (drill_->asked() == 0)
        text = QStringLiteral("出題できる活用形がありません（選んだ時制・人称・動詞の活用形が空か、"
                              "復習の時期が来た項目がありません）");
    for (int t = 0; t < Item::Tenses; ++t) {
        const study::Tally& tally = summary.tenses[static_cast<std::size_t>(t)];
        if (tally.total() != 0)
            text += QStringLiteral("\n%1　%2").arg(fromU16(TenseNames[t]), tallyText(tally));
    }
    if (!drill_->recording())
        text += QStringLiteral("\n（この練習は記録されていません）");
    // A database that failed is not tried again while the window lives;
    // the drill has let go of it already.
    if (drill_->recordingError())
        database_.reset();
    lblSummary->setText(text);
    lstMistakes->clear();
    for (const MistakeShown& m : mistakes_) {
        const QString question = QStringLiteral("%1 ／ %2 ／ %3")
                                     .arg(fromU16(source_.infinitive(m.item.record)), fromU16(TenseNames[m.item.tense]),
                                          fromU16(PersonNames[m.item.person]));
        auto* row = new QTreeWidgetItem(lstMistakes, {question, fromU16(m.typed), fromU16(m.form),
                                                      QString::fromUtf16(MistakeNames[static_cast<int>(m.mistake)])});
        row->setFont(1, formFont(MsMincho, 11));
        row->setFont(2, formFont(MsMincho, 11));
    }
    for (int c = 0; c < lstMistakes->columnCount(); ++c)
        lstMistakes->resizeColumnToContents(c);
    lstMistakes->setVisible(!mistakes_.empty());
    cmdRetry->setVisible(!mistakes_.empty());
    showPage(SummaryPage, cmdAgain);
}

} // namespace ui
