// Real kills between (and during) answers: the driver records a series of
// answers and is killed with SIGKILL at random moments. After each kill the
// database opens cleanly and passes SQLite's integrity check, and its
// history is exactly the series up to the last acknowledged answer, plus
// at most the one under way.

#include <csignal>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AnswerSeries.h"
#include "support/KilledRun.h"
#include "support/TempDir.h"
#include "study/StudyDatabase.h"

namespace {

constexpr int Kills = 40;
constexpr long LongestLifeMicroseconds = 60000;
// Every fourth kill is timed from the driver's start, so it can land while
// SQLite opens the database after the last kill; the others from its
// "ready", so that a slow start cannot leave the answers untried.
constexpr int KillsFromStartEvery = 4;

TEST(StudyKillTest, EveryAcknowledgedAnswerSurvivesSigkill)
{
    support::TempDir folder;
    const std::string database = folder.file(study::StudyDatabase::FileName);
    std::mt19937 random(20240616);
    std::uniform_int_distribution<long> life(0, LongestLifeMicroseconds);

    int next = 0; // answers 0 .. next - 1 are in the database
    int acknowledged = 0;
    for (int k = 0; k < Kills; ++k) {
        const support::KilledRun run = support::runAndKill({STUDY_DRIVER, database, std::to_string(next)}, life(random),
            k % KillsFromStartEvery == 0 ? support::KillClock::FromStart : support::KillClock::FromReady);
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << "the driver ended by itself, status " << run.status << ", after: " << run.output;
        int expected = next;
        std::size_t at = 0;
        while (at < run.output.size()) {
            const std::size_t end = run.output.find('\n', at);
            ASSERT_NE(end, std::string::npos) << "an acknowledgement cut short: " << run.output.substr(at);
            ASSERT_EQ(run.output.substr(at, end - at), "acked " + std::to_string(expected));
            ++expected;
            ++acknowledged;
            at = end + 1;
        }

        study::StudyDatabase db(database); // as the next drill would open it
        ASSERT_TRUE(db.intact()) << "after kill " << k;
        const std::vector<study::HistoryEntry> history = db.history(0, INT64_MAX);
        ASSERT_GE(static_cast<int>(history.size()), expected) << "acknowledged answers lost after kill " << k;
        ASSERT_LE(static_cast<int>(history.size()), expected + 1) << "after kill " << k;
        for (int s = 0; s < static_cast<int>(history.size()); ++s) {
            ASSERT_EQ(history[static_cast<std::size_t>(s)].typed, answerseries::typed(s)) << "after kill " << k;
            ASSERT_EQ(history[static_cast<std::size_t>(s)].item, answerseries::item(s)) << "after kill " << k;
        }
        if (!history.empty()) {
            // The schedule moved with the answer, in the same transaction.
            const int last = static_cast<int>(history.size()) - 1;
            const std::optional<study::ItemState> state = db.state(answerseries::item(last));
            ASSERT_TRUE(state);
            ASSERT_GE(state->memory.due, answerseries::at(last));
        }
        next = static_cast<int>(history.size());
    }
    std::printf("%d kills survived, %d acknowledged answers kept\n", Kills, acknowledged);
    EXPECT_GT(acknowledged, 0);
}

} // namespace
