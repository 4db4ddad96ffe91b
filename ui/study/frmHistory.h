#pragma once

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "study/FsrsOptimizer.h"
#include "study/Mistake.h"
#include "study/StudyDatabase.h"
#include "toolkit/ChildForm.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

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

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t today_ = 0;
    std::vector<study::DayResults> results_;
    std::vector<int> due_;
};

// The classes of the mistakes over time, drawn as the history chart is: a
// row per class, a column per day or per week with today's at the right,
// each cell the count shaded by it, and each row's sum.
class MistakeChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int Days = 14;
    static constexpr int Weeks = 8;
    // The classes shown, Mistake::AccentOnly to Mistake::Other.
    static constexpr int Rows = study::MistakeCount - 1;

    explicit MistakeChart(QWidget* parent = nullptr);

    // `days` as StudyDatabase::mistakesByDay gives them, for the Weeks
    // weeks up to `today` at least.
    void setData(std::int64_t today, std::vector<study::DayMistakes> days);
    // As setData, with the days `read` gives, asked for only when first
    // needed (the chart drawn, a count asked): its tab is not the one
    // shown when the window opens.
    void setSource(std::int64_t today, std::function<std::vector<study::DayMistakes>()> read);
    void setWeekly(bool weekly);
    bool weekly() const { return weekly_; }
    int columns() const { return weekly_ ? Weeks : Days; }
    // What a cell shows: the mistakes of `kind` in column `column` (0 the
    // oldest, columns() - 1 today's day or week).
    int count(study::Mistake kind, int column) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t today_ = 0;
    bool weekly_ = false;
    // [column][class], rebuilt when the data or the period changes.
    mutable std::vector<std::array<int, study::MistakeCount>> cells_;
    mutable std::vector<study::DayMistakes> days_;
    mutable std::function<std::vector<study::DayMistakes>()> read_;
    // The days read, if they are still to be.
    void ensureRead() const;
    void tally() const;
};

// 学習の記録: the charts, read from the study database when the window
// opens and again when it is shown after the database changed, when the
// next reviews fall due, and, once there are enough answers, the offer to
// fit the scheduler's weights to them.
class frmHistory : public toolkit::ChildForm {
public:
    // How the weights are fitted: study::fitWeights unless a test says.
    using Fitter = std::function<study::FitResult(const std::vector<std::vector<study::Review>>&,
                                                  const study::FsrsParameters&)>;

    // Reads this machine's database beside `dataFile` with the other
    // machines' answers gathered in; `machine` names it.
    frmHistory(toolkit::MdiFrame& frame, std::string dataFile, std::string machine);
    ~frmHistory() override;

    // Reads the database again and redraws.
    void refresh();
    // Takes in the other machines' answers that came since, and reads the
    // figures again only if what they come from changed since they were
    // read (the database written to, another machine's answers, the day):
    // when the window is shown again, after a drill.
    void refreshIfChanged();
    // How many times the figures were read from the database: once when
    // the window opens, again only when the database or the day changed.
    int reads() const { return reads_; }
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    void setFitter(Fitter fitter) { fitter_ = std::move(fitter); }

    // 自分の記録に合わせる: fits the weights to the answers given, tells
    // the log loss before and after on them, and keeps the new weights
    // (and schedules every item again with them) only when they are better.
    void cmdFit_Click();

    QTabWidget* tabs = nullptr;
    HistoryChart* chart = nullptr;
    MistakeChart* mistakes = nullptr;
    QRadioButton* optDays = nullptr;
    QRadioButton* optWeeks = nullptr;
    QPushButton* cmdFit = nullptr;
    // Why the offer is not open yet, or what the last fit did.
    QLabel* lblFit = nullptr;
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
    // The offer open or not, and why; with what the last fit did.
    void showFitOffer(std::int64_t answers);
    // Takes in the other machines' answers that came since, unless
    // `gather` is false, and reads the figures again, unless `always` is
    // false and nothing they come from changed since they were read.
    void read(bool always, bool gather);
    // What the window shows, as read from the database at `now` in a zone
    // `offset` seconds east of UTC; zeros when not `read`.
    struct Figures {
        bool read = false;
        std::int64_t now = 0;
        int offset = 0;
        std::int64_t today = 0;
        study::StudyDatabase::Version version; // the database's when they were read
        std::vector<study::DayResults> results;
        std::vector<int> due = std::vector<int>(HistoryChart::NextDays, 0);
        std::int64_t answers = 0;
        std::optional<std::pair<std::int64_t, int>> later; // the first day due beyond those shown
    };
    static Figures figuresOf(study::StudyDatabase& database, std::int64_t now, int offset);
    void display(Figures figures);
    // The other machines' files as they were when last gathered from: a
    // file new, gone or written to since (another inode, size or change
    // time) is gathered from again, and nothing else.
    struct FileMark {
        std::string path;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0, changed = 0; // nanoseconds
        bool operator==(const FileMark&) const = default;
    };
    static std::vector<FileMark> marksOf(const std::vector<std::string>& files);
    // `marks` but for those of the files `unread`, which match no file.
    static std::vector<FileMark> unmarked(std::vector<FileMark> marks, const std::vector<std::string>& unread);
    std::vector<FileMark> gathered_;
    // The database opened and read when the window is made, off its thread.
    struct Opening {
        std::vector<FileMark> gathered;
        std::unique_ptr<study::StudyDatabase> database;
        std::optional<study::StudyError> openError;
        std::optional<study::StudyError> readError;
        Figures figures;
    };
    static Opening open(const std::string& dataFile, const std::string& machine, const std::string& studyPath,
                        std::int64_t now, int offset);
    static std::future<Opening> startOpening(const std::string& dataFile, const std::string& machine);
    frmHistory(toolkit::MdiFrame& frame, std::string dataFile, std::string machine, std::future<Opening> opening);
    std::future<Opening> opening_;
    // What the figures shown were read from: the database (by its opening),
    // as it was then, and the day.
    struct Shown {
        bool read = false;
        int opening = 0;
        study::StudyDatabase::Version version;
        std::int64_t today = 0;
        std::int64_t answers = 0;
    };
    Shown shown_;
    int openings_ = 0;
    int reads_ = 0;

    std::string dataFile_;
    std::string machine_;
    // This machine's database: opened when it, or any machine's, is there.
    std::string studyPath_;
    // Opens the database if there is any history; told when `tell`.
    void openDatabase(bool tell);
    std::unique_ptr<study::StudyDatabase> database_;
    std::function<std::int64_t()> clock_;
    Fitter fitter_;
    QString lastFit_;
};

} // namespace ui
