// study::Fsrs against ts-fsrs, FSRS's reference scheduler in TypeScript:
// every step of the review sequences in fsrs-oracle/sequences.txt, run by
// both, must agree (states to 1e-4, intervals, due times, states and steps
// exactly). script/setup installs ts-fsrs with its lockfile into
// tests/study/fsrs-oracle/node_modules; without it or without node the
// tests fail and say so (CMake lists a disabled test instead when they
// were not there at configure time; TAVORIN_FSRS_ORACLE=ON makes that an error).
#include "study/Fsrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace study;

namespace {

const std::filesystem::path OracleDir = FSRS_ORACLE_DIR;

// One line of the table. The reviews carry absolute times in seconds, already summed from the
// waits written there, so the test can hand them to the scheduler as they are.
struct Sequence {
    std::string name;
    FsrsParameters parameters;
    // Used when a line has no start option.
    std::int64_t start = 1741597200;
    std::vector<Review> reviews;
};

// Named by the sequence in the tests' names.
void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

// Turns a wait made of number and unit pairs into seconds by adding the pairs up: "1d2h30m" gives
// 86400 + 7200 + 1800 = 95400. Only a bare "0" may go without a unit; any other number lacking one
// throws, as does an unknown unit.
std::int64_t seconds(const std::string& wait)
{
    if (wait == "0")
        return 0;
    std::int64_t total = 0;
    std::size_t i = 0;
    while (i < wait.size()) {
        std::size_t used = 0;
        // stoll stops at the first character that is not part of the number and reports how many
        // it took, so i then stands on the unit.
        const long long n = std::stoll(wait.substr(i), &used);
        i += used;
        if (i >= wait.size())
            throw std::runtime_error("a wait without its unit: " + wait);
        switch (wait[i++]) {
        case 'd': total += n * 86400; break;
        case 'h': total += n * 3600; break;
        case 'm': total += n * 60; break;
        case 's': total += n; break;
        default: throw std::runtime_error("a wait with an unknown unit: " + wait);
        }
    }
    return total;
}

// Reads a comma-separated list. The word "none" gives an empty list, which is how a sequence asks
// for no learning or relearning steps.
std::vector<double> numbers(const std::string& list)
{
    std::vector<double> values;
    if (list == "none")
        return values;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(std::stod(item));
    return values;
}

// Whole minutes only: the cast drops a fraction, so 1.5 becomes 1.
std::vector<int> minutes(const std::string& list)
{
    std::vector<int> steps;
    for (double m : numbers(list))
        steps.push_back(static_cast<int>(m));
    return steps;
}

// The same file schedule.mjs reads: the sequences are written once.
std::vector<Sequence> readSequences()
{
    std::vector<Sequence> sequences;
    std::ifstream in(OracleDir / "sequences.txt");
    for (std::string line; std::getline(in, line);) {
        // The test for npos has to come first, since a blank line has no character to look up for
        // the '#'.
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        // The first colon ends the name and options; everything after it is reviews.
        const auto colon = line.find(':');
        std::istringstream head(line.substr(0, colon));
        std::istringstream body(line.substr(colon + 1));
        Sequence s;
        head >> s.name;
        for (std::string option; head >> option;) {
            const auto eq = option.find('=');
            const std::string key = option.substr(0, eq);
            const std::string value = option.substr(eq + 1);
            if (key == "start")
                s.start = std::stoll(value);
            else if (key == "retention")
                s.parameters.desiredRetention = std::stod(value);
            else if (key == "w") {
                const auto w = numbers(value);
                EXPECT_EQ(w.size(), s.parameters.w.size()) << s.name;
                // Copying stops at the shorter of the two lengths, so a list that is too long
                // cannot write past w, and one that is too short leaves the remaining weights at
                // their defaults.
                std::copy_n(w.begin(), std::min(w.size(), s.parameters.w.size()), s.parameters.w.begin());
            } else if (key == "learning")
                s.parameters.learningSteps = minutes(value);
            else if (key == "relearning")
                s.parameters.relearningSteps = minutes(value);
            else if (key == "shortterm")
                s.parameters.shortTerm = value == "true";
            else if (key == "maximum")
                s.parameters.maximumIntervalDays = std::stoi(value);
            else
                ADD_FAILURE() << "unknown option " << option << " in " << s.name;
        }
        // Set only after all options are read, so that start counts wherever it stands among them.
        // Each wait runs from the review before it: with the default start, "3@0 3@10m" gives Good
        // at 1741597200 and Good at 1741597800.
        std::int64_t at = s.start;
        for (std::string review; body >> review;) {
            const auto sign = review.find('@');
            at += seconds(review.substr(sign + 1));
            s.reviews.push_back({static_cast<Grade>(std::stoi(review.substr(0, sign))), at});
        }
        sequences.push_back(std::move(s));
    }
    return sequences;
}

// Reads the table on the first call and keeps it for the rest of the run, so the reference stays
// valid.
const std::vector<Sequence>& sequences()
{
    static const std::vector<Sequence> all = readSequences();
    return all;
}

// The fields stand in the order of the columns that follow the name and index in the script's
// output.
struct OracleStep {
    int state;
    double stability;
    double difficulty;
    int scheduledDays;
    double due;
    int step;
    int reps;
    int lapses;
};

// ts-fsrs's steps by sequence, from one run of node over the whole table.
class FsrsOracleTest : public testing::TestWithParam<Sequence> {
protected:
    // Runs once before the suite's first test. A failure here is only noted in missing_, and each
    // test then asserts on it, so every sequence fails with the reason.
    static void SetUpTestSuite()
    {
        const std::filesystem::path node = FSRS_ORACLE_NODE;
        if (!std::filesystem::exists(node) || !std::filesystem::exists(OracleDir / "node_modules/ts-fsrs/package.json")) {
            missing_ = "the oracle ts-fsrs is not installed (node: " + node.string() + ", package: "
                + (OracleDir / "node_modules/ts-fsrs").string()
                + "): run script/setup, which installs nodejs and npm and runs npm ci in " + OracleDir.string();
            return;
        }
        // popen hands the command to a shell; the quotes keep a path with spaces in one piece.
        const std::string command = "'" + node.string() + "' '" + (OracleDir / "schedule.mjs").string() + "' '"
            + (OracleDir / "sequences.txt").string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            missing_ = "cannot run " + command;
            return;
        }
        // Read to the end before pclose, which waits for node to exit; closing sooner could cut
        // its output short.
        std::string output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        // A non-zero status discards the output, so a partial run is not compared.
        if (::pclose(pipe) != 0) {
            missing_ = "ts-fsrs failed: " + command;
            return;
        }
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string name;
            // Read only to get past its column. Steps are stored in the order they arrive, so a
            // sequence's lines must come in review order.
            int index = 0;
            OracleStep s{};
            in >> name >> index >> s.state >> s.stability >> s.difficulty >> s.scheduledDays >> s.due >> s.step
                >> s.reps >> s.lapses;
            steps_[name].push_back(s);
        }
    }

    static void TearDownTestSuite()
    {
        if (compared_)
            std::cout << "ts-fsrs: " << compared_ << " steps compared; largest difference in stability "
                      << largestStability_ << ", in difficulty " << largestDifficulty_ << "\n";
    }

    // Static because googletest makes a new fixture object for each test, while these results and
    // totals are shared by the suite.
    static inline std::string missing_;
    static inline std::map<std::string, std::vector<OracleStep>> steps_;
    static inline int compared_ = 0;
    static inline double largestStability_ = 0;
    static inline double largestDifficulty_ = 0;
};

TEST_P(FsrsOracleTest, AgreesWithTsFsrsAtEveryStep)
{
    ASSERT_TRUE(missing_.empty()) << missing_;
    const Sequence& sequence = GetParam();
    const auto found = steps_.find(sequence.name);
    ASSERT_NE(found, steps_.end()) << "ts-fsrs gave nothing for " << sequence.name;
    const std::vector<OracleStep>& expected = found->second;
    // Must stop the test on a mismatch, as the loop indexes expected by review.
    ASSERT_EQ(expected.size(), sequence.reviews.size());

    const Fsrs fsrs(sequence.parameters);
    // Each result feeds the next review, so one disagreement can carry into later steps; the first
    // failing review is the one to look at.
    MemoryState state;
    for (std::size_t i = 0; i < sequence.reviews.size(); ++i) {
        const Review& r = sequence.reviews[i];
        state = fsrs.review(state, r.grade, r.at);
        const OracleStep& e = expected[i];
        SCOPED_TRACE("review " + std::to_string(i) + " (grade " + std::to_string(static_cast<int>(r.grade)) + ")");
        EXPECT_EQ(static_cast<int>(state.state), e.state);
        EXPECT_NEAR(state.stability, e.stability, 1e-4);
        EXPECT_NEAR(state.difficulty, e.difficulty, 1e-4);
        EXPECT_EQ(state.scheduledDays, e.scheduledDays);
        // Whole seconds of this size are exact in a double, so plain equality holds.
        EXPECT_EQ(static_cast<double>(state.due), e.due);
        EXPECT_EQ(state.step, e.step);
        EXPECT_EQ(state.reps, e.reps);
        EXPECT_EQ(state.lapses, e.lapses);
        EXPECT_EQ(state.lastReview, r.at);
        // Failed expectations do not leave the loop, so the totals cover mismatched steps too.
        ++compared_;
        largestStability_ = std::max(largestStability_, std::abs(state.stability - e.stability));
        largestDifficulty_ = std::max(largestDifficulty_, std::abs(state.difficulty - e.difficulty));
    }
    // Replaying the answers from a new item ends in the same state.
    EXPECT_EQ(fsrs.replay(sequence.reviews), state);
}

// Test names may hold only letters, digits and underscores, so "a-b" becomes "a_b". Sequence names
// must still differ after that change, because googletest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Sequences, FsrsOracleTest, testing::ValuesIn(sequences()),
    [](const testing::TestParamInfo<Sequence>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
