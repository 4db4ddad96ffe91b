#include "frmHistory.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>

#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "study/Item.h"
#include "study/StudyError.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/MessageBox.h"
#include "vocabulary/Names.h"
#include "StudyWindows.h"
#include "ui/common/Texts.h"

namespace ui {

using namespace toolkit;
using vocabulary::TenseNames;

namespace {

int utcOffsetAt(std::int64_t now) { return QDateTime::fromSecsSinceEpoch(now).offsetFromUtc(); }

QDate dateOf(std::int64_t day) { return QDate(1970, 1, 1).addDays(day); }

std::int64_t dayOf(std::int64_t at, int offset)
{
    const std::int64_t local = at + offset;
    return local >= 0 ? local / study::Day : (local - study::Day + 1) / study::Day;
}

// `due` from today on; `later` the first day past them with its count,
// when the next reviews fall beyond those days.
QString nextReviews(std::int64_t today, const std::vector<int>& due, std::optional<std::pair<std::int64_t, int>> later)
{
    for (std::size_t d = 0; d < due.size(); ++d) {
        if (due[d] == 0)
            continue;
        const QString when = d == 0 ? QStringLiteral("今日")
                           : d == 1 ? QStringLiteral("明日")
                                    : dateOf(today + static_cast<std::int64_t>(d)).toString(QStringLiteral("M月d日"));
        return QStringLiteral("次の復習：%1 %2 件").arg(when).arg(due[d]);
    }
    if (later) {
        const QDate date = dateOf(later->first);
        const QString format = date.year() == dateOf(today).year() ? QStringLiteral("M月d日") : QStringLiteral("yyyy年M月d日");
        return QStringLiteral("次の復習：%1 %2 件").arg(date.toString(format)).arg(later->second);
    }
    return QStringLiteral("復習の予定はありません");
}

// Red for all wrong to green for all right; accent-only answers count half.
QColor shareColour(const study::DayResults& r)
{
    const int total = r.right + r.accentOnly + r.wrong;
    const double share = (r.right + 0.5 * r.accentOnly) / total;
    return QColor::fromHsvF(static_cast<float>(share / 3.0), 0.55f, 0.95f);
}

} // namespace

HistoryChart::HistoryChart(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chart"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(320, 300);
}

QSize HistoryChart::sizeHint() const { return {640, 480}; }

void HistoryChart::setData(std::int64_t today, std::vector<study::DayResults> results, std::vector<int> due)
{
    today_ = today;
    results_ = std::move(results);
    due_ = std::move(due);
    update();
}

void HistoryChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const int margin = 8;
    int left = margin;
    for (const std::u16string_view name : TenseNames)
        left = std::max(left, margin + metrics.horizontalAdvance(fromU16(name)) + margin);
    const int width = this->width() - left - margin;

    // Results by tense over the last days, today at the right.
    int top = margin;
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, top + metrics.ascent()), QStringLiteral("時制ごとの結果（最近 %1 日、正解の割合と回答数）").arg(PastDays));
    top += line + 4;
    const int cellWidth = std::max(1, width / PastDays);
    const int cellHeight = line + 4;
    for (int t = 0; t < study::Item::Tenses; ++t) {
        const int y = top + t * cellHeight;
        painter.setPen(Qt::black);
        painter.drawText(QRect(margin, y, left - 2 * margin, cellHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         fromU16(TenseNames[t]));
        for (int d = 0; d < PastDays; ++d) {
            const QRect cell(left + d * cellWidth, y, cellWidth - 2, cellHeight - 2);
            const std::int64_t day = today_ - (PastDays - 1 - d);
            const auto found = std::find_if(results_.begin(), results_.end(), [&](const study::DayResults& r) {
                return r.day == day && r.tense == t;
            });
            if (found == results_.end()) {
                painter.fillRect(cell, QColor(0xEE, 0xEE, 0xEE));
                continue;
            }
            painter.fillRect(cell, shareColour(*found));
            painter.setPen(Qt::black);
            painter.drawText(cell, Qt::AlignCenter, QString::number(found->right + found->accentOnly + found->wrong));
        }
    }
    top += study::Item::Tenses * cellHeight;
    painter.setPen(Qt::darkGray);
    for (int d = 0; d < PastDays; d += 7) {
        const QDate date = dateOf(today_ - (PastDays - 1 - d));
        painter.drawText(QPoint(left + d * cellWidth, top + metrics.ascent()), date.toString(QStringLiteral("M/d")));
    }
    painter.drawText(QRect(left, top, width, line), Qt::AlignRight, QStringLiteral("今日"));
    top += line + 2 * margin;

    // Items due on each of the next days, today first.
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, top + metrics.ascent()), QStringLiteral("復習の予定（今日から %1 日、項目数）").arg(NextDays));
    top += line + 4;
    const int barsBottom = height() - margin - line;
    const int barsHeight = std::max(1, barsBottom - top - line);
    const int most = due_.empty() ? 0 : *std::max_element(due_.begin(), due_.end());
    const int barWidth = std::max(1, (this->width() - 2 * margin) / NextDays);
    for (int d = 0; d < NextDays && d < static_cast<int>(due_.size()); ++d) {
        const int count = due_[static_cast<std::size_t>(d)];
        const int h = most == 0 ? 0 : count * barsHeight / most;
        const QRect bar(margin + d * barWidth + 2, barsBottom - h, barWidth - 4, h);
        painter.fillRect(bar, d == 0 ? QColor(0xE0, 0x70, 0x40) : QColor(0x40, 0x80, 0xC0));
        painter.setPen(Qt::black);
        painter.drawText(QRect(bar.left(), bar.top() - line, bar.width(), line), Qt::AlignHCenter | Qt::AlignBottom,
                         QString::number(count));
        painter.setPen(Qt::darkGray);
        // Every other day named, so that the dates never run into each other.
        if (d % 2 == 0)
            painter.drawText(QRect(bar.left() - barWidth / 2, barsBottom, 2 * barWidth, line), Qt::AlignHCenter,
                             d == 0 ? QStringLiteral("今日") : dateOf(today_ + d).toString(QStringLiteral("M/d")));
    }
}

ChildWindow<frmHistory> makeHistory(toolkit::MdiFrame& frame, const std::string& dataFile)
{
    auto* history = new frmHistory(frame, study::StudyDatabase::pathBeside(dataFile));
    return {std::unique_ptr<toolkit::ChildForm>(history), history};
}

frmHistory::frmHistory(toolkit::MdiFrame& frame, std::string studyPath)
    : ChildForm(&frame, Border::Sizable)
    , studyPath_(std::move(studyPath))
    , clock_([] { return static_cast<std::int64_t>(std::time(nullptr)); })
{
    setFormName(QStringLiteral("frmHistory"));
    setCaption(QStringLiteral("学習の記録"));
    setBackColor(White);
    setFont(formFont(MsPGothic, 9.75));
    auto* layout = new QVBoxLayout(this);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblNext = new QLabel(this);
    lblNext->setObjectName(QStringLiteral("lblNext"));
    auto* top = new QHBoxLayout;
    top->addWidget(lblTotal);
    top->addSpacing(24);
    top->addWidget(lblNext, 1);
    layout->addLayout(top);
    chart = new HistoryChart(this);
    chart->setFont(formFont(MsPGothic, 9));
    layout->addWidget(chart, 1);
}

frmHistory::~frmHistory() = default;

void frmHistory::Form_Load()
{
    SetTopTwips(0);
    SetLeftTwips(0);
    SetWidthTwips(frame()->ScaleWidth());
    SetHeightTwips(frame()->ScaleHeight());
    // No database yet is no history: nothing to tell, and nothing made.
    std::error_code ignored;
    if (std::filesystem::exists(studyPath_, ignored)) {
        try {
            database_ = std::make_unique<study::StudyDatabase>(studyPath_);
        } catch (const study::StudyError& error) {
            MsgBox(QString::fromStdString(error.message()));
        }
    }
    refresh();
}

void frmHistory::Form_QueryUnload(bool& cancel)
{
    cancel = true;
    SetFormState(ChildForm::vbMinimized);
}

void frmHistory::Form_GotFocus()
{
    if (isLoaded())
        refresh();
}

void frmHistory::refresh()
{
    const std::int64_t now = clock_();
    const int offset = utcOffsetAt(now);
    const std::int64_t today = dayOf(now, offset);
    std::vector<study::DayResults> results;
    std::vector<int> due(HistoryChart::NextDays, 0);
    std::int64_t answers = 0;
    std::optional<std::pair<std::int64_t, int>> later;
    // A database deleted or replaced since is let go of, and what has the
    // name now is read instead.
    if (database_) {
        try {
            database_->checkName();
        } catch (const study::StudyError&) {
            database_.reset();
        }
    }
    if (!database_) {
        std::error_code ignored;
        if (std::filesystem::exists(studyPath_, ignored)) {
            try {
                database_ = std::make_unique<study::StudyDatabase>(studyPath_);
            } catch (const study::StudyError&) {
                // Told once, when the window opened.
            }
        }
    }
    if (database_) {
        try {
            const std::int64_t from = (today - (HistoryChart::PastDays - 1)) * study::Day - offset;
            results = database_->resultsByDay(from, now + 1, offset);
            due = database_->dueByDay(now, HistoryChart::NextDays, offset);
            answers = database_->answerCount();
            if (std::all_of(due.begin(), due.end(), [](int n) { return n == 0; })) {
                // The first item due; every item due by the end of its day.
                const auto first = database_->dueItems(INT64_MAX, 1);
                if (!first.empty())
                    later.emplace(dayOf(first[0].due, offset), database_->dueByDay(first[0].due, 1, offset)[0]);
            }
        } catch (const study::StudyError& error) {
            database_.reset();
            MsgBox(QString::fromStdString(error.message()));
        }
    }
    lblTotal->setText(QStringLiteral("これまでの回答 %1 件").arg(answers));
    lblNext->setText(nextReviews(today, due, later));
    chart->setData(today, std::move(results), std::move(due));
}

} // namespace ui
