#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editing/ModRecord.h"
#include "services/DrillSource.h"
#include "study/Drill.h"
#include "study/StudyDatabase.h"
#include "toolkit/ChildForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace toolkit {
class TextField;
} // namespace toolkit

namespace ui {

// 活用練習: the learner's own table, asked form by form. The answer is the
// stored record, read through record editing; the table is never written.
// Three pages: the choice, the questions, the summary. The keyboard alone
// runs it: Tab through the choice, Enter starts, Enter answers and goes on,
// Esc stops and shows the summary.
class frmDrill : public toolkit::ChildForm {
public:
    frmDrill(toolkit::MdiFrame& frame, editing::ModRecord& modRecord, std::string studyPath);
    ~frmDrill() override;

    // The setting kept in QSettings: an answer right but for an accent
    // counts as right.
    static constexpr const char* AccentSettingKey = "drill/accentCountsAsRight";

    void cmdStart_Click();
    void txtAnswer_Enter();
    void stop();

    // The time the drill gives its answers, for tests; unix seconds.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    bool recording() const { return database_ != nullptr; }
    const study::Drill* drill() const { return drill_.get(); }

    std::array<QCheckBox*, 8> chkTense{};
    QComboBox* cboPersons = nullptr;
    QComboBox* cboVerbs = nullptr;
    QSpinBox* spnFirst = nullptr;
    QSpinBox* spnLast = nullptr;
    QSpinBox* spnLastAdded = nullptr;
    QComboBox* cboQuestions = nullptr;
    QCheckBox* chkAccentRight = nullptr;
    QPushButton* cmdStart = nullptr;
    QLabel* lblChoice = nullptr;

    QLabel* lblProgress = nullptr;
    QLabel* lblQuestion = nullptr;
    toolkit::TextField* txtAnswer = nullptr;
    QLabel* lblResult = nullptr;
    QLabel* lblRule = nullptr;

    QLabel* lblSummary = nullptr;
    QPushButton* cmdAgain = nullptr;

    QStackedWidget* pages = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel) override;

private:
    void buildChoice(QWidget* page);
    void buildQuestion(QWidget* page);
    void buildSummary(QWidget* page);
    void openDatabase();
    void askNext();
    void showSummary();
    // Says the database was lost mid-drill, and lets go of it.
    void tellLost(const study::StudyError& error);

    // The verbs and forms the drill takes from the table, and the rules' form.
    services::DrillSource source_;
    std::string studyPath_;
    std::unique_ptr<study::StudyDatabase> database_;
    std::unique_ptr<study::Drill> drill_;
    std::optional<study::Question> question_;
    bool answered_ = false;
    std::function<std::int64_t()> clock_;
};

} // namespace ui
