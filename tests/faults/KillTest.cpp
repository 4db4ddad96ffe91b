// Real crashes: the store driver is killed with SIGKILL at random moments,
// many times over on the same file. After each kill, and once the file has
// been opened again as the program's next start would, it holds whole
// records only, every acknowledged store is there, and each record is
// exactly one store's bytes: the last acknowledged one for its number, or
// the one that was under way when the kill came.
//
// Linux stops a buffered write at a page boundary when a fatal signal is
// pending, so a record that straddles one can be left half written (about
// one run in thirty tore a record before stores kept a rollback journal);
// the reopen must find the old record whole again.

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "StoreSeries.h"
#include "support/FileBytes.h"
#include "support/KilledRun.h"
#include "support/TempDir.h"
#include "verbdata/VerbFile.h"

using namespace faults;

namespace {

constexpr int Kills = 100;
constexpr long LongestLifeMicroseconds = 25000;
// Every fourth kill is timed from the driver's start, so it can land in the
// open that finishes the last kill's store; the others from its "ready", so
// that a slow start cannot leave the stores untried.
constexpr int KillsFromStartEvery = 4;

} // namespace

TEST(KillTest, EveryAcknowledgedStoreSurvivesSigkill)
{
    support::TempDir folder;
    const std::string file = folder.file("esp_verb.dat");
    std::mt19937 random(20240615);
    std::uniform_int_distribution<long> life(0, LongestLifeMicroseconds);

    std::map<std::int64_t, int> inFile; // record number -> store it holds
    int next = 0;
    int acknowledged = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const support::KilledRun run = support::runAndKill(
            {STORE_DRIVER, file, std::to_string(next), std::to_string(next + 1000000)}, life(random),
            kill % KillsFromStartEvery == 0 ? support::KillClock::FromStart : support::KillClock::FromReady);
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << "the driver ended by itself, status " << run.status << ", after: " << run.output;

        // Acknowledgements come in order, one line each.
        int expected = next;
        std::size_t at = 0;
        while (at < run.output.size()) {
            const std::size_t end = run.output.find('\n', at);
            ASSERT_NE(end, std::string::npos) << "an acknowledgement cut short: " << run.output.substr(at);
            ASSERT_EQ(run.output.substr(at, end - at), "acked " + std::to_string(expected));
            inFile[seriesRecordNumber(expected)] = expected;
            ++expected;
            ++acknowledged;
            at = end + 1;
        }
        const int underWay = expected;

        {
            verbdata::VerbFile reopened;
            reopened.open(file, SeriesRecordLength);
            reopened.close();
        }
        const std::string bytes = support::readBytes(file);
        ASSERT_EQ(bytes.size() % SeriesRecordLength, 0u) << "after kill " << kill;
        const std::int64_t records = static_cast<std::int64_t>(bytes.size() / SeriesRecordLength);
        for (const auto& [number, store] : inFile)
            ASSERT_LE(number, records) << "store " << store << " is gone after kill " << kill;
        for (std::int64_t n = 1; n <= records; ++n) {
            const std::optional<int> store
                = seriesStoreOf(bytes.substr(static_cast<std::size_t>((n - 1) * SeriesRecordLength), SeriesRecordLength));
            ASSERT_TRUE(store.has_value()) << "record " << n << " is torn after kill " << kill;
            ASSERT_EQ(seriesRecordNumber(*store), n) << "record " << n << " is shifted after kill " << kill;
            const auto known = inFile.find(n);
            if (*store != underWay) {
                ASSERT_TRUE(known != inFile.end() && known->second == *store)
                    << "record " << n << " holds store " << *store << " after kill " << kill;
            }
        }
        // A store that landed unacknowledged is in the file from now on.
        if (records >= seriesRecordNumber(underWay)
            && seriesStoreOf(bytes.substr(static_cast<std::size_t>((seriesRecordNumber(underWay) - 1) * SeriesRecordLength),
                   SeriesRecordLength)) == underWay) {
            inFile[seriesRecordNumber(underWay)] = underWay;
            next = underWay + 1;
        } else {
            next = underWay;
        }
    }
    RecordProperty("kills", Kills);
    RecordProperty("acknowledged", acknowledged);
    std::printf("%d kills survived, %d acknowledged stores kept\n", Kills, acknowledged);
    EXPECT_GT(acknowledged, 0);
}
