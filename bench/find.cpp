// `tavorin --find`'s engine with Google Benchmark: the table searched and
// every hit's line made, as the command line prints them, in this process.
//
//   bench_find [--file=PATH] [benchmark flags]
//
// PATH is a table made by `genfile 32767 PATH` (the default: such a table
// of 32,767 generated records written in a temporary folder). Timed, for
// each query kind (found nowhere, common, one letter, a kanji the glosses
// hold and one they do not, an exact match) and with one thread and as many
// as the engine takes: the file opened read only, searched, and the lines
// handed on (counted, not written), beside the old way (the search's hits,
// then each hit's record read and decoded) as the yardstick.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "VerbGenerator.h"
#include "editing/ModRecord.h"
#include "editing/RecordSearch.h"
#include "exchange/Utf8.h"
#include "services/OpenTable.h"
#include "services/TableFind.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"
#include "vocabulary/Names.h"

namespace {

std::string tablePath;

struct Query {
    const char* name;
    const char* text;
    bool exact;
};
constexpr Query Queries[] = {
    {"nowhere/zzzq", "zzzq", false}, {"common/hablar", "hablar", false}, {"letter/a", "a", false},
    {"kanji/話", "話", false},        {"kanji_nowhere/活用", "活用", false}, {"exact/hablamos", "hablamos", true},
};

editing::RecordSearch searchOf(const Query& query)
{
    editing::RecordSearchOptions options;
    options.exact = query.exact;
    return editing::RecordSearch(exchange::fromUtf8(query.text), options);
}

void Engine(benchmark::State& state, const Query& query, int threads)
{
    const editing::RecordSearch search = searchOf(query);
    std::size_t bytes = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        bytes = 0;
        services::ReadOnlyTable table(tablePath);
        hits = services::findInTable(
            table.record(), search, [&](std::string_view lines) { bytes += lines.size(); }, threads);
        table.close();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
}

// The lines as they were made before: the whole search, then each hit's
// record read and its fields decoded, one text at a time.
void Before(benchmark::State& state, const Query& query)
{
    const editing::RecordSearch search = searchOf(query);
    std::size_t bytes = 0;
    for (auto _ : state) {
        services::ReadOnlyTable table(tablePath);
        editing::ModRecord& rec = table.record();
        const editing::RecordSearchHits hits = rec.FindRecords(search);
        std::string text;
        verbdata::VerbRecord record;
        int read = 0;
        bytes = 0;
        hits.forEach([&](editing::RecordSearchHit hit) {
            if (hit.record != read) {
                rec.ReadStoredRecord(hit.record, record);
                read = hit.record;
            }
            text += std::to_string(hit.record);
            text += '\t';
            exchange::appendUtf8(text, vocabulary::fieldName(hit.field));
            text += '\t';
            exchange::appendUtf8(text, verbdata::withoutFilling(record.fieldView(hit.field)));
            text += '\n';
            if (text.size() >= 64 * 1024) {
                bytes += text.size();
                text.clear();
            }
        });
        bytes += text.size();
        table.close();
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path temporary;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--file=", 0) == 0)
            tablePath = argv[i] + 7;
    if (tablePath.empty()) {
        temporary = std::filesystem::temp_directory_path() / ("bench_find." + std::to_string(::getpid()));
        std::filesystem::create_directories(temporary);
        tablePath = (temporary / "esp_verb.dat").string();
        bench::writeGeneratedFile(tablePath, 32767);
    }
    for (const Query& query : Queries) {
        benchmark::RegisterBenchmark((std::string("find/") + query.name + "/threads:1").c_str(), Engine, query, 1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("find/") + query.name + "/threads:auto").c_str(), Engine, query, 0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("before/") + query.name).c_str(), Before, query)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!temporary.empty())
        std::filesystem::remove_all(temporary);
    return 0;
}
