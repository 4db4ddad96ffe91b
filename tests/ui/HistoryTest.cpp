// 学習の記録 against the study database beside the table: what it shows of
// the answers and of the reviews to come, and which database it reads.
#include "support/UiFixture.h"

#include <ctime>
#include <filesystem>

#include <QDateTime>
#include <QLabel>
#include <QTest>

#include "study/StudyDatabase.h"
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
    std::string studyPath() const { return study::StudyDatabase::pathBeside(dir + "/esp_verb.dat"); }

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
};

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

} // namespace
