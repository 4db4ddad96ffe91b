// The study layer's costs with Google Benchmark, on a database in a
// temporary folder (WAL, synchronous=FULL, as the drill uses it):
//
//   bench_study [--answers=N] [--history=spread|ordered] [benchmark flags]
//
// The table is full: 32,767 verbs with all 47 forms filled (48 less the
// imperative's "yo"). The history holds N answers (100,000 by default) given
// over the 200 days before "now", each scheduled by the real FSRS code:
//   spread (the default): to items drawn from the whole table, so about as
//     many items have a schedule as there are answers, on almost every verb,
//     and most are due: the most the drill and the charts look through;
//   ordered: half of them to new items taken in record order, half to items
//     already seen, as a learner working down the table would: the first
//     thousand verbs or so fully scheduled, all in front of the first new
//     item.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "study/Drill.h"
#include "study/Fsrs.h"
#include "study/StudyDatabase.h"

namespace {

using namespace study;

constexpr int Verbs = Item::MaxRecord;
constexpr std::uint64_t AllForms = (std::uint64_t(1) << Item::FormsPerVerb) - 1 - (std::uint64_t(1) << 42);
constexpr std::int64_t Now = 1'750'000'000;
constexpr std::int64_t Span = 200 * Day;

struct Env {
    std::string folder;
    std::string path;
    std::vector<DrillVerb> verbs;
    long long answers = 100000;
    bool ordered = false;
    long long scheduled = 0;
    long long dueNow = 0;
};
Env env;

std::u16string formOf(const Item& item)
{
    std::u16string text = u"forma";
    for (char c : std::to_string(item.code()))
        text += static_cast<char16_t>(c);
    return text;
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "bench_study: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The history as the drill would have written it, in one transaction: the
// same rows recordAnswer writes, far faster than one commit each.
void fill()
{
    { StudyDatabase layout(env.path); }
    sqlite3* db = nullptr;
    check(sqlite3_open(env.path.c_str(), &db), db);
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
              "INSERT INTO answers(item, answered_at, outcome, typed, grade, mistake) VALUES(?, ?, ?, ?, ?, ?)", -1,
              &insert, nullptr),
        db);
    std::mt19937_64 random(16);
    const Fsrs fsrs;
    struct Schedule {
        MemoryState memory;
        std::int64_t firstAnswered = 0;
    };
    std::unordered_map<std::int64_t, Schedule> schedules;
    std::vector<Item> seen;
    int taken = 0; // ordered: items taken so far, in record order
    for (long long n = 0; n < env.answers; ++n) {
        Item item;
        if (!env.ordered) {
            int form = static_cast<int>(random() % 47);
            if (form >= 42)
                ++form;
            item = Item::ofForm(1 + static_cast<int>(random() % Verbs), form);
        } else if (seen.empty() || random() % 2 == 0) {
            int form = taken % 47;
            if (form >= 42)
                ++form;
            item = Item::ofForm(1 + taken / 47, form);
            ++taken;
            seen.push_back(item);
        } else {
            item = seen[random() % seen.size()];
        }
        const int roll = static_cast<int>(random() % 10);
        const Outcome outcome = roll < 8 ? Outcome::Right : roll == 8 ? Outcome::AccentOnly : Outcome::Wrong;
        const Grade grade = gradeOf(outcome, true);
        const std::int64_t at = Now - Span + n * Span / env.answers;
        const auto found = schedules.find(item.code());
        const Schedule after = found == schedules.end() ? Schedule{fsrs.review({}, grade, at), at}
                                                        : Schedule{fsrs.review(found->second.memory, grade, at),
                                                              found->second.firstAnswered};
        schedules[item.code()] = after;
        sqlite3_bind_int64(insert, 1, item.code());
        sqlite3_bind_int64(insert, 2, at);
        sqlite3_bind_int(insert, 3, static_cast<int>(outcome));
        sqlite3_bind_text(insert, 4, "forma", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 5, static_cast<int>(grade));
        sqlite3_bind_int(insert, 6, static_cast<int>(outcome == Outcome::Right ? Mistake::None
                : outcome == Outcome::AccentOnly                               ? Mistake::AccentOnly
                                                                               : Mistake::Other));
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_prepare_v2(db,
              "INSERT INTO items(id, answer, state, stability, difficulty, step, reps, lapses, scheduled_days,"
              " reviewed_at, due, first_answered) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              -1, &insert, nullptr),
        db);
    for (const auto& [code, s] : schedules) {
        const std::u16string answer = formOf(Item::fromCode(code));
        sqlite3_bind_int64(insert, 1, code);
        sqlite3_bind_text16(insert, 2, answer.data(), static_cast<int>(answer.size() * 2), SQLITE_TRANSIENT);
        const MemoryState& m = s.memory;
        sqlite3_bind_int(insert, 3, static_cast<int>(m.state));
        sqlite3_bind_double(insert, 4, m.stability);
        sqlite3_bind_double(insert, 5, m.difficulty);
        sqlite3_bind_int(insert, 6, m.step);
        sqlite3_bind_int(insert, 7, m.reps);
        sqlite3_bind_int(insert, 8, m.lapses);
        sqlite3_bind_int(insert, 9, m.scheduledDays);
        sqlite3_bind_int64(insert, 10, m.lastReview);
        sqlite3_bind_int64(insert, 11, m.due);
        sqlite3_bind_int64(insert, 12, s.firstAnswered);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
        env.scheduled += 1;
        env.dueNow += m.due <= Now;
    }
    sqlite3_finalize(insert);
    // Each verb's scheduled forms, as recordAnswer keeps them.
    check(sqlite3_exec(db,
              "INSERT INTO verbs(record, scheduled) SELECT id / 48, sum(1 << (id % 48)) FROM items GROUP BY id / 48;"
              "COMMIT",
              nullptr, nullptr, nullptr),
        db);
    sqlite3_close(db);
}

DrillChoice choiceOf(DrillChoice::Verbs verbs, bool shuffle)
{
    DrillChoice choice;
    choice.verbs = verbs;
    choice.questions = 1 << 30;
    choice.shuffleNew = shuffle;
    choice.seed = 5;
    return choice;
}

// Opening the database on the drill window's first use.
void OpenDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        StudyDatabase db(env.path);
        benchmark::DoNotOptimize(&db);
    }
}
BENCHMARK(OpenDatabase)->Unit(benchmark::kMicrosecond);

// A drill's first question: the oldest due item.
void FirstQuestionDue(benchmark::State& state)
{
    StudyDatabase db(env.path);
    for (auto _ : state) {
        Drill drill(&db, env.verbs, choiceOf(DrillChoice::Verbs::All, false), formOf);
        benchmark::DoNotOptimize(drill.next(Now));
    }
}
BENCHMARK(FirstQuestionDue)->Unit(benchmark::kMicrosecond);

// A drill's first question when nothing is due: every scheduled item read
// once to find the new ones (in record order, or shuffled).
void FirstQuestionNew(benchmark::State& state)
{
    StudyDatabase db(env.path);
    const std::int64_t before = Now - Span; // nothing due yet
    for (auto _ : state) {
        Drill drill(&db, env.verbs, choiceOf(DrillChoice::Verbs::All, state.range(0) != 0), formOf);
        benchmark::DoNotOptimize(drill.next(before));
    }
}
BENCHMARK(FirstQuestionNew)->Arg(0)->Arg(1)->ArgName("shuffled")->Unit(benchmark::kMicrosecond);

// Each following question in a running drill, due items first, then new
// ones (in record order, or shuffled).
void NextQuestion(benchmark::State& state)
{
    StudyDatabase db(env.path);
    const bool due = state.range(0) == 0;
    const std::int64_t now = due ? Now : Now - Span;
    auto start = [&] {
        auto drill
            = std::make_unique<Drill>(&db, env.verbs, choiceOf(DrillChoice::Verbs::All, state.range(0) == 2), formOf);
        drill->next(now);
        return drill;
    };
    auto drill = start();
    for (auto _ : state) {
        std::optional<Question> question = drill->next(now);
        if (!question || question->due != due) {
            // Every item of the kind asked: a fresh drill, not timed.
            state.PauseTiming();
            drill = start();
            state.ResumeTiming();
            continue;
        }
        benchmark::DoNotOptimize(question);
    }
}
BENCHMARK(NextQuestion)->Arg(0)->Arg(1)->Arg(2)->ArgName("due0_new1_shuffled2")->Unit(benchmark::kMicrosecond);

// Recording an answer: schedule and history in one transaction, committed
// to the disk (synchronous=FULL) before it returns.
void RecordAnswer(benchmark::State& state)
{
    StudyDatabase db(env.path);
    const std::vector<DueItem> due = db.dueItems(Now, 100000);
    std::size_t n = 0;
    for (auto _ : state) {
        const Item item = due[n++ % due.size()].item;
        const std::u16string form = formOf(item);
        db.recordAnswer({item, form, form, Outcome::Right, Grade::Good, {}, Now + static_cast<std::int64_t>(n)});
    }
}
BENCHMARK(RecordAnswer)->Unit(benchmark::kMicrosecond);

// The history window's two charts.
void DueByDay(benchmark::State& state)
{
    StudyDatabase db(env.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.dueByDay(Now, 30, 9 * 3600));
}
BENCHMARK(DueByDay)->Unit(benchmark::kMicrosecond);

void ResultsByDay(benchmark::State& state)
{
    StudyDatabase db(env.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.resultsByDay(Now - 90 * Day, Now + 1, 9 * 3600));
}
BENCHMARK(ResultsByDay)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char* argv[])
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--answers=", 0) == 0)
            env.answers = std::atoll(arg.c_str() + 10);
        else if (arg == "--history=ordered" || arg == "--history=spread")
            env.ordered = arg == "--history=ordered";
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    std::string pattern = (std::filesystem::temp_directory_path() / "tavorin-bench-study-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    env.folder = pattern;
    env.path = env.folder + "/" + StudyDatabase::FileName;
    for (int r = 1; r <= Verbs; ++r)
        env.verbs.push_back({r, AllForms});
    fill();
    std::fprintf(stderr,
        "bench_study: %d verbs, %lld answers, %lld items scheduled (%lld verbs), %lld due now, database %.1f MiB\n",
        Verbs, env.answers, env.scheduled, static_cast<long long>(StudyDatabase(env.path).scheduledForms().size()),
        env.dueNow,
        static_cast<double>(std::filesystem::file_size(env.path)) / (1024.0 * 1024.0));
    benchmark::AddCustomContext("answers", std::to_string(env.answers));
    benchmark::AddCustomContext("history", env.ordered ? "ordered" : "spread");
    benchmark::AddCustomContext("scheduled items", std::to_string(env.scheduled));
    benchmark::AddCustomContext("due now", std::to_string(env.dueNow));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(env.folder);
    return 0;
}
