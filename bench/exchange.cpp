// Export and import costs on a full table, with Google Benchmark.
//
//   bench_exchange [--records=N] [benchmark flags]
//
// A generated table of N records (32,767 by default) is written by
// bench/genfile's generator and read back through verbdata::VerbFile, as the
// program would hand it to an export. Timed: the CSV and Anki texts, the CSV
// written to a file in full (temporary file, fsync, rename), and the import
// side on the exported CSV: parse alone, parse and plan from the bytes, from
// the file, and from a CP932 copy such as a Japanese spreadsheet saves. The
// plan's records encoded to file bytes stand for the batch append's encoding;
// the batch append itself (VerbFile::append into an empty table: journal,
// one write, one flush), and the whole import (file read, plan, append).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbFile.h"
#include "VerbGenerator.h"
#include "exchange/AnkiExport.h"
#include "exchange/CsvReader.h"
#include "exchange/CsvWriter.h"
#include "exchange/Export.h"
#include "exchange/FileAccess.h"
#include "exchange/ImportPlan.h"
#include "verbdata/FieldCodec.h"

namespace {

using verbdata::VerbRecord;

std::int64_t recordsWanted = verbdata::MaxRecords;
std::string folder;
std::vector<VerbRecord> table;
std::string csv;
std::string csvCp932;

void setUp()
{
    const std::string data = folder + "/esp_verb.dat";
    bench::writeGeneratedFile(data, recordsWanted);
    verbdata::VerbFile file;
    file.open(data, 1060);
    table.resize(static_cast<std::size_t>(recordsWanted));
    for (std::int64_t n = 1; n <= recordsWanted; ++n)
        file.read(n, table[static_cast<std::size_t>(n - 1)]);
    file.close();
    csv = exchange::csvText(table);

    // The same table as CP932 CSV: each field's file bytes without the
    // filling (the generated texts hold no separators or quotes).
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    for (const VerbRecord& record : table) {
        for (int i = 0; i < VerbRecord::FieldCount; ++i) {
            if (i)
                csvCp932.push_back(',');
            const verbdata::FieldCodec::Slot slot = codec.encode(record.fieldView(i));
            std::size_t n = slot.size();
            while (n > 0 && slot[n - 1] == ' ')
                --n;
            csvCp932.append(slot.data(), n);
        }
        csvCp932 += "\r\n";
    }
    exchange::replaceFile(folder + "/table.csv", csv);
}

void setCounters(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["records"] = static_cast<double>(table.size());
}

void CsvText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange::csvText(table));
    setCounters(state, csv.size());
}

void CsvExportToFile(benchmark::State& state)
{
    const std::string target = folder + "/export.csv";
    for (auto _ : state)
        exchange::exportCsv(table, target, {});
    setCounters(state, csv.size());
}

void AnkiText(benchmark::State& state)
{
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = exchange::ankiText(table);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    setCounters(state, size);
    state.counters["bytes"] = static_cast<double>(size);
}

void CsvParse(benchmark::State& state)
{
    for (auto _ : state) {
        exchange::CsvReader reader(csv);
        exchange::CsvRow row;
        std::size_t rows = 0;
        while (reader.next(row))
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    setCounters(state, csv.size());
}

void ImportPlanFromBytes(benchmark::State& state, const std::string* bytes)
{
    for (auto _ : state) {
        const exchange::ImportPlan plan = exchange::ImportPlan::make(*bytes, 0);
        if (plan.outcome() != exchange::ImportPlan::Outcome::Ready
            || plan.records().size() != static_cast<std::size_t>(recordsWanted)) {
            state.SkipWithError("the plan did not take every row");
            return;
        }
    }
    setCounters(state, bytes->size());
}

void ImportPlanFromFile(benchmark::State& state)
{
    const std::string path = folder + "/table.csv";
    for (auto _ : state) {
        const exchange::ImportPlan plan = exchange::planImportFile(path, 0);
        if (plan.records().size() != static_cast<std::size_t>(recordsWanted)) {
            state.SkipWithError("the plan did not take every row");
            return;
        }
    }
    setCounters(state, csv.size());
}

void EncodePlannedRecords(benchmark::State& state)
{
    const exchange::ImportPlan plan = exchange::ImportPlan::make(csv, 0);
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    std::string bytes(plan.records().size() * 1060, ' ');
    for (auto _ : state) {
        char* out = bytes.data();
        for (const VerbRecord& record : plan.records())
            for (int i = 0; i < VerbRecord::FieldCount; ++i) {
                const verbdata::FieldCodec::Slot slot = codec.encode(record.fieldView(i));
                std::copy(slot.begin(), slot.end(), out);
                out += slot.size();
            }
        benchmark::DoNotOptimize(bytes.data());
    }
    setCounters(state, bytes.size());
}

// A fresh, empty table for each run, made outside the timing.
void AppendBatch(benchmark::State& state, bool withPlan)
{
    const std::string path = folder + "/import.dat";
    const std::string csvPath = folder + "/table.csv";
    const exchange::ImportPlan planned = exchange::ImportPlan::make(csv, 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        verbdata::VerbFile file;
        file.open(path, 1060);
        if (withPlan) {
            const exchange::ImportPlan plan = exchange::planImportFile(csvPath, 0);
            file.append(plan.recordsToAppend(false));
        } else {
            file.append(planned.records());
        }
        file.close();
    }
    if (std::filesystem::file_size(path) != static_cast<std::uintmax_t>(recordsWanted) * 1060)
        state.SkipWithError("the table did not get every record");
    setCounters(state, static_cast<std::size_t>(recordsWanted) * 1060);
}

void registerAll()
{
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    ms(benchmark::RegisterBenchmark("export/CsvText", CsvText));
    ms(benchmark::RegisterBenchmark("export/CsvToFile", CsvExportToFile));
    ms(benchmark::RegisterBenchmark("export/AnkiText", AnkiText));
    ms(benchmark::RegisterBenchmark("import/CsvParse", CsvParse));
    ms(benchmark::RegisterBenchmark("import/PlanFromUtf8Bytes", ImportPlanFromBytes, &csv));
    ms(benchmark::RegisterBenchmark("import/PlanFromCp932Bytes", ImportPlanFromBytes, &csvCp932));
    ms(benchmark::RegisterBenchmark("import/PlanFromFile", ImportPlanFromFile));
    ms(benchmark::RegisterBenchmark("import/EncodeRecordsForAppend", EncodePlannedRecords));
    ms(benchmark::RegisterBenchmark("import/AppendBatch", AppendBatch, false));
    ms(benchmark::RegisterBenchmark("import/WholeFromFile", AppendBatch, true));
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--records=", 0) == 0)
            recordsWanted = std::atoll(arg.c_str() + 10);
        else
            args.push_back(argv[i]);
    }
    if (recordsWanted < 1 || recordsWanted > verbdata::MaxRecords) {
        std::fprintf(stderr, "bench_exchange: --records must be 1 to %lld\n",
                     static_cast<long long>(verbdata::MaxRecords));
        return 2;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    char pattern[] = "/tmp/tavorin-bench-exchange-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    folder = pattern;
    int status = 0;
    try {
        setUp();
        benchmark::AddCustomContext("records", std::to_string(recordsWanted));
        benchmark::AddCustomContext("csv bytes", std::to_string(csv.size()));
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_exchange: %s\n", e.what());
        status = 1;
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
