#include "frmDrill.h"

#include <ctime>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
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

// The questions combo's entries, and the one chosen at first (20).
const int QuestionCounts[] = {10, 20, 50};
const int FirstQuestionsEntry = 1;

enum Page { ChoicePage = 0, QuestionPage = 1, SummaryPage = 2 };

QString tallyText(const study::Tally& t)
{
    return QStringLiteral("正解 %1　アクセントのみ %2　不正解 %3").arg(t.right).arg(t.accentOnly).arg(t.wrong);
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
    layout->addWidget(pages);
    for (int p = 0; p < 3; ++p)
        pages->addWidget(new QWidget(pages));
    buildChoice(pages->widget(ChoicePage));
    buildQuestion(pages->widget(QuestionPage));
    buildSummary(pages->widget(SummaryPage));

    // Esc stops the drill wherever the focus is in it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { stop(); });
    // Enter anywhere in the choice starts, as a dialog's default button would.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* start = new QShortcut(QKeySequence(key), pages->widget(ChoicePage));
        start->setContext(Qt::WidgetWithChildrenShortcut);
        connect(start, &QShortcut::activated, this, [this] { cmdStart_Click(); });
    }
    setFocusProxy(chkTense[0]);
}

frmDrill::~frmDrill() = default;

void frmDrill::buildChoice(QWidget* page)
{
    auto* form = new QVBoxLayout(page);
    auto* tenses = new QGridLayout;
    for (int t = 0; t < Item::Tenses; ++t) {
        auto* box = new QCheckBox(fromU16(TenseNames[t]), page);
        box->setObjectName(QStringLiteral("chkTense_%1").arg(t));
        box->setChecked(true);
        tenses->addWidget(box, t / 4, t % 4);
        chkTense[static_cast<std::size_t>(t)] = box;
    }
    form->addWidget(new QLabel(QStringLiteral("時制"), page));
    form->addLayout(tenses);

    auto* rows = new QFormLayout;
    cboPersons = new QComboBox(page);
    cboPersons->setObjectName(QStringLiteral("cboPersons"));
    cboPersons->insertItem(AllPersons, QStringLiteral("すべての人称"));
    cboPersons->insertItem(WithoutVosotros, QStringLiteral("vosotros を除く"));
    rows->addRow(QStringLiteral("人称(&P)"), cboPersons);

    cboVerbs = new QComboBox(page);
    cboVerbs->setObjectName(QStringLiteral("cboVerbs"));
    for (const VerbsEntry& entry : VerbsEntries)
        cboVerbs->addItem(QString::fromUtf16(entry.text));
    rows->addRow(QStringLiteral("動詞(&V)"), cboVerbs);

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
    range->addWidget(spnFirst);
    range->addWidget(new QLabel(QStringLiteral("～"), page));
    range->addWidget(spnLast);
    rows->addRow(QStringLiteral("番号(&R)"), range);
    spnLastAdded = spin("spnLastAdded", 20);
    rows->addRow(QStringLiteral("最後の件数(&N)"), spnLastAdded);

    cboQuestions = new QComboBox(page);
    cboQuestions->setObjectName(QStringLiteral("cboQuestions"));
    for (int n : QuestionCounts)
        cboQuestions->addItem(QStringLiteral("%1 問").arg(n));
    cboQuestions->setCurrentIndex(FirstQuestionsEntry);
    rows->addRow(QStringLiteral("問題数(&Q)"), cboQuestions);
    form->addLayout(rows);

    chkAccentRight = new QCheckBox(QStringLiteral("アクセントだけの違いを正解に数える(&A)"), page);
    chkAccentRight->setObjectName(QStringLiteral("chkAccentRight"));
    chkAccentRight->setChecked(Settings::readBool(QString::fromLatin1(AccentSettingKey), true));
    connect(chkAccentRight, &QCheckBox::toggled, this,
            [](bool on) { Settings::writeBool(QString::fromLatin1(AccentSettingKey), on); });
    form->addWidget(chkAccentRight);

    auto showRows = [this] {
        const auto verbs = VerbsEntries[cboVerbs->currentIndex()].verbs;
        spnFirst->setEnabled(verbs == study::DrillChoice::Verbs::Range);
        spnLast->setEnabled(verbs == study::DrillChoice::Verbs::Range);
        spnLastAdded->setEnabled(verbs == study::DrillChoice::Verbs::LastAdded);
    };
    connect(cboVerbs, &QComboBox::currentIndexChanged, this, showRows);
    showRows();

    cmdStart = new QPushButton(QStringLiteral("開始"), page);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    // Enter on the focused button starts, as Space does.
    cmdStart->setAutoDefault(true);
    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    form->addWidget(cmdStart);

    lblChoice = new QLabel(page);
    lblChoice->setObjectName(QStringLiteral("lblChoice"));
    lblChoice->setWordWrap(true);
    form->addWidget(lblChoice);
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
    cmdAgain = new QPushButton(QStringLiteral("もう一度"), page);
    cmdAgain->setObjectName(QStringLiteral("cmdAgain"));
    cmdAgain->setAutoDefault(true);
    connect(cmdAgain, &QPushButton::clicked, this, [this] {
        pages->setCurrentIndex(ChoicePage);
        setFocusProxy(chkTense[0]);
        cmdStart->setFocus(Qt::OtherFocusReason);
    });
    form->addWidget(cmdAgain);
    form->addStretch();
}

void frmDrill::Form_Load()
{
    SetTopTwips(0);
    SetLeftTwips(0);
    SetWidthTwips(frame()->ScaleWidth());
    SetHeightTwips(frame()->ScaleHeight() * 3 / 4);
    openDatabase();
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
    }
}

void frmDrill::cmdStart_Click()
{
    study::DrillChoice choice;
    choice.tenses = 0;
    for (int t = 0; t < Item::Tenses; ++t)
        if (chkTense[static_cast<std::size_t>(t)]->isChecked())
            choice.tenses = static_cast<std::uint8_t>(choice.tenses | (1u << t));
    if (choice.tenses == 0) {
        lblChoice->setText(QStringLiteral("時制を一つ以上選んでください"));
        chkTense[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    choice.vosotros = cboPersons->currentIndex() == AllPersons;
    choice.verbs = VerbsEntries[cboVerbs->currentIndex()].verbs;
    choice.firstRecord = spnFirst->value();
    choice.lastRecord = spnLast->value();
    choice.lastAdded = spnLastAdded->value();
    choice.questions = QuestionCounts[cboQuestions->currentIndex()];
    choice.accentCountsAsRight = chkAccentRight->isChecked();

    drill_ = std::make_unique<study::Drill>(database_.get(), source_.verbs(), choice,
                                            [this](const Item& item) { return source_.form(item); });
    if (const auto& error = drill_->recordingError()) {
        MsgBox(QString::fromStdString(error->message()));
        database_.reset();
    }
    pages->setCurrentIndex(QuestionPage);
    setFocusProxy(txtAnswer);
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
    lblProgress->setText(QStringLiteral("%1 問目%2").arg(drill_->asked()).arg(question_->due ? QStringLiteral("（復習）")
                                                                                             : QString()));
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
    const study::AnswerResult result =
        drill_->answer(std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()),
                                           static_cast<std::size_t>(typed.size())),
                       clock_());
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
    source_.forget();
    const std::u16string rule = source_.ruleDiffers(question_->item);
    if (!rule.empty())
        lblRule->setText(QStringLiteral("規則では %1").arg(fromU16(rule)));
    if (result.recordingFailed)
        tellLost(*result.recordingFailed);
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
    pages->setCurrentIndex(SummaryPage);
    setFocusProxy(cmdAgain);
    cmdAgain->setFocus(Qt::OtherFocusReason);
}

} // namespace ui
