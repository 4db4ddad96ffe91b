// 学習の記録 against the study database beside the table: what it shows of
// the answers and of the reviews to come, and which database it reads.
#include "support/UiFixture.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QDir>
#include <QKeySequence>
#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <sqlite3.h>

#include "support/FileBytes.h"
#include "study/Fsrs.h"
#include "study/FsrsOptimizer.h"
#include "study/StudyDatabase.h"
#include "study/Time.h"
#include "ui/common/Settings.h"
#include "ui/frame/frmCard.h"
#include "ui/study/frmHistory.h"

using namespace uitest;
using study::Item;
using study::Outcome;

namespace {

constexpr int Preterite = 6; // 直説法過去, fields 41..46

const std::vector<Fields> Hablar = {
    {{u"hablar", u"hablado", u"hablando"}},
};

// One preterite drill of hablar as the drill records it: four right, one
// right but for an accent, one wrong.
struct Given {
    const char16_t* typed;
    const char16_t* form;
    Outcome outcome;
};
const Given PreteriteDrill[] = {
    {u"hablé", u"hablé", Outcome::Right},
    {u"hablaste", u"hablaste", Outcome::Right},
    {u"hablo", u"habló", Outcome::AccentOnly},
    {u"hablábamos", u"hablamos", Outcome::Wrong},
    {u"hablastéis", u"hablastéis", Outcome::Right},
    {u"hablaron", u"hablaron", Outcome::Right},
};

void recordDrill(study::StudyDatabase& db, std::int64_t at)
{
    for (int p = 0; p < Item::Persons; ++p) {
        const Given& g = PreteriteDrill[p];
        db.recordAnswer(
            {Item{1, Preterite, p}, g.form, g.typed, g.outcome, study::gradeOf(g.outcome, true), {}, at + p});
    }
}

// Another Tavorin database with `answers` answers, closed, in dir/new.
std::string anotherDatabase(const std::string& dir, int answers)
{
    std::filesystem::create_directories(dir + "/new");
    const std::string path = dir + "/new/" + study::StudyDatabase::FileName;
    study::StudyDatabase db(path);
    for (int n = 0; n < answers; ++n)
        db.recordAnswer({Item{1, 0, n}, u"hablo", u"hablo", Outcome::Right, study::Grade::Good, {}, 1'700'000'000 + n});
    return path;
}

class History : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The weights one test kept are not the next one's.
        QSettings().remove(QStringLiteral("study/fsrsWeights"));
        QSettings().remove(QStringLiteral("drill/desiredRetention"));
    }

    // This machine's database, its folder made for the tests that make it
    // themselves.
    std::string studyPath() const
    {
        std::filesystem::create_directories(study::StudyDatabase::folderBeside(dir + "/esp_verb.dat"));
        return study::StudyDatabase::pathBeside(dir + "/esp_verb.dat", ui::Settings::machineId().toStdString());
    }

    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // 表示 → 学習の記録.
    ui::frmHistory* openHistory()
    {
        frame->mnuVH->trigger();
        return frame->findChild<ui::frmHistory*>(QStringLiteral("frmHistory"));
    }

    // `count` right answers to the preterite of hablar, a day apart per
    // round of the six persons, the first round days ago.
    void recordAnswers(int count)
    {
        study::StudyDatabase db(studyPath());
        const std::int64_t first = std::time(nullptr) - (count / Item::Persons + 2) * std::int64_t{86400};
        for (int n = 0; n < count; ++n) {
            const Given& g = PreteriteDrill[n % Item::Persons];
            const Outcome outcome = n % 5 == 4 ? Outcome::Wrong : Outcome::Right;
            db.recordAnswer({Item{1, Preterite, n % Item::Persons}, g.form, outcome == Outcome::Right ? g.form : u"x",
                outcome, study::gradeOf(outcome, true), {}, first + (n / Item::Persons) * 86400 + n % Item::Persons});
        }
    }
};

// A fit that stands in for the optimizer: it gives `result` and notes
// what the window showed while it ran.
struct StubFit {
    StubFit(study::FitResult r, double retentionSet = 0.9)
        : result(r)
        , retention(retentionSet)
    {
    }

    study::FitResult result;
    double retention = 0.9;
    int calls = 0;
    bool waitCursor = false;
    QString told;

    ui::frmHistory::Fitter fitter(ui::frmHistory* history)
    {
        return [this, history](const std::vector<std::vector<study::Review>>&, const study::FsrsParameters& start) {
            ++calls;
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            told = history->lblFit->text();
            EXPECT_EQ(start.w, study::FsrsParameters::DefaultWeights);
            EXPECT_DOUBLE_EQ(start.desiredRetention, retention);
            return result;
        };
    }
};

study::FsrsParameters::Weights otherWeights()
{
    study::FsrsParameters::Weights w = study::FsrsParameters::DefaultWeights;
    w[2] = 5.0; // a first Good remembered longer
    return w;
}

TEST_F(History, ShowsTheAnswersGivenAndWhatFallsDue)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    // No database yet: an empty chart, and none made.
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(std::filesystem::exists(studyPath()));
    EXPECT_TRUE(history->chart->results().empty());

    {
        study::StudyDatabase db(studyPath());
        recordDrill(db, std::time(nullptr) - 60);
    }
    history->refresh();
    ASSERT_EQ(history->chart->results().size(), 1u);
    const study::DayResults& today = history->chart->results()[0];
    EXPECT_EQ(today.tense, Preterite);
    EXPECT_EQ(today.right, 4);
    EXPECT_EQ(today.accentOnly, 1);
    EXPECT_EQ(today.wrong, 1);
    // Every item answered comes back within the days shown.
    int due = 0;
    for (int n : history->chart->due())
        due += n;
    EXPECT_EQ(due, 6);
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 6 件"));
}

TEST_F(History, ReadsTheDatabaseThatHasTheNameNow)
{
    writeRecords(Hablar);
    {
        study::StudyDatabase db(studyPath());
        db.recordAnswer(
            {Item{1, Preterite, 0}, u"hablé", u"hablé", Outcome::Right, study::Grade::Good, {}, std::time(nullptr)});
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 1 件"));

    std::filesystem::rename(anotherDatabase(dir, 2), studyPath());
    history->refresh();
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 2 件"));
    std::filesystem::remove(studyPath());
    history->refresh();
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 0 件"));
    EXPECT_FALSE(std::filesystem::exists(studyPath()));
}

// When the next reviews fall due, from a clock that many days before the
// first item's due time.
struct NextCase {
    const char* name;
    int answers;      // of the preterite drill, recorded together
    int daysBefore;   // the clock this many days before the first due
    const char* date; // QDate format of the due day in the text, or none
    const char* text; // with %1 for that date
};

void PrintTo(const NextCase& c, std::ostream* os) { *os << c.name; }

class HistoryNext : public History, public ::testing::WithParamInterface<NextCase> {};

TEST_P(HistoryNext, SaysWhenTheNextReviewsFallDue)
{
    const NextCase& c = GetParam();
    writeRecords(Hablar);
    // Noon UTC, so that a day before is the day before wherever the tests run.
    const std::int64_t answered = 1'750'000'000 / 86400 * 86400 + 43200;
    std::int64_t firstDue = answered;
    {
        study::StudyDatabase db(studyPath());
        for (int p = 0; p < c.answers; ++p) {
            const Given& g = PreteriteDrill[p];
            db.recordAnswer({Item{1, Preterite, p}, g.form, g.typed, Outcome::Right, study::Grade::Good, {}, answered});
        }
        if (c.answers > 0)
            firstDue = db.dueItems(INT64_MAX, 1).at(0).due;
    }
    const std::int64_t now = firstDue - c.daysBefore * std::int64_t{86400};
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    history->setClock([now] { return now; });
    history->refresh();
    QString expected = QString::fromUtf8(c.text);
    if (c.date)
        expected = expected.arg(QDateTime::fromSecsSinceEpoch(firstDue).date().toString(QString::fromUtf8(c.date)));
    EXPECT_EQ(history->lblNext->text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Each, HistoryNext,
    ::testing::Values(
        NextCase{"Today", 3, 0, nullptr, "次の復習：今日 3 件"},
        NextCase{"Tomorrow", 2, 1, nullptr, "次の復習：明日 2 件"},
        NextCase{"WithinTheChart", 1, 5, "M月d日", "次の復習：%1 1 件"},
        NextCase{"BeyondTheChart", 4, 40, "M月d日", "次の復習：%1 4 件"},
        // Answered in June: half a year before is the year before.
        NextCase{"InAnotherYear", 4, 200, "yyyy年M月d日", "次の復習：%1 4 件"},
        NextCase{"None", 0, 0, nullptr, "復習の予定はありません"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, FewerAnswersThanTheFitNeedsOfferNoFitAndSayWhy)
{
    writeRecords(Hablar);
    recordAnswers(study::MinimumAnswersToFit - 1);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->cmdFit->isEnabled());
    EXPECT_EQ(history->lblFit->text(),
              QStringLiteral("回答が 400 件になると使えます（いま 399 件）。"));
    // No database at all: the same.
    std::filesystem::remove(studyPath());
    history->refresh();
    EXPECT_FALSE(history->cmdFit->isEnabled());
}

// Whether the fit is kept: a stand-in optimizer gives a result better or
// not, so both ways are tested whatever the real one finds.
struct FitCase {
    const char* name;
    double before;
    double after;
    bool better;
    bool kept;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class HistoryFit : public History, public ::testing::WithParamInterface<FitCase> {};

TEST_P(HistoryFit, ShowsBothLossesAndKeepsTheWeightsOnlyWhenBetter)
{
    const FitCase& c = GetParam();
    writeRecords(Hablar);
    recordAnswers(study::MinimumAnswersToFit);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->cmdFit->isEnabled());
    EXPECT_EQ(history->lblFit->text(),
              QStringLiteral("復習の間隔を決める重みを、400 件の回答に合わせます。"));
    // The fit starts from the retention the drill asks for.
    QSettings().setValue(QStringLiteral("drill/desiredRetention"), 85);
    StubFit stub({otherWeights(), c.before, c.after, c.better, 400}, 0.85);
    history->setFitter(stub.fitter(history));

    const QStringList boxes = answering({QMessageBox::Ok}, [&] { history->cmdFit->click(); });
    EXPECT_EQ(stub.calls, 1);
    EXPECT_TRUE(stub.waitCursor);
    EXPECT_EQ(stub.told, QStringLiteral("自分の記録に合わせています。しばらくお待ちください…"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(boxes.size(), 1);
    const QString losses = QStringLiteral("400 件の回答での対数損失（小さいほど予測が正確）\n"
                                          "　いまの重み：%1\n"
                                          "　合わせた重み：%2")
                               .arg(c.before, 0, 'f', 4)
                               .arg(c.after, 0, 'f', 4);
    EXPECT_EQ(boxes[0], c.kept ? QStringLiteral("自分の記録に合わせました。\n\n%1\n\n新しい重みで復習の予定を組み直しました。").arg(losses)
                               : QStringLiteral("合わせても予測は良くなりませんでした。\n\n%1\n\nいままでの重みのままにします。").arg(losses));
    EXPECT_EQ(ui::Settings::fsrsWeights(), c.kept ? otherWeights() : study::FsrsParameters::DefaultWeights);
    EXPECT_EQ(history->lblFit->text(), QStringLiteral("対数損失 %1 → %2：%3")
                                           .arg(c.before, 0, 'f', 4)
                                           .arg(c.after, 0, 'f', 4)
                                           .arg(c.kept ? QStringLiteral("新しい重みにしました。")
                                                       : QStringLiteral("いままでの重みのままです。")));
    EXPECT_TRUE(history->cmdFit->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Each, HistoryFit,
    ::testing::Values(
        FitCase{"Better", 0.5123, 0.4567, true, true},
        FitCase{"NotBetter", 0.4567, 0.4567, false, false},
        FitCase{"WorseThoughCalledBetter", 0.4567, 0.4712, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every control of the window, its charts and its tabs' pages with room
// for what they show at the frame's size, and every access key its own:
// none the menu bar's, none twice, each reaching its control.
TEST_F(History, AtTheFramesSizeEveryControlHasRoomAndEachAccessKeyItsOwn)
{
    writeRecords(Hablar);
    recordAnswers(study::MinimumAnswersToFit);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    // At the scale the run was given (1, or 1.5 from the environment).
    const QString scale = qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")
                              ? QString()
                              : QStringLiteral("-scale") + qEnvironmentVariable("QT_SCALE_FACTOR");
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    frame->grab().save(QStringLiteral(SCREENSHOT_DIR "/history-room%1.png").arg(scale));
    history->tabs->setCurrentIndex(1);
    frame->grab().save(QStringLiteral(SCREENSHOT_DIR "/history-room-mistakes%1.png").arg(scale));
    history->tabs->setCurrentIndex(0);

    const QRect inside = history->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{history->lblTotal, history->lblNext, history->tabs, history->chart,
             history->cmdFit, history->lblFit}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        EXPECT_TRUE(inside.contains(QRect(w->mapTo(history, QPoint(0, 0)), w->size())));
    }
    EXPECT_GE(history->lblFit->height(), history->lblFit->heightForWidth(history->lblFit->width()));
    history->tabs->setCurrentIndex(1);
    for (QWidget* w : std::initializer_list<QWidget*>{history->mistakes, history->optDays, history->optWeeks}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
    }
    history->tabs->setCurrentIndex(0);
    EXPECT_GE(history->chart->height(), history->chart->minimumSizeHint().height());

    // The keys: the menu bar's first, then the window's.
    QString keys;
    for (QAction* menu : frame->menuBar()->actions())
        keys += QKeySequence::mnemonic(menu->text()).toString();
    const QString menuKeys = keys;
    for (int t = 0; t < history->tabs->count(); ++t)
        keys += QKeySequence::mnemonic(history->tabs->tabText(t)).toString();
    for (QAbstractButton* b : history->findChildren<QAbstractButton*>())
        keys += QKeySequence::mnemonic(b->text()).toString();
    keys.remove(QStringLiteral("Alt+"));
    EXPECT_EQ(QSet<QChar>(keys.begin(), keys.end()).size(), keys.size()) << keys.toStdString();

    history->activate();
    history->chart->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->isAncestorOf(QApplication::focusWidget()); }));
    auto alt = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };
    alt(Qt::Key_M);
    EXPECT_EQ(history->tabs->currentIndex(), 1);
    // A button's access key clicks it a moment later, as a press shows.
    alt(Qt::Key_S);
    EXPECT_TRUE(QTest::qWaitFor([&] { return history->optWeeks->isChecked(); }));
    EXPECT_TRUE(history->mistakes->weekly());
    alt(Qt::Key_D);
    EXPECT_TRUE(QTest::qWaitFor([&] { return history->optDays->isChecked(); }));
    EXPECT_FALSE(history->mistakes->weekly());
    alt(Qt::Key_T);
    EXPECT_EQ(history->tabs->currentIndex(), 0);
    StubFit stub({otherWeights(), 0.5, 0.5, false, 400});
    history->setFitter(stub.fitter(history));
    EXPECT_EQ(answering({QMessageBox::Ok}, [&] {
        alt(Qt::Key_J);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stub.calls == 1 && QApplication::activeModalWidget() == nullptr; }));
    }).size(), 1);
    EXPECT_EQ(stub.calls, 1);
    EXPECT_TRUE(menuKeys.contains(QLatin1Char('V')));
}

// With no folder for the settings, better weights could not be read back
// by the drill: the old ones stay, and the schedules as they were.
TEST_F(History, BetterWeightsThatCannotBeKeptAreLeft)
{
    writeRecords(Hablar);
    recordAnswers(study::MinimumAnswersToFit);
    std::optional<study::ItemState> before = study::StudyDatabase(studyPath()).state(Item{1, Preterite, 0});
    ASSERT_TRUE(before);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    StubFit stub({otherWeights(), 0.5, 0.4, true, 400});
    history->setFitter(stub.fitter(history));
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray home = qgetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    const QStringList boxes = answering({QMessageBox::Ok}, [&] { history->cmdFit->click(); });
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("HOME", home);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("予測は良くなりますが、設定を残す場所がないため、いままでの重みのままにします。")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("合わせた重み：0.4000")));
    EXPECT_EQ(ui::Settings::fsrsWeights(), study::FsrsParameters::DefaultWeights);
    EXPECT_EQ(study::StudyDatabase(studyPath()).state(Item{1, Preterite, 0})->memory, before->memory);
}

// The weights kept come back with every digit; what is not 21 finite
// numbers gives FSRS-6's defaults.
TEST_F(History, TheWeightsKeptAreReadBackAndAnythingElseIsTheDefaults)
{
    study::FsrsParameters::Weights thirds = study::FsrsParameters::DefaultWeights;
    for (double& w : thirds)
        w /= 3.0;
    ui::Settings::setFsrsWeights(thirds);
    EXPECT_EQ(ui::Settings::fsrsWeights(), thirds);
    const QString twenty = QSettings().value(QStringLiteral("study/fsrsWeights")).toString().section(QLatin1Char(' '), 0, 19);
    for (const QString& stored : {twenty, twenty + QStringLiteral(" x"), twenty + QStringLiteral(" nan"),
             twenty + QStringLiteral(" inf"), twenty + QStringLiteral(" 1 2"), QString()}) {
        SCOPED_TRACE(stored.toStdString());
        QSettings().setValue(QStringLiteral("study/fsrsWeights"), stored);
        EXPECT_EQ(ui::Settings::fsrsWeights(), study::FsrsParameters::DefaultWeights);
    }
}

// Wrong answers of each class over the last days; the window's clock at
// noon UTC, each answer that many days before.
struct Mistaken {
    int daysAgo;
    study::Mistake kind;
    int dayColumn;  // in the chart by days, -1 when beyond it
    int weekColumn; // by weeks
};

const Mistaken MistakesOverTime[] = {
    {0, study::Mistake::Stem, 13, 7},
    {0, study::Mistake::Stem, 13, 7},
    {0, study::Mistake::Person, 13, 7},
    {3, study::Mistake::Tense, 10, 7},
    {6, study::Mistake::Ending, 7, 7},
    {7, study::Mistake::Ending, 6, 6},
    {10, study::Mistake::AccentOnly, 3, 6},
    {13, study::Mistake::Spelling, 0, 6},
    {14, study::Mistake::Spelling, -1, 5},
    {30, study::Mistake::Other, -1, 3},
    {55, study::Mistake::Person, -1, 0},
    {56, study::Mistake::Tense, -1, -1},
};

TEST_F(History, ShowsTheClassesOfTheMistakesByDayAndByWeek)
{
    writeRecords(Hablar);
    const std::int64_t now = 1'750'000'000 / study::Day * study::Day + study::Day / 2;
    {
        study::StudyDatabase db(studyPath());
        int n = 0;
        for (auto m = std::rbegin(MistakesOverTime); m != std::rend(MistakesOverTime); ++m, ++n) {
            const std::int64_t at = now - m->daysAgo * study::Day;
            // A right answer beside each, which is no mistake.
            db.recordAnswer({Item{1, n / Item::Persons, n % Item::Persons}, u"hablo", u"hable", Outcome::Wrong,
                study::Grade::Again, m->kind, at});
            db.recordAnswer({Item{1, Preterite, n % Item::Persons}, u"habla", u"habla", Outcome::Right, study::Grade::Good,
                study::Mistake::None, at + 1});
        }
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    history->setClock([now] { return now + 60; });
    history->refresh();
    ui::MistakeChart* chart = history->mistakes;
    for (const bool weekly : {false, true}) {
        SCOPED_TRACE(weekly ? "by weeks" : "by days");
        (weekly ? history->optWeeks : history->optDays)->click();
        ASSERT_EQ(chart->weekly(), weekly);
        ASSERT_EQ(chart->columns(), weekly ? ui::MistakeChart::Weeks : ui::MistakeChart::Days);
        for (int k = 1; k < study::MistakeCount; ++k) {
            const auto kind = static_cast<study::Mistake>(k);
            for (int c = 0; c < chart->columns(); ++c) {
                int expected = 0;
                for (const Mistaken& m : MistakesOverTime)
                    expected += m.kind == kind && (weekly ? m.weekColumn : m.dayColumn) == c;
                EXPECT_EQ(chart->count(kind, c), expected) << "class " << k << ", column " << c;
            }
        }
    }
}

// Two weeks of drills, most days one: every answer in a cell of the
// results and every wrong one in its class, with the window drawn into
// the build folder (docs/screenshot-history*.png).
TEST_F(History, AFortnightOfDrillsIsInTheCharts)
{
    writeRecords(ThreeVerbs);
    // Today at noon, so that each drill, an hour before noon, is on its day.
    const std::int64_t now = QDateTime(QDate::currentDate(), QTime(12, 0)).toSecsSinceEpoch();
    std::mt19937 random(7);
    int answers = 0;
    std::array<int, study::MistakeCount> byKind{};
    {
        study::StudyDatabase db(studyPath());
        for (int daysAgo = 13; daysAgo >= 0; --daysAgo) {
            if (daysAgo == 9 || daysAgo == 4)
                continue; // no drill that day
            const std::int64_t at = now - daysAgo * study::Day - 3600;
            const int count = 30 + static_cast<int>(random() % 20);
            for (int n = 0; n < count; ++n, ++answers) {
                // Skip the imperative's yo, which has no form.
                const int tense = static_cast<int>(random() % Item::Tenses);
                const int person = tense == 7 ? 1 + static_cast<int>(random() % 5) : static_cast<int>(random() % 6);
                const Item item{1 + static_cast<int>(random() % 3), tense, person};
                const int roll = static_cast<int>(random() % 20);
                const auto kind = roll < 11 ? study::Mistake::None : static_cast<study::Mistake>(1 + (roll - 11) % 7);
                const Outcome outcome = kind == study::Mistake::None       ? Outcome::Right
                                        : kind == study::Mistake::AccentOnly ? Outcome::AccentOnly
                                                                            : Outcome::Wrong;
                ++byKind[static_cast<std::size_t>(kind)];
                db.recordAnswer({item, u"x", u"x", outcome, study::gradeOf(outcome, false), kind, at + n * 30});
            }
        }
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    history->setClock([now] { return now; });
    history->refresh();
    int shown = 0;
    for (const study::DayResults& r : history->chart->results())
        shown += r.right + r.accentOnly + r.wrong;
    EXPECT_EQ(shown, answers);
    for (int k = 1; k < study::MistakeCount; ++k) {
        int inChart = 0;
        for (int c = 0; c < history->mistakes->columns(); ++c)
            inChart += history->mistakes->count(static_cast<study::Mistake>(k), c);
        EXPECT_EQ(inChart, byKind[static_cast<std::size_t>(k)]) << "class " << k;
    }
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    frame->grab().save(QStringLiteral(SCREENSHOT_DIR "/history.png"));
    history->tabs->setCurrentIndex(1);
    frame->grab().save(QStringLiteral(SCREENSHOT_DIR "/history-mistakes.png"));
}

// A learner who forgets sooner than FSRS-6's defaults expect: each item
// answered when it falls due, remembered two times in three.
void recordForgetfulLearner(study::StudyDatabase& db, int items, int answersEach)
{
    std::mt19937 random(23);
    std::int64_t at = 1'600'000'000;
    for (int i = 0; i < items; ++i) {
        const Item item{1 + i / 40, (i % 40) / Item::Persons, i % Item::Persons};
        std::int64_t when = at + i * 60;
        for (int k = 0; k < answersEach; ++k) {
            const bool right = k == 0 || random() % 3 != 0;
            const study::ItemState state = db.recordAnswer({item, u"hablé", right ? u"hablé" : u"hable",
                right ? Outcome::Right : Outcome::Wrong, right ? study::Grade::Good : study::Grade::Again,
                right ? study::Mistake::None : study::Mistake::AccentOnly, when});
            when = std::max(state.memory.due, when + 600);
        }
    }
}

TEST_F(History, FitsTheWeightsToAGeneratedHistoryAndSchedulesWithThem)
{
    writeRecords(ThreeVerbs);
    std::vector<std::vector<study::Review>> histories;
    std::optional<study::ItemState> before;
    {
        study::StudyDatabase db(studyPath());
        recordForgetfulLearner(db, 80, 6);
        histories = db.reviewHistories();
        before = db.state(Item{1, 0, 0});
    }
    ASSERT_TRUE(before);
    // What the optimizer makes of it, to compare with what the window says.
    const study::FitResult fit = study::fitWeights(histories, study::FsrsParameters{});
    ASSERT_EQ(fit.reviews, 480);
    EXPECT_TRUE(fit.better);
    EXPECT_LT(fit.lossAfter, fit.lossBefore);
    EXPECT_DOUBLE_EQ(fit.lossBefore, study::logLoss(histories, study::FsrsParameters{}));

    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->cmdFit->isEnabled());
    const QStringList boxes = answering({QMessageBox::Ok}, [&] { history->cmdFit->click(); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("自分の記録に合わせました。\n\n"
                                       "480 件の回答での対数損失（小さいほど予測が正確）\n"
                                       "　いまの重み：%1\n"
                                       "　合わせた重み：%2\n\n"
                                       "新しい重みで復習の予定を組み直しました。")
                            .arg(fit.lossBefore, 0, 'f', 4)
                            .arg(fit.lossAfter, 0, 'f', 4));
    EXPECT_EQ(ui::Settings::fsrsWeights(), fit.weights);
    // Every item scheduled again as the new weights have it.
    study::FsrsParameters fitted;
    fitted.w = fit.weights;
    study::StudyDatabase db(studyPath());
    const std::optional<study::ItemState> after = db.state(Item{1, 0, 0});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->memory, study::Fsrs(fitted).replay(histories[0]));
    EXPECT_NE(after->memory.stability, before->memory.stability);
    EXPECT_EQ(db.answerCount(), 480);
}

} // namespace

namespace {

// What the window showed, computed as it was before it read aggregates:
// every answer of both machines' files read as a row and counted here, and
// every item's due time read and put on its day.
struct Reference {
    std::vector<study::DayResults> results;
    std::vector<int> due = std::vector<int>(ui::HistoryChart::NextDays, 0);
    std::int64_t answers = 0;
    // [weekly][column][class]
    std::array<std::vector<std::array<int, study::MistakeCount>>, 2> mistakes;
};

std::int64_t localDay(std::int64_t at, int offset)
{
    const std::int64_t local = at + offset;
    return local >= 0 ? local / study::Day : -((-local + study::Day - 1) / study::Day);
}

Reference referenceOf(const std::vector<study::HistoryEntry>& rows, const std::vector<study::DueItem>& items,
                      std::int64_t now)
{
    Reference r;
    const int offset = QDateTime::fromSecsSinceEpoch(now).offsetFromUtc();
    const std::int64_t today = localDay(now, offset);
    r.answers = static_cast<std::int64_t>(rows.size());
    std::map<std::pair<std::int64_t, int>, study::DayResults> cells;
    r.mistakes[0].assign(ui::MistakeChart::Days, {});
    r.mistakes[1].assign(ui::MistakeChart::Weeks, {});
    for (const study::HistoryEntry& e : rows) {
        if (e.at > now)
            continue;
        const std::int64_t back = today - localDay(e.at, offset);
        if (back < ui::HistoryChart::PastDays) {
            study::DayResults& cell = cells[{today - back, e.item.tense}];
            cell.day = today - back;
            cell.tense = e.item.tense;
            ++(e.outcome == Outcome::Right ? cell.right : e.outcome == Outcome::AccentOnly ? cell.accentOnly : cell.wrong);
        }
        if (back < ui::MistakeChart::Days)
            ++r.mistakes[0][ui::MistakeChart::Days - 1 - back][static_cast<std::size_t>(e.mistake)];
        if (back < ui::MistakeChart::Weeks * 7)
            ++r.mistakes[1][ui::MistakeChart::Weeks - 1 - back / 7][static_cast<std::size_t>(e.mistake)];
    }
    for (const auto& [key, cell] : cells)
        r.results.push_back(cell);
    for (const study::DueItem& item : items) {
        const std::int64_t d = std::max<std::int64_t>(0, localDay(item.due, offset) - today);
        if (d < ui::HistoryChart::NextDays)
            ++r.due[static_cast<std::size_t>(d)];
    }
    return r;
}

// A fixture's history: this machine's answers and another machine's, some
// on either side of a local midnight, of every class, over nine weeks.
struct Given2 {
    bool other;           // the other machine's
    int daysAgo;          // from today's local midnight
    int secondsIntoDay;   // -1: the last second of the day before
    int tense;
    Outcome outcome;
    study::Mistake kind;
};
const Given2 TwoMachines[] = {
    {false, 0, 60, 6, Outcome::Right, study::Mistake::None},
    {true, 0, 120, 6, Outcome::Wrong, study::Mistake::Ending},
    {false, 2, 0, 0, Outcome::AccentOnly, study::Mistake::AccentOnly},
    {true, 2, -1, 0, Outcome::Wrong, study::Mistake::Person},
    {false, 2, -1, 1, Outcome::Right, study::Mistake::None},
    {true, 3, 0, 1, Outcome::Wrong, study::Mistake::Stem},
    {false, 13, 30, 2, Outcome::Wrong, study::Mistake::Tense},
    {true, 14, 30, 3, Outcome::Wrong, study::Mistake::Spelling},
    {false, 20, 30, 4, Outcome::Right, study::Mistake::None},
    {true, 55, 30, 5, Outcome::Wrong, study::Mistake::Other},
    {false, 56, 30, 7, Outcome::Wrong, study::Mistake::Other},
    {true, 70, 30, 6, Outcome::Right, study::Mistake::None},
};

} // namespace

// What the window shows is what the rows of both machines' files give,
// counted one by one: results by day and tense, what falls due, the total,
// the classes of the mistakes by day and by week; and nothing at all for
// no history.
class HistoryCounted : public History, public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryCounted, ShowsWhatTheAnswersOfBothMachinesGiveCountedOneByOne)
{
    const bool empty = GetParam();
    {
        writeRecords(Hablar);
        const std::string table = dir + "/esp_verb.dat";
        // An hour after the local midnight that starts today.
        const std::int64_t midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
        const std::int64_t now = midnight + 3600;
        std::vector<study::HistoryEntry> rows;
        if (!empty) {
            const std::string otherPath = study::StudyDatabase::pathBeside(table, "othermachine");
            std::filesystem::create_directories(study::StudyDatabase::folderBeside(table));
            study::StudyDatabase own(studyPath());
            study::StudyDatabase other(otherPath);
            int n = 0;
            for (const Given2& g : TwoMachines) {
                const std::int64_t dayStart =
                    QDateTime(QDate::currentDate().addDays(-g.daysAgo), QTime(0, 0)).toSecsSinceEpoch();
                const std::int64_t at = g.secondsIntoDay < 0 ? dayStart - 1 : dayStart + g.secondsIntoDay;
                const Item item{1 + n++, g.tense, 1};
                (g.other ? other : own)
                    .recordAnswer({item, u"x", u"y", g.outcome, study::gradeOf(g.outcome, true), g.kind, at});
            }
            for (study::StudyDatabase* db : {&own, &other})
                for (study::HistoryEntry& e : db->history(0, INT64_MAX))
                    rows.push_back(std::move(e));
        }
        ASSERT_TRUE(start().isEmpty());
        activate();
        ui::frmHistory* history = openHistory();
        ASSERT_NE(history, nullptr);
        history->setClock([now] { return now; });
        history->refresh();
        std::vector<study::DueItem> items;
        if (!empty)
            items = study::StudyDatabase(studyPath()).dueItems(INT64_MAX, 1000);
        const Reference expected = referenceOf(rows, items, now);
        if (!empty) {
            EXPECT_EQ(expected.answers, 12);
            EXPECT_EQ(items.size(), 12u);
        }

        const std::vector<study::DayResults>& results = history->chart->results();
        ASSERT_EQ(results.size(), expected.results.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            EXPECT_EQ(results[i].day, expected.results[i].day);
            EXPECT_EQ(results[i].tense, expected.results[i].tense);
            EXPECT_EQ(results[i].right, expected.results[i].right);
            EXPECT_EQ(results[i].accentOnly, expected.results[i].accentOnly);
            EXPECT_EQ(results[i].wrong, expected.results[i].wrong);
        }
        EXPECT_EQ(history->chart->due(), expected.due);
        EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 %1 件").arg(expected.answers));
        if (!empty)
            EXPECT_EQ(history->lblNext->text(), QStringLiteral("次の復習：今日 %1 件").arg(expected.due[0]));
        else
            EXPECT_EQ(history->lblNext->text(), QStringLiteral("復習の予定はありません"));
        for (const bool weekly : {false, true}) {
            SCOPED_TRACE(weekly ? "by weeks" : "by days");
            (weekly ? history->optWeeks : history->optDays)->click();
            const auto& columns = expected.mistakes[weekly ? 1 : 0];
            ASSERT_EQ(history->mistakes->columns(), static_cast<int>(columns.size()));
            for (int c = 0; c < history->mistakes->columns(); ++c)
                for (int k = 0; k < study::MistakeCount; ++k)
                    EXPECT_EQ(history->mistakes->count(static_cast<study::Mistake>(k), c),
                              columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)])
                        << "class " << k << ", column " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, HistoryCounted, ::testing::Values(true, false),
    [](const auto& info) { return std::string(info.param ? "NoHistory" : "TwoMachines"); });

// The figures are read once when the window opens; shown again, it reads
// them again only when the database changed (a drill's answer) or another
// machine's answers came in.
TEST_F(History, ReadsOnceAndAgainOnlyWhenTheAnswersChanged)
{
    writeRecords(Hablar);
    {
        study::StudyDatabase db(studyPath());
        recordDrill(db, std::time(nullptr) - 600);
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    // Shown, with the focus in it, once.
    history->activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return history->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(history->reads(), 1);
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 6 件"));
    history->refreshIfChanged();
    EXPECT_EQ(history->reads(), 1);

    {
        // The drill's answers, through a connection of its own.
        study::StudyDatabase db(studyPath());
        recordDrill(db, std::time(nullptr) - 300);
    }
    history->refreshIfChanged();
    EXPECT_EQ(history->reads(), 2);
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 12 件"));

    {
        const std::string table = dir + "/esp_verb.dat";
        study::StudyDatabase other(study::StudyDatabase::pathBeside(table, "othermachine"));
        recordDrill(other, std::time(nullptr) - 200);
    }
    history->refreshIfChanged();
    EXPECT_EQ(history->reads(), 3);
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 18 件"));
    history->refreshIfChanged();
    EXPECT_EQ(history->reads(), 3);
    // A new day: today's column is another.
    history->setClock([] { return static_cast<std::int64_t>(std::time(nullptr)) + study::Day; });
    history->refreshIfChanged();
    EXPECT_EQ(history->reads(), 4);
    // The figures are read anew when asked, whatever changed.
    history->refresh();
    EXPECT_EQ(history->reads(), 5);
}

// Shown again, another machine's file is read again when it changed, and
// also when it could not be read at the last look (locked by another
// program then), changed or not.
TEST_F(History, AnotherMachinesFileNotReadAtTheLastLookIsReadAtTheNext)
{
    writeRecords(Hablar);
    const std::string otherPath = study::StudyDatabase::pathBeside(dir + "/esp_verb.dat", "othermachine");
    {
        study::StudyDatabase own(studyPath());
        recordDrill(own, std::time(nullptr) - 600);
        study::StudyDatabase other(otherPath);
        recordDrill(other, std::time(nullptr) - 300);
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(otherPath.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ui::frmHistory* history = openHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 6 件"));
    history->refreshIfChanged();
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 6 件"));

    // Let go of, nothing written to it.
    const std::string before = support::readBytes(otherPath);
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    ASSERT_EQ(support::readBytes(otherPath), before);
    history->refreshIfChanged();
    EXPECT_EQ(history->lblTotal->text(), QStringLiteral("これまでの回答 12 件"));
}
