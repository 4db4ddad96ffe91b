// The drill's costs on a full table, with Google Benchmark: a generated
// table of 32,767 verbs written through the program's file layer, and a
// study database of 100,000 answers to its forms (FSRS, as the drill
// schedules them), both in a temporary folder on the same disk:
//
//   bench_drill [--answers=N] [benchmark flags]
//
//   start/*     what the window does on 開始: the verbs read from the table,
//               the drill made, its first question picked and its verb's
//               infinitive read, on the session's first start (cold: which
//               records hold verbs not yet known) and on a later one;
//               beside it, the verbs alone, the file's bytes alone and the
//               way the start read the verbs before (every record decoded);
//   answer      one answer as the window gives it (judged, classified,
//               recorded on the disk, the rule's form looked up, the next
//               question picked), each timed beside one bare SQLite
//               transaction of the same rows with synchronous=FULL in the
//               same folder, in turn, so that both see the same disk;
//   replay/*    the scheduler's replay of 100,000 answers (Fsrs::replay
//               over generated histories), and the database's own
//               rescheduleAll over its history.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "StudyHistory.h"
#include "VerbGenerator.h"
#include "editing/ModRecord.h"
#include "services/DrillSource.h"
#include "study/Drill.h"
#include "study/Fsrs.h"
#include "study/StudyDatabase.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbRecord.h"

namespace {

using namespace study;
using Clock = std::chrono::steady_clock;

constexpr int Verbs = Item::MaxRecord;
constexpr std::int64_t Now = bench::HistoryNow;

struct Env {
    std::string folder;
    std::string table;
    std::string study;
    std::string anchor;
    bench::HistoryShape shape;
    bench::HistoryMade made;
    editing::ModRecord rec;
    std::vector<std::vector<Review>> histories;
    long long reviews = 0;
};
Env* env = nullptr;

// The window's choice as it opens: every tense and person, every verb,
// twenty questions, twenty new items a day at most, counted since the day
// began.
DrillChoice windowChoice(std::int64_t now)
{
    DrillChoice choice;
    choice.questions = 20;
    choice.newPerDay = 20;
    choice.startOfToday = now - now % Day;
    choice.seed = 23;
    return choice;
}

// 開始: the verbs, the drill, its first question and the question's verb,
// as the window's startDrill and askNext do.
void StartFirstQuestion(benchmark::State& state)
{
    StudyDatabase db(env->study);
    // Reviews due (95,904 of them), or nothing due yet: the time the history
    // began, the day's allowance of new items untouched (the day's start
    // taken after the history's last answer, so that none counts).
    const bool due = state.range(0) == 0;
    const std::int64_t now = due ? Now : Now - bench::HistorySpan;
    DrillChoice choice = windowChoice(now);
    if (!due)
        choice.startOfToday = Now + 1;
    // The window keeps its source: after its first start it knows which
    // records hold verbs. The first start of a session (cold) learns it.
    const bool cold = state.range(1) != 0;
    auto source = std::make_unique<services::DrillSource>(env->rec);
    source->verbs();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            source = std::make_unique<services::DrillSource>(env->rec);
            state.ResumeTiming();
        }
        Drill drill(&db, source->verbs(), choice, [&](const Item& item) { return source->form(item); },
                    source->classifier());
        source->forget();
        std::optional<Question> question = drill.next(now);
        if (!question) {
            state.SkipWithError("no question");
            break;
        }
        benchmark::DoNotOptimize(source->infinitive(question->item.record));
    }
}
BENCHMARK(StartFirstQuestion)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"due0_new1", "cold"})->Name("start/first_question")
    ->Unit(benchmark::kMillisecond);

void StartVerbs(benchmark::State& state)
{
    services::DrillSource source(env->rec);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.verbs());
}
BENCHMARK(StartVerbs)->Name("start/verbs")->Unit(benchmark::kMillisecond);

// The verbs of one pattern: the first time (each infinitive's patterns
// worked out) and again (kept from the first).
void StartPatternVerbs(benchmark::State& state)
{
    const bool again = state.range(0) != 0;
    auto source = std::make_unique<services::DrillSource>(env->rec);
    source->verbs({"stem:e-ie"});
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            source = std::make_unique<services::DrillSource>(env->rec);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(source->verbs({"stem:e-ie"}));
    }
}
BENCHMARK(StartPatternVerbs)->Arg(0)->Arg(1)->ArgName("again")->Name("start/pattern_verbs")
    ->Unit(benchmark::kMillisecond);

// The yardstick of the verbs: the file's bytes alone, in the same blocks.
void StartBytes(benchmark::State& state)
{
    constexpr int Block = 128;
    std::vector<char> block(static_cast<std::size_t>(Block) * verbdata::FileRecordLength);
    for (auto _ : state) {
        for (int first = 1; first <= env->rec.recordCount(); first += Block) {
            env->rec.ReadStoredBytes(first, std::min(Block, env->rec.recordCount() - first + 1), block.data());
            benchmark::DoNotOptimize(block.data());
        }
    }
}
BENCHMARK(StartBytes)->Name("start/bytes")->Unit(benchmark::kMillisecond);

// How the start found the verbs before: every record read on its own and
// its 53 fields decoded, each form trimmed.
void StartVerbsBefore(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<DrillVerb> verbs;
        verbdata::VerbRecord r;
        for (int n = 1; n <= env->rec.recordCount(); ++n) {
            env->rec.ReadStoredRecord(n, r);
            std::uint64_t filled = 0;
            for (int k = 0; k < verbdata::VerbRecord::FormCount; ++k)
                if (!verbdata::trimmed(r.fieldView(verbdata::VerbRecord::FirstForm + k)).empty())
                    filled |= std::uint64_t(1) << k;
            if (filled != 0)
                verbs.push_back({n, filled});
        }
        benchmark::DoNotOptimize(verbs);
    }
}
BENCHMARK(StartVerbsBefore)->Name("start/verbs_before")->Unit(benchmark::kMillisecond);

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "bench_drill: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The anchor: a database of the study database's shape without its
// indexes, holding as many answers, written with the same journal
// (WAL, synchronous=FULL).
class Anchor {
public:
    explicit Anchor(const std::string& path)
    {
        check(sqlite3_open(path.c_str(), &db_), db_);
        check(sqlite3_exec(db_,
                  "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                  "CREATE TABLE IF NOT EXISTS answers(id INTEGER PRIMARY KEY, item INTEGER, answered_at INTEGER,"
                  " outcome INTEGER, typed TEXT, grade INTEGER, mistake INTEGER);"
                  "CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY, answer TEXT, state INTEGER,"
                  " stability REAL, difficulty REAL, step INTEGER, reps INTEGER, lapses INTEGER,"
                  " scheduled_days INTEGER, reviewed_at INTEGER, due INTEGER, first_answered INTEGER);"
                  "CREATE TABLE IF NOT EXISTS verbs(record INTEGER PRIMARY KEY, scheduled INTEGER)",
                  nullptr, nullptr, nullptr),
            db_);
        prepare("INSERT INTO answers(item, answered_at, outcome, typed, grade, mistake) VALUES(?, ?, 0, 'hablo', 3, 0)",
                answer_);
        prepare("INSERT OR REPLACE INTO items VALUES(?, 'hablo', 2, 3.5, 5.1, 0, 4, 0, 3, ?, ?, ?)", item_);
        prepare("INSERT OR REPLACE INTO verbs VALUES(?, ?)", verb_);
    }
    ~Anchor()
    {
        sqlite3_finalize(answer_);
        sqlite3_finalize(item_);
        sqlite3_finalize(verb_);
        sqlite3_close(db_);
    }
    Anchor(const Anchor&) = delete;
    Anchor& operator=(const Anchor&) = delete;

    void fill(long long answers)
    {
        check(sqlite3_exec(db_, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db_);
        for (long long n = 0; n < answers; ++n)
            write(n);
        check(sqlite3_exec(db_, "COMMIT; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db_);
    }
    // One answer's rows in one transaction, on the disk on return.
    void transaction(long long n)
    {
        check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_);
        write(n);
        check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_);
    }

private:
    void prepare(const char* sql, sqlite3_stmt*& statement)
    {
        check(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), db_);
    }
    void write(long long n)
    {
        const std::int64_t code = (n * 7919) % (std::int64_t(Verbs) * 48) + 48;
        sqlite3_bind_int64(answer_, 1, code);
        sqlite3_bind_int64(answer_, 2, Now + n);
        check(sqlite3_step(answer_), db_);
        sqlite3_reset(answer_);
        sqlite3_bind_int64(item_, 1, code);
        sqlite3_bind_int64(item_, 2, Now + n);
        sqlite3_bind_int64(item_, 3, Now + n + 3 * Day);
        sqlite3_bind_int64(item_, 4, Now + n);
        check(sqlite3_step(item_), db_);
        sqlite3_reset(item_);
        sqlite3_bind_int64(verb_, 1, code / 48);
        sqlite3_bind_int64(verb_, 2, n);
        check(sqlite3_step(verb_), db_);
        sqlite3_reset(verb_);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* answer_ = nullptr;
    sqlite3_stmt* item_ = nullptr;
    sqlite3_stmt* verb_ = nullptr;
};

// Each answer: typed (right four times in five, else a wrong ending),
// judged, classified and recorded; the rule's form looked up as the window
// shows it; the next question picked and its verb read. Beside each, in
// turn, one bare transaction of the anchor.
void Answer(benchmark::State& state)
{
    StudyDatabase db(env->study);
    Anchor anchor(env->anchor);
    services::DrillSource source(env->rec);
    DrillChoice choice = windowChoice(Now);
    choice.questions = 1000;
    std::int64_t now = Now;
    std::unique_ptr<Drill> drill;
    std::optional<Question> question;
    // A drill of reviews, made again (not timed) when it has asked them all.
    auto start = [&] {
        drill = std::make_unique<Drill>(&db, source.verbs(), choice,
                                        [&](const Item& item) { return source.form(item); }, source.classifier());
        source.forget();
        question = drill->next(now);
    };
    start();
    std::mt19937 random(3);
    static long long anchorRows = 0;
    double anchorSeconds = 0;
    double answerSeconds = 0;
    for (auto _ : state) {
        if (!question) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
            if (!question) {
                state.SkipWithError("nothing left to ask");
                break;
            }
        }
        std::u16string typed = question->form;
        if (random() % 5 == 0)
            typed.back() = typed.back() == u'a' ? u'e' : u'a';
        now += 7;
        const bool anchorFirst = (anchorRows & 1) != 0;
        auto runAnchor = [&] {
            const auto a = Clock::now();
            anchor.transaction(env->shape.answers + anchorRows++);
            anchorSeconds += std::chrono::duration<double>(Clock::now() - a).count();
        };
        if (anchorFirst)
            runAnchor();
        const auto t = Clock::now();
        const AnswerResult result = drill->answer(typed, now);
        source.forget();
        benchmark::DoNotOptimize(source.ruleDiffers(question->item));
        source.forget();
        question = drill->next(now);
        if (question)
            benchmark::DoNotOptimize(source.infinitive(question->item.record));
        const double seconds = std::chrono::duration<double>(Clock::now() - t).count();
        if (!anchorFirst)
            runAnchor();
        if (result.recordingFailed) {
            state.SkipWithError("recording failed");
            break;
        }
        answerSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["anchor_us"] = anchorSeconds / n * 1e6;
        state.counters["extra_us"] = (answerSeconds - anchorSeconds) / n * 1e6;
    }
}
BENCHMARK(Answer)->Name("answer")->UseManualTime()->Unit(benchmark::kMicrosecond);

// Histories as a learner's would be: each item reviewed when due (a few
// hours either side), four grades in ten right, then lapses now and then;
// from one to nineteen reviews an item, 100,000 in all.
void makeHistories(long long total)
{
    const Fsrs fsrs;
    std::mt19937_64 random(11);
    while (env->reviews < total) {
        const long long length = std::min<long long>(1 + static_cast<long long>(random() % 19), total - env->reviews);
        std::vector<Review> reviews;
        MemoryState memory;
        std::int64_t at = Now - 400 * Day + static_cast<std::int64_t>(random() % (30 * Day));
        for (long long k = 0; k < length; ++k) {
            const int roll = static_cast<int>(random() % 20);
            const Grade grade = roll < 2 ? Grade::Again : roll < 4 ? Grade::Hard : roll < 19 ? Grade::Good : Grade::Easy;
            reviews.push_back({grade, at});
            memory = fsrs.review(memory, grade, at);
            at = memory.due + static_cast<std::int64_t>(random() % (6 * 3600)) - 3 * 3600;
        }
        env->reviews += length;
        env->histories.push_back(std::move(reviews));
    }
}

void Replay(benchmark::State& state)
{
    const Fsrs fsrs;
    for (auto _ : state) {
        double sum = 0;
        for (const std::vector<Review>& history : env->histories)
            sum += fsrs.replay(history).stability;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(Replay)->Name("replay/fsrs")->Unit(benchmark::kMillisecond);

// The database's own replay of its history (read, replayed, written in one
// transaction), on a copy so that the other figures see the history as made.
void RescheduleAll(benchmark::State& state)
{
    const std::string copy = env->folder + "/reschedule.sqlite";
    std::filesystem::copy_file(env->study, copy, std::filesystem::copy_options::overwrite_existing);
    StudyDatabase db(copy);
    for (auto _ : state)
        db.rescheduleAll();
}
BENCHMARK(RescheduleAll)->Name("replay/reschedule_all")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    Env environment;
    env = &environment;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--answers=", 0) == 0)
            env->shape.answers = std::atoll(arg.c_str() + 10);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    std::string pattern = (std::filesystem::temp_directory_path() / "tavorin-bench-drill-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    env->folder = pattern;
    env->table = env->folder + "/esp_verb.dat";
    env->study = env->folder + "/" + StudyDatabase::FileName;
    env->anchor = env->folder + "/anchor.sqlite";
    bench::writeGeneratedFile(env->table, Verbs);
    env->rec.OpenDataFile(env->table);
    {
        // The history's items are scheduled for the table's forms, as the
        // drill would have scheduled them.
        services::DrillSource forms(env->rec);
        env->made = bench::writeHistory(env->study, env->shape, [&](const Item& item) { return forms.form(item); });
        const std::vector<DrillVerb> verbs = forms.verbs();
        long long filled = 0;
        for (const DrillVerb& v : verbs)
            filled += std::popcount(v.filled);
        std::fprintf(stderr, "bench_drill: %d records, %zu verbs with %lld forms; %lld answers, %lld items scheduled, %lld due now\n",
                     static_cast<int>(env->rec.recordCount()), verbs.size(), filled, env->shape.answers,
                     env->made.scheduled, env->made.dueNow);
    }
    Anchor(env->anchor).fill(env->shape.answers);
    makeHistories(100000);
    benchmark::AddCustomContext("replayed histories", std::to_string(env->histories.size()));
    benchmark::AddCustomContext("answers", std::to_string(env->shape.answers));
    benchmark::AddCustomContext("scheduled items", std::to_string(env->made.scheduled));
    benchmark::AddCustomContext("due now", std::to_string(env->made.dueNow));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    env->rec.CloseDataFile();
    std::filesystem::remove_all(env->folder);
    return 0;
}
