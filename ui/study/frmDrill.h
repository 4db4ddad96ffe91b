#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editing/ModRecord.h"
#include "services/DrillSource.h"
#include "study/Drill.h"
#include "study/Mistake.h"
#include "study/StudyDatabase.h"
#include "toolkit/ChildForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace toolkit {
class TextField;
} // namespace toolkit

namespace ui {

class Speech;

// 活用練習: the learner's own table, asked form by form. The answer is the
// stored record, read through record editing; the table is never written.
// Four pages: the choice, the questions, the summary, the settings. The
// keyboard alone runs it: Tab or the access keys through the choice, Enter
// starts, Enter answers and goes on, Esc stops and shows the summary.
// The choice is remembered in the settings for the next time.
class frmDrill : public toolkit::ChildForm {
public:
    // The answers go to this machine's database beside `dataFile`
    // (study::StudyDatabase::openBeside), `machine` naming it.
    frmDrill(toolkit::MdiFrame& frame, editing::ModRecord& modRecord, std::string dataFile, std::string machine);
    ~frmDrill() override;

    // The setting kept in QSettings: an answer right but for an accent
    // counts as right.
    static constexpr const char* AccentSettingKey = "drill/accentCountsAsRight";
    // The group of every setting of the drill.
    static constexpr const char* SettingsGroup = "drill";

    enum Page { ChoicePage = 0, QuestionPage = 1, SummaryPage = 2, SettingsPage = 3 };

    void cmdStart_Click();
    // 今日の復習: every tense and person, the items due today only.
    void cmdToday_Click();
    // 間違えたものをもう一度: the drill's mistakes, at once.
    void cmdRetry_Click();
    void txtAnswer_Enter();
    void stop();
    // The choice page's word on the reviews to come ("明日 13 件").
    void showNextDue();

    // The time the drill gives its answers, for tests; unix seconds.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    bool recording() const { return database_ != nullptr; }
    const study::Drill* drill() const { return drill_.get(); }

    // The voice the drill speaks with; none, and it is silent (and 聞き取り
    // cannot be chosen).
    void setSpeech(Speech* speech);
    // 読み上げ in the drill: before the answer, the question's verb (in
    // 聞き取り and 形を見分ける its form); after it, the table's form.
    void speakQuestion();
    // The modes combo's entry of 聞き取り, after study::DrillChoice::Mode's:
    // the form is heard, typed, and judged and scheduled as 形を書く's.
    static constexpr int ListenEntry = 3;
    bool listening() const { return listening_; }

    std::array<QCheckBox*, 8> chkTense{};
    // The tenses the drill makes from the table's forms (Item::FirstDrillOnly on).
    std::array<QCheckBox*, 8> chkDrillOnly{};
    QComboBox* cboMode = nullptr;
    QComboBox* cboPattern = nullptr;
    QComboBox* cboWeak = nullptr;
    QComboBox* cboPersons = nullptr;
    QComboBox* cboVerbs = nullptr;
    QSpinBox* spnFirst = nullptr;
    QSpinBox* spnLast = nullptr;
    QSpinBox* spnLastAdded = nullptr;
    QComboBox* cboQuestions = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdToday = nullptr;
    QPushButton* cmdSettings = nullptr;
    QLabel* lblNextDue = nullptr;
    QLabel* lblChoice = nullptr;
    QScrollArea* scrChoice = nullptr;

    QCheckBox* chkAccentRight = nullptr;
    QSpinBox* spnNewPerDay = nullptr;
    QSpinBox* spnRetention = nullptr;
    QPushButton* cmdSettingsBack = nullptr;

    QLabel* lblProgress = nullptr;
    QLabel* lblQuestion = nullptr;
    toolkit::TextField* txtAnswer = nullptr;
    // 形を見分ける: the tense and person the learner names.
    QComboBox* cboAnswerTense = nullptr;
    QComboBox* cboAnswerPerson = nullptr;
    // 全人称: one field per person, each with its judgement.
    std::array<QLabel*, 6> lblPersons{};
    std::array<toolkit::TextField*, 6> txtPersons{};
    std::array<QLabel*, 6> lblPersonResults{};
    QLabel* lblResult = nullptr;
    QLabel* lblRule = nullptr;
    QPushButton* cmdSpeak = nullptr;

    QLabel* lblSummary = nullptr;
    QTreeWidget* lstMistakes = nullptr;
    QPushButton* cmdRetry = nullptr;
    QPushButton* cmdAgain = nullptr;

    QStackedWidget* pages = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChoice(QWidget* page);
    void buildQuestion(QWidget* page);
    void buildSummary(QWidget* page);
    void buildSettings(QWidget* page);
    void showPage(Page page, QWidget* focus);
    // The choice as the page shows it, and kept in the settings.
    study::DrillChoice choiceShown() const;
    void restoreChoice();
    void keepChoice() const;
    // A drill of the choice among the verbs of `patterns` (all when none).
    void startDrill(study::DrillChoice choice, const std::vector<std::string>& patterns);
    // The scheduler's parameters from the settings; with `reschedule`,
    // every item scheduled again by them.
    void applyParameters(bool reschedule);
    void openDatabase();
    void askNext();
    void judgeWrite();
    void judgeRecognize();
    void judgeAllPersons();
    // The question's item as the lists name it: "hablar ／ 直説法過去 ／ yo".
    QString itemText(const study::Item& item);
    void showSummary();
    // " — " and why the rules' form of the item is what it is; nothing when
    // the rules cannot say.
    QString whyText(const study::Item& item);
    // Says the database was lost mid-drill, and lets go of it.
    void tellLost(const study::StudyError& error);
    // 聞き取り and the speak button greyed, with the reason, without speech.
    void showSpeechAvailability();
    // The table's form (in 全人称 the tense's forms) once judged, if the
    // settings say so.
    void speakAnswer();
    void say(const QString& text);

    // The verbs and forms the drill takes from the table, and the rules' form.
    services::DrillSource source_;
    std::string dataFile_;
    std::string machine_;
    std::unique_ptr<study::StudyDatabase> database_;
    std::unique_ptr<study::Drill> drill_;
    std::optional<study::Question> question_;
    QWidget* rowRecognize_ = nullptr;
    // The choice of the drill under way, for its mistakes asked again.
    study::DrillChoice choice_;
    bool answered_ = false;
    // 聞き取り: the drill is a 形を書く one whose question is heard.
    bool listening_ = false;
    Speech* speech_ = nullptr;
    int planned_ = 0;
    // The retention aimed at as the settings page was opened.
    int retentionShown_ = 0;
    std::function<std::int64_t()> clock_;
};

} // namespace ui
