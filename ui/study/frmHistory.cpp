#include "frmHistory.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "study/Item.h"
#include "study/StudyError.h"
#include "study/Time.h"
#include "toolkit/Colors.h"
#include "toolkit/Fonts.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/MessageBox.h"
#include "vocabulary/Names.h"
#include "StudyWindows.h"
#include "ui/common/Settings.h"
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

QString resultsHeading()
{
    return QStringLiteral("時制ごとの結果（最近 %1 日、正解の割合と回答数）").arg(HistoryChart::PastDays);
}

QString dueHeading() { return QStringLiteral("復習の予定（今日から %1 日、項目数）").arg(HistoryChart::NextDays); }

// A label's width in whole pixels, rounded up: the room it is given holds
// the last pixel of its last letter too.
int roomFor(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// A count in its cell or over its bar: in the chart's font where it fits,
// else as much smaller as it takes (a count of more digits than the cells
// were made for), never cut.
void drawCount(QPainter& painter, const QFontMetrics& metrics, const QRect& room, int flags, const QString& text)
{
    auto fits = [&](const QFontMetrics& in) {
        const QSize needed = in.boundingRect(room, flags, text).size();
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    const QFont font = painter.font();
    // Most fit in the chart's own font, whose metrics the caller has.
    if (font.pointSizeF() <= 1.0 || fits(metrics)) {
        painter.drawText(room, flags | Qt::TextDontClip, text);
        return;
    }
    QFont fitted = font;
    for (double points = font.pointSizeF() - 0.5; points > 1.0; points -= 0.5) {
        fitted.setPointSizeF(points);
        if (fits(QFontMetrics(fitted)))
            break;
    }
    painter.setFont(fitted);
    painter.drawText(room, flags | Qt::TextDontClip, text);
    painter.setFont(font);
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
}

// The results' rows and dates, and the bars with room for three lines.
QSize HistoryChart::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    int names = 0;
    for (const std::u16string_view name : TenseNames)
        names = std::max(names, roomFor(font(), fromU16(name)));
    const int cell = roomFor(font(), QStringLiteral("000")) + 4;
    // The headings whole as well.
    const int headings = std::max(roomFor(font(), resultsHeading()), roomFor(font(), dueHeading()));
    return {std::max(8 + names + 8 + PastDays * cell + 8, 8 + headings + 8),
            8 + (line + 4) + study::Item::Tenses * (line + 2) + line + 8 + (line + 4) + 4 * line + 8};
}

QSize HistoryChart::sizeHint() const { return minimumSizeHint().expandedTo({640, 480}); }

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
        left = std::max(left, margin + roomFor(font(), fromU16(name)) + margin);
    const int width = this->width() - left - margin;

    // Results by tense over the last days, today at the right.
    int top = margin;
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, top + metrics.ascent()), resultsHeading());
    top += line + 4;
    const int cellWidth = std::max(1, width / PastDays);
    const int cellHeight = line + 2;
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
            drawCount(painter, metrics, cell, Qt::AlignCenter, QString::number(found->right + found->accentOnly + found->wrong));
        }
    }
    top += study::Item::Tenses * cellHeight;
    painter.setPen(Qt::darkGray);
    // Under today's column, ending where it ends; a date that would run
    // into it is left out.
    const QRect todayLabel(left, top, PastDays * cellWidth - 2, line);
    const int todayLeft = todayLabel.right() - roomFor(font(), QStringLiteral("今日"));
    for (int d = 0; d < PastDays; d += 7) {
        const QString date = dateOf(today_ - (PastDays - 1 - d)).toString(QStringLiteral("M/d"));
        if (left + d * cellWidth + roomFor(font(), date) + 4 < todayLeft)
            painter.drawText(QPoint(left + d * cellWidth, top + metrics.ascent()), date);
    }
    painter.drawText(todayLabel, Qt::AlignRight | Qt::TextDontClip, QStringLiteral("今日"));
    top += line + margin;

    // Items due on each of the next days, today first.
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, top + metrics.ascent()), dueHeading());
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
        drawCount(painter, metrics, QRect(bar.left(), bar.top() - line, bar.width(), line), Qt::AlignHCenter | Qt::AlignBottom,
                  QString::number(count));
        painter.setPen(Qt::darkGray);
        // Every other day named, so that the dates never run into each other.
        if (d % 2 == 0)
            painter.drawText(QRect(bar.left() - barWidth / 2, barsBottom, 2 * barWidth, line), Qt::AlignHCenter,
                             d == 0 ? QStringLiteral("今日") : dateOf(today_ + d).toString(QStringLiteral("M/d")));
    }
}

namespace {

// The classes as the drill's summary names them, in Mistake's order from
// AccentOnly.
const QString MistakeNames[MistakeChart::Rows] = {
    QStringLiteral("アクセント"), QStringLiteral("語幹"), QStringLiteral("語尾"), QStringLiteral("人称"),
    QStringLiteral("時制"), QStringLiteral("綴り"), QStringLiteral("その他"),
};

// Pale for few to a strong orange for the most in the chart.
QColor countColour(int count, int most)
{
    const double share = most == 0 ? 0.0 : static_cast<double>(count) / most;
    return QColor::fromHsvF(0.07f, static_cast<float>(0.15 + 0.6 * share), 0.98f);
}

} // namespace

MistakeChart::MistakeChart(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mistakeChart"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    tally();
}

void MistakeChart::setData(std::int64_t today, std::vector<study::DayMistakes> days)
{
    today_ = today;
    days_ = std::move(days);
    tally();
    update();
}

void MistakeChart::setSource(std::int64_t today, std::function<std::vector<study::DayMistakes>()> read)
{
    today_ = today;
    days_.clear();
    read_ = std::move(read);
    tally();
    update();
}

void MistakeChart::ensureRead() const
{
    if (!read_)
        return;
    // Taken first: a read that fails is not asked again at every paint.
    const auto read = std::move(read_);
    read_ = nullptr;
    days_ = read();
    tally();
}

void MistakeChart::setWeekly(bool weekly)
{
    weekly_ = weekly;
    tally();
    update();
}

void MistakeChart::tally() const
{
    cells_.assign(static_cast<std::size_t>(columns()), {});
    const int span = weekly_ ? 7 : 1;
    for (const study::DayMistakes& d : days_) {
        const std::int64_t back = today_ - d.day; // 0 today
        if (back < 0 || back >= static_cast<std::int64_t>(columns()) * span)
            continue;
        auto& cell = cells_[static_cast<std::size_t>(columns() - 1 - back / span)];
        for (int k = 0; k < study::MistakeCount; ++k)
            cell[static_cast<std::size_t>(k)] += d.counts[static_cast<std::size_t>(k)];
    }
}

int MistakeChart::count(study::Mistake kind, int column) const
{
    ensureRead();
    return cells_.at(static_cast<std::size_t>(column))[static_cast<std::size_t>(kind)];
}

QSize MistakeChart::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    int names = 0;
    for (const QString& name : MistakeNames)
        names = std::max(names, roomFor(font(), name));
    // Room for three digits in each cell and in the sums (more take a
    // smaller font), and for the heading.
    const int cell = roomFor(font(), QStringLiteral("000")) + 4;
    const int heading = roomFor(font(), QStringLiteral("間違いの種類（最近 %1 日、件数）").arg(Days));
    return {std::max(8 + names + 8 + (Days + 1) * cell + 8, 8 + heading + 8),
            8 + (line + 4) + Rows * (line + 2) + line + 8};
}

QSize MistakeChart::sizeHint() const { return minimumSizeHint().expandedTo({640, 300}); }

void MistakeChart::paintEvent(QPaintEvent*)
{
    ensureRead();
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const int margin = 8;
    int left = margin;
    for (const QString& name : MistakeNames)
        left = std::max(left, margin + roomFor(font(), name) + margin);
    const int cols = columns();
    // The sums take one column more at the right.
    const int cellWidth = std::max(1, (width() - left - margin) / (cols + 1));
    const int cellHeight = line + 2;

    int top = margin;
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, top + metrics.ascent()),
                     weekly_ ? QStringLiteral("間違いの種類（最近 %1 週、件数）").arg(Weeks)
                             : QStringLiteral("間違いの種類（最近 %1 日、件数）").arg(Days));
    top += line + 4;
    int most = 0;
    for (const auto& cell : cells_)
        for (int k = 1; k < study::MistakeCount; ++k)
            most = std::max(most, cell[static_cast<std::size_t>(k)]);
    for (int r = 0; r < Rows; ++r) {
        const auto kind = static_cast<std::size_t>(r + 1);
        const int y = top + r * cellHeight;
        painter.setPen(Qt::black);
        painter.drawText(QRect(margin, y, left - 2 * margin, cellHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         MistakeNames[r]);
        int sum = 0;
        for (int c = 0; c < cols; ++c) {
            const QRect cell(left + c * cellWidth, y, cellWidth - 2, cellHeight - 2);
            const int n = cells_[static_cast<std::size_t>(c)][kind];
            sum += n;
            if (n == 0) {
                painter.fillRect(cell, QColor(0xEE, 0xEE, 0xEE));
                continue;
            }
            painter.fillRect(cell, countColour(n, most));
            painter.setPen(Qt::black);
            drawCount(painter, metrics, cell, Qt::AlignCenter, QString::number(n));
        }
        const QRect total(left + cols * cellWidth + 4, y, cellWidth - 6, cellHeight - 2);
        painter.setPen(sum == 0 ? Qt::darkGray : Qt::black);
        drawCount(painter, metrics, total, Qt::AlignVCenter | Qt::AlignRight, QString::number(sum));
    }
    top += Rows * cellHeight;
    // Under the columns, the first day of some of them; the sums' heading.
    painter.setPen(Qt::darkGray);
    const int every = weekly_ ? 2 : 7;
    const int span = weekly_ ? 7 : 1;
    const QString todayText = weekly_ ? QStringLiteral("今日まで") : QStringLiteral("今日");
    const QRect todayLabel(left, top, cols * cellWidth - 2, line);
    const int todayLeft = todayLabel.right() - roomFor(font(), todayText);
    for (int c = 0; c < cols - 1; c += every) {
        const std::int64_t first = today_ - static_cast<std::int64_t>(cols - 1 - c) * span - (span - 1);
        const QString date = dateOf(first).toString(QStringLiteral("M/d"));
        // One that would run into today's label is left out.
        if (left + c * cellWidth + roomFor(font(), date) + 4 < todayLeft)
            painter.drawText(QPoint(left + c * cellWidth, top + metrics.ascent()), date);
    }
    painter.drawText(todayLabel, Qt::AlignRight | Qt::TextDontClip, todayText);
    painter.drawText(QRect(left + cols * cellWidth + 4, top, cellWidth - 6, line), Qt::AlignRight, QStringLiteral("計"));
}

ChildWindow<frmHistory> makeHistory(toolkit::MdiFrame& frame, const std::string& dataFile)
{
    auto* history = new frmHistory(frame, dataFile, Settings::machineId().toStdString());
    return {std::unique_ptr<toolkit::ChildForm>(history), history};
}

frmHistory::frmHistory(toolkit::MdiFrame& frame, std::string dataFile, std::string machine)
    : frmHistory(frame, dataFile, machine, startOpening(dataFile, machine))
{
}

std::future<frmHistory::Opening> frmHistory::startOpening(const std::string& dataFile, const std::string& machine)
{
    // On a thread of its own from before the window's frame is made, while
    // the controls are made (about as long, on a long history); the
    // window's load takes what it gives. The clock is the window's own.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    return std::async(std::launch::async, &frmHistory::open, dataFile, machine,
                      study::StudyDatabase::pathBeside(dataFile, machine), now, utcOffsetAt(now));
}

frmHistory::frmHistory(toolkit::MdiFrame& frame, std::string dataFile, std::string machine, std::future<Opening> opening)
    : ChildForm(&frame, Border::Sizable)
    , opening_(std::move(opening))
    , dataFile_(std::move(dataFile))
    , machine_(std::move(machine))
    , studyPath_(study::StudyDatabase::pathBeside(dataFile_, machine_))
    , clock_([] { return static_cast<std::int64_t>(std::time(nullptr)); })
    , fitter_([](const std::vector<std::vector<study::Review>>& histories, const study::FsrsParameters& start) {
        return study::fitWeights(histories, start);
    })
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

    // Access keys apart from the menu bar's (F, E, I, V, K) and each other.
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // The tabs are drawn in the desktop's button colours, not the window's white.
    toolkit::setForeColor(tabs->tabBar(), toolkit::SystemButtonText);
    chart = new HistoryChart(tabs);
    chart->setFont(formFont(MsPGothic, 9));
    tabs->addTab(chart, QStringLiteral("結果と予定(&T)"));
    auto* mistakesPage = new QWidget(tabs);
    mistakesPage->setObjectName(QStringLiteral("mistakesPage"));
    mistakesPage->setAutoFillBackground(true);
    mistakesPage->setPalette(chart->palette());
    auto* mistakesLayout = new QVBoxLayout(mistakesPage);
    mistakesLayout->setContentsMargins(0, 4, 0, 0);
    auto* period = new QHBoxLayout;
    period->setContentsMargins(8, 0, 8, 0);
    optDays = new QRadioButton(QStringLiteral("日ごと(&D)"), mistakesPage);
    optDays->setObjectName(QStringLiteral("optDays"));
    optWeeks = new QRadioButton(QStringLiteral("週ごと(&S)"), mistakesPage);
    optWeeks->setObjectName(QStringLiteral("optWeeks"));
    optDays->setChecked(true);
    period->addWidget(optDays);
    period->addWidget(optWeeks);
    period->addStretch(1);
    mistakesLayout->addLayout(period);
    mistakes = new MistakeChart(mistakesPage);
    mistakes->setFont(formFont(MsPGothic, 9));
    mistakesLayout->addWidget(mistakes, 1);
    tabs->addTab(mistakesPage, QStringLiteral("間違いの種類(&M)"));
    QObject::connect(optWeeks, &QRadioButton::toggled, mistakes, [this](bool on) { mistakes->setWeekly(on); });
    layout->addWidget(tabs, 1);

    auto* fit = new QHBoxLayout;
    cmdFit = new QPushButton(QStringLiteral("自分の記録に合わせる(&J)"), this);
    cmdFit->setObjectName(QStringLiteral("cmdFit"));
    cmdFit->setAutoDefault(true);
    lblFit = new QLabel(this);
    lblFit->setObjectName(QStringLiteral("lblFit"));
    lblFit->setWordWrap(true);
    fit->addWidget(cmdFit);
    fit->addWidget(lblFit, 1);
    layout->addLayout(fit);
    QObject::connect(cmdFit, &QPushButton::clicked, this, [this] { cmdFit_Click(); });
}

frmHistory::~frmHistory()
{
    // A window made and never loaded waits for its opening to end.
    if (opening_.valid())
        opening_.wait();
}

void frmHistory::Form_Load()
{
    SetTopTwips(0);
    SetLeftTwips(0);
    SetWidthTwips(frame()->ScaleWidth());
    SetHeightTwips(frame()->ScaleHeight());
    // While the database is still being read: the controls polished and
    // the charts' fonts measured now rather than when first shown.
    ensurePolished();
    chart->minimumSizeHint();
    mistakes->minimumSizeHint();
    // What was opened and read while the controls were made.
    Opening opened = opening_.get();
    if (opened.openError) {
        MsgBox(QString::fromStdString(opened.openError->message()));
        read(true, false); // tried once more, untold, as when shown again
        return;
    }
    if (opened.database) {
        database_ = std::move(opened.database);
        gathered_ = std::move(opened.gathered);
        ++openings_;
    }
    if (opened.readError) {
        database_.reset();
        MsgBox(QString::fromStdString(opened.readError->message()));
    }
    display(std::move(opened.figures));
}

frmHistory::Opening frmHistory::open(const std::string& dataFile, const std::string& machine, const std::string& studyPath,
                                     std::int64_t now, int offset)
{
    Opening opened;
    opened.figures.now = now;
    opened.figures.offset = offset;
    opened.figures.today = dayOf(now, offset);
    // No database yet, of any machine, is no history: nothing to tell,
    // and nothing made.
    std::error_code ignored;
    if (!std::filesystem::exists(studyPath, ignored) && !study::StudyDatabase::anyBeside(dataFile))
        return opened;
    try {
        std::vector<FileMark> marks = marksOf(study::StudyDatabase::othersBeside(dataFile, machine));
        std::vector<std::string> unread;
        opened.database = study::StudyDatabase::openBeside(dataFile, machine, &unread);
        opened.gathered = unmarked(std::move(marks), unread);
    } catch (const study::StudyError& error) {
        opened.openError = error;
        return opened;
    }
    try {
        opened.figures = figuresOf(*opened.database, now, offset);
    } catch (const study::StudyError& error) {
        opened.readError = error;
    }
    return opened;
}

void frmHistory::openDatabase(bool tell)
{
    // No database yet, of any machine, is no history: nothing to tell,
    // and nothing made.
    std::error_code ignored;
    if (!std::filesystem::exists(studyPath_, ignored) && !study::StudyDatabase::anyBeside(dataFile_))
        return;
    try {
        // Marked before: a file written to while it is read is read again.
        std::vector<FileMark> marks = marksOf(study::StudyDatabase::othersBeside(dataFile_, machine_));
        std::vector<std::string> unread;
        database_ = study::StudyDatabase::openBeside(dataFile_, machine_, &unread);
        gathered_ = unmarked(std::move(marks), unread);
        ++openings_;
    } catch (const study::StudyError& error) {
        if (tell)
            MsgBox(QString::fromStdString(error.message()));
    }
}

std::vector<frmHistory::FileMark> frmHistory::marksOf(const std::vector<std::string>& files)
{
    std::vector<FileMark> marks;
    for (const std::string& file : files) {
        struct stat st {};
        FileMark mark{file};
        if (::stat(file.c_str(), &st) == 0) {
            mark.device = static_cast<unsigned long long>(st.st_dev);
            mark.inode = static_cast<unsigned long long>(st.st_ino);
            mark.size = static_cast<long long>(st.st_size);
            mark.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
            mark.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

std::vector<frmHistory::FileMark> frmHistory::unmarked(std::vector<FileMark> marks, const std::vector<std::string>& unread)
{
    // A file that could not be read (mid-copy, say) matches no mark: the
    // next look reads it again, changed or not.
    for (FileMark& mark : marks)
        if (std::find(unread.begin(), unread.end(), mark.path) != unread.end())
            mark.size = -1;
    return marks;
}

void frmHistory::Form_QueryUnload(bool& cancel)
{
    cancel = true;
    SetFormState(ChildForm::vbMinimized);
}

void frmHistory::Form_GotFocus()
{
    // Shown again: the figures are read again only when what they come
    // from changed (a drill's answers, another machine's, a new day).
    if (isLoaded())
        refreshIfChanged();
}

void frmHistory::refresh()
{
    read(true, true);
}

void frmHistory::refreshIfChanged()
{
    read(false, true);
}

frmHistory::Figures frmHistory::figuresOf(study::StudyDatabase& database, std::int64_t now, int offset)
{
    Figures f;
    f.now = now;
    f.offset = offset;
    f.today = dayOf(now, offset);
    // The stamp first: whatever is written while the figures are read
    // makes the next look read them again.
    f.version = database.version();
    const std::int64_t from = (f.today - (HistoryChart::PastDays - 1)) * study::Day - offset;
    f.results = database.resultsByDay(from, now + 1, offset);
    f.due = database.dueByDay(now, HistoryChart::NextDays, offset);
    f.answers = database.answerCount();
    if (std::all_of(f.due.begin(), f.due.end(), [](int n) { return n == 0; })) {
        // The first item due; every item due by the end of its day.
        const auto first = database.dueItems(INT64_MAX, 1);
        if (!first.empty())
            f.later.emplace(dayOf(first[0].due, offset), database.dueByDay(first[0].due, 1, offset)[0]);
    }
    f.read = true;
    return f;
}

void frmHistory::read(bool always, bool gather)
{
    const std::int64_t now = clock_();
    const int offset = utcOffsetAt(now);
    const std::int64_t today = dayOf(now, offset);
    // A database deleted or replaced since is let go of, and what has the
    // name now is read instead.
    if (database_) {
        try {
            database_->checkName();
        } catch (const study::StudyError&) {
            database_.reset();
        }
    }
    if (!database_)
        openDatabase(false); // told once, when the window opened
    else if (gather) {
        // The other machines' answers that came since, if any file changed.
        try {
            const std::vector<std::string> others = study::StudyDatabase::othersBeside(dataFile_, machine_);
            std::vector<FileMark> marks = marksOf(others);
            if (marks != gathered_) {
                std::vector<std::string> unread;
                database_->gather(others, &unread);
                gathered_ = unmarked(std::move(marks), unread);
            }
        } catch (const study::StudyError&) {
            database_.reset();
        }
    }
    if (!always && database_ && shown_.read && shown_.opening == openings_ && shown_.today == today) {
        try {
            if (database_->version() == shown_.version) {
                showFitOffer(shown_.answers);
                return;
            }
        } catch (const study::StudyError&) {
            database_.reset();
        }
    }
    Figures figures;
    figures.now = now;
    figures.offset = offset;
    figures.today = today;
    if (database_) {
        try {
            figures = figuresOf(*database_, now, offset);
        } catch (const study::StudyError& error) {
            database_.reset();
            MsgBox(QString::fromStdString(error.message()));
        }
    }
    display(std::move(figures));
}

void frmHistory::display(Figures figures)
{
    ++reads_;
    const std::int64_t today = figures.today;
    const std::int64_t now = figures.now;
    const int offset = figures.offset;
    lblTotal->setText(QStringLiteral("これまでの回答 %1 件").arg(figures.answers));
    lblNext->setText(nextReviews(today, figures.due, figures.later));
    if (figures.read) {
        // The classes of the mistakes are read when their tab is first
        // shown, from the database as it is then.
        const std::int64_t since = (today - (MistakeChart::Weeks * 7 - 1)) * study::Day - offset;
        const int opening = openings_;
        mistakes->setSource(today, [this, opening, since, now, offset]() -> std::vector<study::DayMistakes> {
            if (!database_ || openings_ != opening)
                return {};
            try {
                return database_->mistakesByDay(since, now + 1, offset);
            } catch (const study::StudyError& error) {
                database_.reset();
                shown_.read = false;
                // Not from within a paint.
                QTimer::singleShot(0, this, [message = QString::fromStdString(error.message())] { MsgBox(message); });
                return {};
            }
        });
    } else {
        mistakes->setData(today, {});
    }
    showFitOffer(figures.answers);
    shown_.read = figures.read;
    shown_.opening = openings_;
    shown_.version = figures.version;
    shown_.today = today;
    shown_.answers = figures.answers;
    chart->setData(today, std::move(figures.results), std::move(figures.due));
}

void frmHistory::showFitOffer(std::int64_t answers)
{
    const bool enough = database_ && answers >= study::MinimumAnswersToFit;
    cmdFit->setEnabled(enough);
    if (!enough)
        lblFit->setText(QStringLiteral("回答が %1 件になると使えます（いま %2 件）。")
                            .arg(study::MinimumAnswersToFit)
                            .arg(answers));
    else if (!lastFit_.isEmpty())
        lblFit->setText(lastFit_);
    else if (Settings::fsrsWeights() != study::FsrsParameters::DefaultWeights)
        lblFit->setText(QStringLiteral("自分の記録に合わせた重みで復習の間隔を決めています。"));
    else
        lblFit->setText(QStringLiteral("復習の間隔を決める重みを、%1 件の回答に合わせます。").arg(answers));
}

void frmHistory::cmdFit_Click()
{
    if (!database_ || !cmdFit->isEnabled())
        return;
    // The drill's parameters: the weights in use and the retention it asks.
    study::FsrsParameters parameters;
    parameters.w = Settings::fsrsWeights();
    parameters.desiredRetention = Settings::desiredRetentionPercent() / 100.0;
    study::FitResult result;
    try {
        const std::vector<std::vector<study::Review>> histories = database_->reviewHistories();
        // A second or two on a long history: the pointer and the line say
        // so, and the button waits.
        cmdFit->setEnabled(false);
        lblFit->setText(QStringLiteral("自分の記録に合わせています。しばらくお待ちください…"));
        lblFit->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        result = fitter_(histories, parameters);
    } catch (const study::StudyError& error) {
        database_.reset();
        refresh();
        MsgBox(QString::fromStdString(error.message()));
        return;
    } catch (const std::exception&) {
        refresh();
        MsgBox(QStringLiteral("自分の記録に合わせられませんでした。いままでの重みのままにします。"));
        return;
    }
    const QString losses = QStringLiteral("%1 件の回答での対数損失（小さいほど予測が正確）\n"
                                          "　いまの重み：%2\n"
                                          "　合わせた重み：%3")
                               .arg(result.reviews)
                               .arg(result.lossBefore, 0, 'f', 4)
                               .arg(result.lossAfter, 0, 'f', 4);
    const bool better = result.better && result.lossAfter < result.lossBefore;
    QString told;
    if (better && !Settings::kept()) {
        // Weights the drill could not read back would schedule apart from it.
        told = QStringLiteral("予測は良くなりますが、設定を残す場所がないため、いままでの重みのままにします。\n\n%1")
                   .arg(losses);
        lastFit_ = QStringLiteral("対数損失 %1 → %2：設定を残せないため、いままでの重みのままです。")
                       .arg(result.lossBefore, 0, 'f', 4)
                       .arg(result.lossAfter, 0, 'f', 4);
    } else if (better) {
        Settings::setFsrsWeights(result.weights);
        parameters.w = result.weights;
        try {
            database_->setParameters(parameters);
            database_->rescheduleAll();
            told = QStringLiteral("自分の記録に合わせました。\n\n%1\n\n新しい重みで復習の予定を組み直しました。").arg(losses);
        } catch (const study::StudyError& error) {
            database_.reset();
            told = QStringLiteral("自分の記録に合わせました。\n\n%1\n\n%2")
                       .arg(losses, QString::fromStdString(error.message()));
        }
        lastFit_ = QStringLiteral("対数損失 %1 → %2：新しい重みにしました。")
                       .arg(result.lossBefore, 0, 'f', 4)
                       .arg(result.lossAfter, 0, 'f', 4);
    } else {
        told = QStringLiteral("合わせても予測は良くなりませんでした。\n\n%1\n\nいままでの重みのままにします。").arg(losses);
        lastFit_ = QStringLiteral("対数損失 %1 → %2：いままでの重みのままです。")
                       .arg(result.lossBefore, 0, 'f', 4)
                       .arg(result.lossAfter, 0, 'f', 4);
    }
    refresh();
    MsgBox(told);
}

} // namespace ui
