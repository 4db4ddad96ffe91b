// Per-action costs on a full list, with Google Benchmark.
//
//   bench_actions [--records=N] [benchmark flags]
//
// Builds the real main window on a generated file of N records (32,767 by
// default) and times each record operation and handler on a middle record.
// Only the action itself is timed (manual time): putting the state back
// between iterations, and the event loop's turn that repaints, are not, except
// in CardNextPainted, which shows what the repaint adds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "VerbGenerator.h"
#include "editing/ModRecord.h"
#include "support/BoxAnswerer.h"
#include "toolkit/ChildForm.h"
#include "toolkit/Grid.h"
#include "toolkit/GridModel.h"
#include "toolkit/HScrollBar.h"
#include "ui/frame/AppSetup.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "ui/frame/mdiMain.h"

namespace {

using Clock = std::chrono::steady_clock;

// The real main window started on a generated file in a folder of its own.
struct Session {
    std::string dir;
    bench::SwitchableFlush calls;
    std::unique_ptr<editing::ModRecord> modRecord;
    std::unique_ptr<ui::mdiMain> frame;

    Session(const std::string& parent, const char* name, std::int64_t records)
        : dir(parent + "/" + name)
    {
        std::filesystem::create_directories(dir);
        bench::writeGeneratedFile(dir + "/esp_verb.dat", records);
        if (chdir(dir.c_str()) != 0) {
            std::perror(dir.c_str());
            std::exit(1);
        }
        modRecord = std::make_unique<editing::ModRecord>(calls);
        frame = std::make_unique<ui::mdiMain>(*modRecord);
        // As the program: Load before the frame is shown.
        frame->Load();
        frame->show();
        QCoreApplication::processEvents();
        // As the user would press ">": on the card, shown.
        frame->card().SetFormState(toolkit::ChildForm::vbNormal);
        QCoreApplication::processEvents();
    }

    editing::ModRecord& rec() { return *modRecord; }
    ui::frmCard& card() { return frame->card(); }
    ui::frmTable& table() { return frame->table(); }

    void moveTo(int n) { rec().GoToRecord(n); }
};

std::int64_t recordsWanted = verbdata::MaxRecords;
Session* full = nullptr;   // the file of N records
Session* oneShort = nullptr; // N - 1 records, so that AddRecord may add one
// No box is expected in any action measured; one that shows is answered, so
// the run cannot hang, and fails the benchmark that raised it.
guitest::BoxAnswerer* boxes = nullptr;

int middle() { return static_cast<int>(recordsWanted / 2); }

// Times one run of `action`.
template <typename F>
void timed(benchmark::State& state, F&& action)
{
    const auto start = Clock::now();
    action();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void checkNoBox(benchmark::State& state, int before)
{
    if (boxes->count() != before)
        state.SkipWithError("a message box was shown");
}

void LoadRecord(benchmark::State& state)
{
    const int boxesBefore = boxes->count();
    int k = 0;
    for (auto _ : state) {
        const int n = middle() + (k++ % 64);
        timed(state, [n] { full->rec().GoToRecord(n); });
    }
    QCoreApplication::processEvents();
    checkNoBox(state, boxesBefore);
}

void StoreRecord(benchmark::State& state)
{
    const bool flush = state.range(0) != 0;
    state.SetLabel(flush ? "with flush" : "no flush");
    full->moveTo(middle());
    full->calls.flush = flush;
    for (auto _ : state)
        timed(state, [] { full->rec().StoreRecord(); });
    full->calls.flush = false;
    QCoreApplication::processEvents();
}

void AddRecord(benchmark::State& state)
{
    Session& s = *oneShort;
    const int boxesBefore = boxes->count();
    toolkit::Grid* grid = s.table().grdTable;
    const int stored = s.rec().recordCount();
    const int rowsBefore = grid->Rows();
    for (auto _ : state) {
        bool added = false;
        timed(state, [&] { added = s.rec().AddRecord(); });
        if (!added) {
            state.SkipWithError("AddRecord refused");
            break;
        }
        // Back to the stored records: the added row goes, the new-entry row
        // takes its place, and the indicator's maximum comes down.
        s.rec().DropUnstoredRecord();
        s.moveTo(stored);
    }
    QCoreApplication::processEvents();
    if (grid->Rows() != rowsBefore)
        state.SkipWithError("the list was not put back");
    checkNoBox(state, boxesBefore);
}

// The card's ">" on a middle record: store, step, load, label, scroll bar
// (whose Change loads once more), focus.
void CardNext(benchmark::State& state, bool flush, bool painted)
{
    const int boxesBefore = boxes->count();
    full->calls.flush = flush;
    full->moveTo(middle());
    // Back to the middle before the last record: ">" there would step
    // beyond the stored records and ask to add one.
    const int last = std::min<int>(middle() + 1000, static_cast<int>(recordsWanted) - 1);
    for (auto _ : state) {
        if (full->rec().currentRecord() >= last)
            full->moveTo(middle());
        timed(state, [painted] {
            full->card().cmdSelectCard_Click(2);
            if (painted)
                QCoreApplication::processEvents();
        });
        if (!painted)
            QCoreApplication::processEvents();
    }
    full->calls.flush = false;
    checkNoBox(state, boxesBefore);
}

void CardNextNoFlush(benchmark::State& state) { CardNext(state, false, false); }
void CardNextWithFlush(benchmark::State& state) { CardNext(state, true, false); }
void CardNextPainted(benchmark::State& state) { CardNext(state, false, true); }

// StoreRecord's part in the list: row n gets " n" and the five head fields,
// and the view's current cell moves there once, as the event loop's next
// turn does it. Two rows take turns, each getting other texts than it holds,
// so that every cell really changes and the current cell really moves.
void GridRowUpdate(benchmark::State& state)
{
    editing::ListView& list = full->table();
    toolkit::Grid* grid = full->table().grdTable;
    const int rows[2] = {middle(), middle() + 1};
    std::vector<std::u16string> texts[2];
    for (int variant = 0; variant < 2; ++variant) {
        full->moveTo(middle() + 2 + variant);
        for (int column = 0; column < 5; ++column)
            texts[variant].push_back(full->rec().workRecord().field(column));
    }
    full->moveTo(middle());
    std::int64_t k = 0;
    bool moved = true;
    for (auto _ : state) {
        const int row = rows[k % 2];
        const std::vector<std::u16string>& fields = texts[(k / 2) % 2];
        ++k;
        timed(state, [&] {
            list.setCell(row, 0, editing::listForm(row));
            for (int column = 1; column <= 5; ++column)
                list.setCell(row, column, fields[static_cast<std::size_t>(column - 1)]);
            QCoreApplication::sendPostedEvents(grid, QEvent::MetaCall);
        });
        moved = moved && grid->currentIndex() == grid->model()->index(row - 1, 4);
        // The repaint the update asks for is not timed.
        QCoreApplication::processEvents();
    }
    if (!moved)
        state.SkipWithError("the view's current cell did not follow");
}

// The parts, to tell where an action's time goes.
void FileRead(benchmark::State& state)
{
    verbdata::VerbRecord record;
    int k = 0;
    for (auto _ : state) {
        const int n = middle() + (k++ % 64);
        timed(state, [&] { full->rec().ReadStoredRecord(n, record); });
    }
}

void FileWriteNoFlush(benchmark::State& state)
{
    full->moveTo(middle());
    const verbdata::VerbRecord record = full->rec().workRecord();
    // The table is locked by the window; a copy of it, as full, is written
    // through a file of its own on the same calls.
    const std::string copy = full->dir + "/write_copy.dat";
    std::filesystem::copy_file(full->dir + "/esp_verb.dat", copy, std::filesystem::copy_options::overwrite_existing);
    verbdata::VerbFile file(full->calls);
    file.open(copy, verbdata::FileRecordLength);
    for (auto _ : state)
        timed(state, [&] { file.write(middle(), record); });
    file.close();
    std::filesystem::remove(copy);
}

// Two records in turn: the card's fields are given other texts each time,
// as LoadRecord gives them, not the texts they hold: the card is blanked
// between runs, untimed.
void ShowRecord(benchmark::State& state)
{
    int k = 0;
    for (auto _ : state) {
        full->moveTo(middle() + (k++ % 2));
        full->rec().ClearCard();
        timed(state, [] { full->rec().ShowRecord(); });
    }
    full->moveTo(middle());
    QCoreApplication::processEvents();
}

void GatherCard(benchmark::State& state)
{
    full->moveTo(middle());
    for (auto _ : state)
        timed(state, [] { full->rec().GatherCard(); });
}

void registerAll()
{
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    add("LoadRecord", LoadRecord);
    add("StoreRecord", StoreRecord)->Arg(0)->Arg(1)->ArgName("flush");
    add("AddRecord", AddRecord);
    add("CardNext", CardNextNoFlush);
    add("CardNext/flush", CardNextWithFlush);
    add("CardNextPainted", CardNextPainted);
    add("GridRowUpdate", GridRowUpdate);
    add("part/FileRead", FileRead);
    add("part/FileWriteNoFlush", FileWriteNoFlush);
    add("part/ShowRecord", ShowRecord);
    add("part/GatherCard", GatherCard);
}

} // namespace

int main(int argc, char* argv[])
{
    // Our own flag goes before Google Benchmark sees the rest.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--records=", 0) == 0)
            recordsWanted = std::atoll(arg.c_str() + 10);
        else
            args.push_back(argv[i]);
    }
    if (recordsWanted < 2 || recordsWanted > verbdata::MaxRecords) {
        std::fprintf(stderr, "bench_actions: --records must be 2 to %lld\n",
                     static_cast<long long>(verbdata::MaxRecords));
        return 2;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(count, args.data());
    ui::setUpApplication(app);
    guitest::BoxAnswerer answerer;
    boxes = &answerer;

    char pattern[] = "/tmp/tavorin-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    int status = 0;
    {
        Session fullSession(root, "full", recordsWanted);
        Session shortSession(root, "short", recordsWanted - 1);
        full = &fullSession;
        oneShort = &shortSession;
        if (answerer.count() != 0 || fullSession.table().grdTable->Rows() != recordsWanted + 2) {
            std::fprintf(stderr, "bench_actions: the list was not filled\n");
            status = 1;
        } else {
            benchmark::AddCustomContext("records", std::to_string(recordsWanted));
            registerAll();
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
        full = nullptr;
        oneShort = nullptr;
        if (chdir("/") != 0)
            status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
