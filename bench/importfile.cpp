// bench_import CSV DIR
//
// The CSV import as the window runs it once the user has said yes, without
// the window, in a fresh process: DIR/esp_verb.dat opened for the windows
// (journal and lock), the file read and planned (exchange::planImportFile),
// the plan's records appended through ModRecord::AppendRecords (one
// journaled batch: journal flushed, one write, one flush, journal emptied),
// the table closed. The list and the indicator are stand-ins that keep
// nothing, as the rows' texts are the window's. bench/run times it with
// bench_runner beside `sqlite3 :memory: ".import --csv CSV t"`.
//
// Prints "records=N plan_ms=… append_ms=…" on stdout; status 1 when the
// plan does not take every row or anything fails.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "editing/ModRecord.h"
#include "exchange/Export.h"
#include "exchange/ImportPlan.h"
#include "services/OpenTable.h"

namespace {

class NoList : public editing::ListView {
public:
    void setCell(int, int, const std::u16string&) override {}
    void insertRow(const std::u16string&, int) override {}
    void removeLastRow(int) override {}
};

class NoIndicator : public editing::RecordIndicator {
public:
    void setLabel(const std::u16string&) override {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CSV DIR\n", argv[0]);
        return 2;
    }
    try {
        editing::ModRecord rec;
        NoList list;
        NoIndicator indicator;
        rec.attachList(&list);
        rec.attachIndicator(&indicator);
        services::openForWindows(rec, std::string(argv[2]) + "/esp_verb.dat");

        const auto start = std::chrono::steady_clock::now();
        const exchange::ImportPlan plan = exchange::planImportFile(argv[1], rec.fileRecordCount());
        const double planMs = since(start);
        if (plan.outcome() != exchange::ImportPlan::Outcome::Ready) {
            std::fprintf(stderr, "bench_import: %s\n", plan.summaryText().c_str());
            return 1;
        }
        const auto records = plan.recordsToAppend(false);
        const auto appendStart = std::chrono::steady_clock::now();
        if (!rec.AppendRecords(records)) {
            std::fprintf(stderr, "bench_import: the table would pass its limit\n");
            return 1;
        }
        const double appendMs = since(appendStart);
        rec.CloseDataFile();
        std::printf("records=%zu plan_ms=%.2f append_ms=%.2f\n", records.size(), planMs, appendMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    return 0;
}
