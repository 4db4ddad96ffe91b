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
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "StudyHistory.h"
#include "study/Drill.h"
#include "study/Fsrs.h"
#include "study/StudyDatabase.h"

namespace {

using namespace study;

constexpr int Verbs = Item::MaxRecord;
constexpr std::uint64_t AllForms = (std::uint64_t(1) << Item::FormsPerVerb) - 1 - (std::uint64_t(1) << 42);
constexpr std::int64_t Now = bench::HistoryNow;
constexpr std::int64_t Span = bench::HistorySpan;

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

// A drill as long as a drill may be, its questions interleaved by a seed.
DrillChoice choiceOf(DrillChoice::Verbs verbs)
{
    DrillChoice choice;
    choice.verbs = verbs;
    choice.questions = 1000;
    choice.newPerDay = 1000;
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
        Drill drill(&db, env.verbs, choiceOf(DrillChoice::Verbs::All), formOf);
        benchmark::DoNotOptimize(drill.next(Now));
    }
}
BENCHMARK(FirstQuestionDue)->Unit(benchmark::kMicrosecond);

// A drill's first question when nothing is due: new items drawn at random.
void FirstQuestionNew(benchmark::State& state)
{
    StudyDatabase db(env.path);
    const std::int64_t before = Now - Span; // nothing due yet
    for (auto _ : state) {
        Drill drill(&db, env.verbs, choiceOf(DrillChoice::Verbs::All), formOf);
        benchmark::DoNotOptimize(drill.next(before));
    }
}
BENCHMARK(FirstQuestionNew)->Unit(benchmark::kMicrosecond);

// Each following question in a running drill: due items, or new ones.
void NextQuestion(benchmark::State& state)
{
    StudyDatabase db(env.path);
    const bool due = state.range(0) == 0;
    const std::int64_t now = due ? Now : Now - Span;
    auto start = [&] {
        auto drill = std::make_unique<Drill>(&db, env.verbs, choiceOf(DrillChoice::Verbs::All), formOf);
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
BENCHMARK(NextQuestion)->Arg(0)->Arg(1)->ArgName("due0_new1")->Unit(benchmark::kMicrosecond);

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
    const bench::HistoryMade made = bench::writeHistory(env.path, {env.answers, env.ordered, Verbs}, formOf);
    env.scheduled = made.scheduled;
    env.dueNow = made.dueNow;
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
