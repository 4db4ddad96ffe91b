// 学習の記録 opened as the user meets it, one fresh process a run.
//
//   bench_history_open --make --dir=D --answers=N [--machines=1|2 [--incoming]] [--records=R]
//   bench_history_open --dir=D
//
// --make writes, in D, a generated table of R records (32,767 by default),
// settings of its own (D/config, so that this machine has its id) and a study
// history of N answers over 200 days up to the time of making, kept aside
// (D/pristine.study). Over two machines, this machine's file holds its own
// answers and the other's gathered at an earlier open; with --incoming, but
// for the other's answers of the last day, which come in at this open, as
// after a night's synchronisation.
//
// Without --make: the history is copied afresh to where the program reads it
// (D/esp_verb.study), the main window started on D's table as the program
// starts (untimed); then the clock runs from 表示 → 学習の記録 (the menu's
// action) until the window's chart has had its first paint and the event
// loop has turned once after it (the paint flushed). It prints one line:
// opened_ms (to the flush), painted_ms (to the chart's paint event), the
// answers the window counts, the boxes shown (none expected), the next
// reviews' line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "StudyHistory.h"
#include "VerbGenerator.h"
#include "editing/ModRecord.h"
#include "study/StudyDatabase.h"
#include "support/BoxAnswerer.h"
#include "toolkit/ChildForm.h"
#include "ui/common/Settings.h"
#include "ui/frame/AppSetup.h"
#include "ui/frame/mdiMain.h"
#include "ui/study/frmHistory.h"

namespace {

namespace fs = std::filesystem;

QElapsedTimer clock0;

double msSince(qint64 start) { return static_cast<double>(clock0.nsecsElapsed() - start) / 1e6; }

std::string option(int argc, char* argv[], const char* name, const char* fallback)
{
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    return fallback;
}

bool flag(int argc, char* argv[], const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_history_open: %s\n", what.c_str());
    std::exit(1);
}

void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(error ? error : "sqlite");
}

// The other machine's id: any valid one other than this machine's.
constexpr const char* OtherMachine = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

int make(const std::string& dir, long long answers, int machines, bool incoming, long long records)
{
    for (const char* made : {"esp_verb.dat", "esp_verb.study", "pristine.study"})
        fs::remove_all(fs::path(dir) / made);
    bench::writeGeneratedFile(dir + "/esp_verb.dat", records);
    const std::string own = ui::Settings::machineId().toStdString();
    const std::string table = dir + "/esp_verb.dat";
    const std::string folder = study::StudyDatabase::folderBeside(table);
    fs::create_directories(folder);
    if (answers == 0) { // no drill ever: no database of any machine
        fs::rename(folder, dir + "/pristine.study");
        std::printf("made answers=0 records=%lld\n", records);
        return 0;
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    bench::HistoryShape shape;
    shape.answers = answers;
    shape.now = now;
    shape.machines = machines;
    shape.asRecorded = true;
    const auto formOf = [](const study::Item&) { return std::u16string(u"forma"); };
    shape.machine = 0;
    bench::writeHistory(study::StudyDatabase::pathBeside(table, own), shape, formOf);
    if (machines == 2) {
        const std::string other = study::StudyDatabase::pathBeside(table, OtherMachine);
        shape.machine = 1;
        bench::writeHistory(other, shape, formOf);
        // An earlier open gathered everything; then the other machine's
        // answers of the last day are taken out again, and its mark set
        // back before them, so that this open brings them in.
        {
            study::StudyDatabase db(study::StudyDatabase::pathBeside(table, own));
            db.gather({other});
        }
        if (!incoming) {
            fs::rename(folder, dir + "/pristine.study");
            std::printf("made answers=%lld machines=%d records=%lld\n", answers, machines, records);
            return 0;
        }
        sqlite3* db = nullptr;
        if (sqlite3_open(study::StudyDatabase::pathBeside(table, own).c_str(), &db) != SQLITE_OK)
            fail("cannot open the made history");
        const std::string since = std::to_string(now - study::Day);
        exec(db, "ATTACH '" + other + "' AS other");
        exec(db, "BEGIN;"
                 "UPDATE sources SET answers = (SELECT coalesce(max(id), 0) FROM other.answers WHERE answered_at < "
                + since + ");"
                "DELETE FROM answers WHERE uid IN (SELECT uid FROM other.answers WHERE answered_at >= " + since + ");"
                "COMMIT; DETACH other");
        sqlite3_close(db);
    }
    fs::rename(folder, dir + "/pristine.study");
    std::printf("made answers=%lld machines=%d records=%lld\n", answers, machines, records);
    return 0;
}

// Stops the clock at the chart's first paint, and again once the event
// loop has turned after it.
class FirstPaint : public QObject {
public:
    qint64 start = 0;
    double paintedMs = -1;
    double flushedMs = -1;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedMs < 0 && object->objectName() == QLatin1String("chart")
            && object->inherits("ui::HistoryChart")) {
            paintedMs = msSince(start);
            QTimer::singleShot(0, qApp, [this] {
                flushedMs = msSince(start);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }
};

int open(const std::string& dir)
{
    const std::string folder = study::StudyDatabase::folderBeside(dir + "/esp_verb.dat");
    fs::remove_all(folder);
    fs::copy(dir + "/pristine.study", folder, fs::copy_options::recursive);

    guitest::BoxAnswerer answerer;
    editing::ModRecord modRecord;
    ui::mdiMain frame(modRecord);
    frame.Load();
    frame.show();
    // The main window drawn and settled before the clock starts.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    FirstPaint painted;
    qApp->installEventFilter(&painted);
    QTimer::singleShot(120000, qApp, [] {
        std::fprintf(stderr, "bench_history_open: nothing painted within two minutes\n");
        QCoreApplication::exit(1);
    });
    painted.start = clock0.nsecsElapsed();
    frame.mnuVH->trigger();
    if (QCoreApplication::exec() != 0)
        return 1;
    qApp->removeEventFilter(&painted);
    auto* history = frame.findChild<ui::frmHistory*>(QStringLiteral("frmHistory"));
    if (!history)
        fail("no history window");
    const QString total = history->lblTotal->text();
    QString digits;
    for (const QChar c : total)
        if (c.isDigit())
            digits += c;
    std::printf("opened_ms=%.3f painted_ms=%.3f answers=%s boxes=%d next=%s\n", painted.flushedMs, painted.paintedMs,
                digits.toUtf8().constData(), answerer.count(),
                history->lblNext->text().replace(QLatin1Char(' '), QLatin1Char('_')).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    clock0.start();
    const std::string dir = option(argc, argv, "dir", "");
    if (dir.empty())
        fail("--dir=D is needed");
    const std::string absolute = fs::absolute(dir).string();
    // This run's settings only, never the user's.
    fs::create_directories(absolute + "/config");
    setenv("XDG_CONFIG_HOME", (absolute + "/config").c_str(), 1);
    QApplication app(argc, argv);
    ui::setUpApplication(app);
    if (flag(argc, argv, "--make")) {
        const long long answers = std::atoll(option(argc, argv, "answers", "100000").c_str());
        const int machines = std::atoi(option(argc, argv, "machines", "1").c_str());
        const long long records = std::atoll(option(argc, argv, "records", "32767").c_str());
        if (answers < 0 || (machines != 1 && machines != 2) || records < 1 || records > 32767)
            fail("--answers >= 0, --machines 1 or 2, --records 1 to 32767");
        return make(absolute, answers, machines, flag(argc, argv, "--incoming"), records);
    }
    if (chdir(absolute.c_str()) != 0)
        fail(absolute + ": " + std::strerror(errno));
    return open(absolute);
}
