// The find window's search on a full table, with Google Benchmark.
//
//   bench_search [--file=PATH | --records=N] [benchmark flags]
//
// Searches every field of every record of PATH (a table made by
// `genfile 32767 PATH`), or of N generated records (32,767 by default)
// written by the same generator in a temporary folder by a child process,
// so that this process's peak memory is the search's own. Timed: a query
// found nowhere, queries found in many fields, a kanji query, an exact
// match, the count and a hit's place among them as the window shows them
// ("12 件中 3 件目"), F3 on the hits kept beside F3 searching again, and,
// as yardsticks, reading the file's bytes alone and
// decoding all 53 fields of every record.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "VerbGenerator.h"
#include "editing/CardView.h"
#include "editing/ModRecord.h"
#include "editing/RecordSearch.h"
#include "editing/RecordSearchCache.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbFile.h"

namespace {

using editing::RecordSearch;
using editing::RecordSearchHits;
using editing::RecordSearchOptions;
using verbdata::VerbRecord;

constexpr int Length = VerbRecord::FieldCount * VerbRecord::FieldWidth;

verbdata::VerbFile* file = nullptr;
std::string tablePath;
int records = 0;

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Search(benchmark::State& state, std::u16string query, RecordSearchOptions options)
{
    const RecordSearch search(query, options);
    int hits = 0;
    for (auto _ : state) {
        const RecordSearchHits found = search.run(*file, records);
        hits = found.count();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(records) * Length);
}

// What the window does on each key typed: a new search, then the first hit
// from the current record, its place and the count.
void SearchAndPlace(benchmark::State& state, std::u16string query)
{
    const int current = records / 2;
    for (auto _ : state) {
        const RecordSearchHits found = RecordSearch(query).run(*file, records);
        const auto hit = found.firstFrom(current, editing::SearchDirection::Forward);
        benchmark::DoNotOptimize(hit ? found.indexOf(*hit) : -1);
        benchmark::DoNotOptimize(found.count());
    }
}

// The count and the place alone, on hits already found.
void CountAndPlace(benchmark::State& state, std::u16string query)
{
    const RecordSearchHits found = RecordSearch(query).run(*file, records);
    const int current = records / 2;
    for (auto _ : state) {
        const auto hit = found.firstFrom(current, editing::SearchDirection::Forward);
        benchmark::DoNotOptimize(hit ? found.indexOf(*hit) : -1);
        benchmark::DoNotOptimize(found.count());
    }
    state.counters["hits"] = found.count();
}

// The card's 53 texts, as the find window reads them for its overlay.
class Card : public editing::CardView {
public:
    VerbRecord record;
    void setFieldText(int index, const std::u16string& text) override { record.setField(index, text); }
    std::u16string fieldText(int index) const override { return std::u16string(record.fieldView(index)); }
};

// F3 in the find window, from the middle record on: the overlay made of the
// card's texts, the hits (kept from the last search, or searched again as
// F3 did before: the anchor), the next hit, its place and the count.
void Step(benchmark::State& state, std::u16string query, bool kept)
{
    editing::ModRecord rec;
    rec.OpenDataFileToRead(tablePath);
    const int current = records / 2;
    rec.SetCurrentRecord(current);
    Card card;
    rec.ReadStoredRecord(current, card.record);
    editing::RecordSearchCache cache;
    RecordSearchHits fresh;
    std::optional<editing::RecordSearchHit> hit;
    int searches = 0;
    for (auto _ : state) {
        editing::RecordSearchOverlay overlay;
        overlay.setRecord(current, card);
        const RecordSearchHits* hits = nullptr;
        if (kept) {
            hits = &cache.hits(rec, query, {}, std::move(overlay));
        } else {
            fresh = rec.FindRecords(RecordSearch(query), overlay);
            hits = &fresh;
            ++searches;
        }
        hit = hit ? hits->next(*hit, editing::SearchDirection::Forward)
                  : hits->firstFrom(current, editing::SearchDirection::Forward);
        benchmark::DoNotOptimize(hit ? hits->indexOf(*hit) : -1);
        benchmark::DoNotOptimize(hits->count());
    }
    state.counters["searches"] = kept ? cache.searches() : searches;
    rec.CloseDataFile();
}

// Yardsticks: the bytes read in the search's blocks, and every field decoded.
void ReadBytesOnly(benchmark::State& state)
{
    constexpr int Block = 128 * 1024 / Length;
    std::vector<char> block(static_cast<std::size_t>(Block) * Length);
    for (auto _ : state)
        for (int first = 1; first <= records; first += Block) {
            file->readRecords(first, std::min(Block, records - first + 1), block.data());
            benchmark::DoNotOptimize(block.data());
        }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(records) * Length);
}

void DecodeEveryField(benchmark::State& state)
{
    constexpr int Block = 128;
    std::vector<char16_t> cells(static_cast<std::size_t>(Block) * VerbRecord::FieldCount * VerbRecord::FieldWidth);
    for (auto _ : state)
        for (int first = 1; first <= records; first += Block) {
            file->readFields(first, std::min(Block, records - first + 1), VerbRecord::FieldCount, cells.data());
            benchmark::DoNotOptimize(cells.data());
        }
}

void registerAll()
{
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    constexpr RecordSearchOptions Exact{.ignoreAccents = true, .exact = true};
    constexpr RecordSearchOptions Accents{.ignoreAccents = false, .exact = false};
    ms(benchmark::RegisterBenchmark("search/rare/tuvieron", Search, u"tuvieron", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/rare/tuvieron_accents", Search, u"tuvieron", Accents));
    ms(benchmark::RegisterBenchmark("search/common/habl", Search, u"habl", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/common/iamos", Search, u"iamos", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/common/ar", Search, u"ar", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/common/a", Search, u"a", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/kanji/話", Search, u"話", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/kana/する", Search, u"する", RecordSearchOptions{}));
    ms(benchmark::RegisterBenchmark("search/exact/hablar", Search, u"hablar", Exact));
    ms(benchmark::RegisterBenchmark("window/search+place/habl", SearchAndPlace, u"habl"));
    ms(benchmark::RegisterBenchmark("window/search+place/a", SearchAndPlace, u"a"));
    benchmark::RegisterBenchmark("window/place_only/habl", CountAndPlace, u"habl")->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("window/place_only/a", CountAndPlace, u"a")->Unit(benchmark::kMicrosecond);
    for (const char16_t* query : {u"habl", u"a"}) {
        const std::string q(query == std::u16string_view(u"a") ? "a" : "habl");
        benchmark::RegisterBenchmark(("window/F3/kept/" + q).c_str(), Step, query, true)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("window/F3/searched_again/" + q).c_str(), Step, query, false)
            ->Unit(benchmark::kMicrosecond);
    }
    ms(benchmark::RegisterBenchmark("yardstick/read_bytes_only", ReadBytesOnly));
    ms(benchmark::RegisterBenchmark("yardstick/decode_every_field", DecodeEveryField));
}

// The generator in a child, so that its memory is not this process's peak.
bool generate(const std::string& path, int count)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        try {
            bench::writeGeneratedFile(path, count);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_search: %s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<char*> args;
    std::string path;
    long long wanted = verbdata::MaxRecords;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--records=", 0) == 0)
            wanted = std::atoll(arg.c_str() + 10);
        else if (arg.rfind("--file=", 0) == 0)
            path = arg.substr(7);
        else
            args.push_back(argv[i]);
    }
    if (wanted < 1 || wanted > verbdata::MaxRecords) {
        std::fprintf(stderr, "bench_search: --records must be 1 to %lld\n", static_cast<long long>(verbdata::MaxRecords));
        return 2;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    std::string folder;
    if (path.empty()) {
        char pattern[] = "/tmp/tavorin-bench-search-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = pattern;
        path = folder + "/esp_verb.dat";
        if (!generate(path, static_cast<int>(wanted))) {
            std::fprintf(stderr, "bench_search: the table could not be generated\n");
            return 1;
        }
    }
    int status = 0;
    try {
        // To read only, beside the find window's ModRecord of the F3 figures.
        verbdata::VerbFile opened;
        opened.openToRead(path, Length);
        tablePath = path;
        file = &opened;
        records = static_cast<int>(verbdata::recordCount(opened.length(), Length));

        // The first search of a process also asks the codec what every code
        // reads as; the window pays it once, on the first key typed.
        const long before = peakKiB();
        const auto start = std::chrono::steady_clock::now();
        const int firstHits = RecordSearch(u"habl").run(opened, records).count();
        const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Every query once, for the peak: the hits of "a" are the most kept.
        for (const char16_t* query : {u"a", u"話", u"iamos"})
            benchmark::DoNotOptimize(RecordSearch(query).run(opened, records).count());
        const long after = peakKiB();

        benchmark::AddCustomContext("file", path);
        benchmark::AddCustomContext("records", std::to_string(records));
        benchmark::AddCustomContext("first search in the process (habl)",
                                    std::to_string(firstMs) + " ms, " + std::to_string(firstHits) + " hits");
        benchmark::AddCustomContext("peak RSS growth over the first searches", std::to_string(after - before) + " KiB");
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
        opened.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
        status = 1;
    }
    benchmark::Shutdown();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return status;
}
