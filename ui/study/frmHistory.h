#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "study/StudyDatabase.h"
#include "toolkit/ChildForm.h"

class QLabel;

namespace ui {

// The history chart, drawn with QPainter: above, the answers of the last
// days by tense (each cell the share answered right, with the count);
// below, how many items fall due on each of the next days.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int PastDays = 14;
    static constexpr int NextDays = 14;

    explicit HistoryChart(QWidget* parent = nullptr);

    // `today` in days since 1970-01-01 in local time; `results` as
    // StudyDatabase::resultsByDay gives them; `due` one count per day from today.
    void setData(std::int64_t today, std::vector<study::DayResults> results, std::vector<int> due);
    const std::vector<study::DayResults>& results() const { return results_; }
    const std::vector<int>& due() const { return due_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t today_ = 0;
    std::vector<study::DayResults> results_;
    std::vector<int> due_;
};

// 学習の記録: the chart, read from the study database each time the
// window is shown.
class frmHistory : public toolkit::ChildForm {
public:
    frmHistory(toolkit::MdiFrame& frame, std::string studyPath);
    ~frmHistory() override;

    // Reads the database again and redraws.
    void refresh();
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    HistoryChart* chart = nullptr;
    QLabel* lblTotal = nullptr;
    // When the next reviews fall due: today's count, tomorrow's, or the
    // day of the next ones.
    QLabel* lblNext = nullptr;

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel) override;
    // Shown again after a drill: read again.
    void Form_GotFocus() override;

private:
    std::string studyPath_;
    std::unique_ptr<study::StudyDatabase> database_;
    std::function<std::int64_t()> clock_;
};

} // namespace ui
