// Start-up as the user meets it: the program's own set-up, the main window's
// Load(), then the event loop until the window the user sees first (the list
// with records, the card without) has painted; then it quits. Like the
// program, it takes no command line and works on esp_verb.dat in the working
// folder. It prints one line of phase times (milliseconds from the start of
// main); wall time and peak memory of the whole process are the runner's.
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include "editing/ModRecord.h"
#include "support/BoxAnswerer.h"
#include "toolkit/Application.h"
#include "toolkit/ChildForm.h"
#include "toolkit/Grid.h"
#include "ui/frame/AppSetup.h"
#include "ui/frame/frmCard.h"
#include "ui/frame/frmTable.h"
#include "ui/frame/mdiMain.h"

namespace {

QElapsedTimer clock0;

double now() { return static_cast<double>(clock0.nsecsElapsed()) / 1e6; }

// Quits once `target` has had its first paint.
class FirstPaint : public QObject {
public:
    double paintedMs = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedMs < 0) {
            paintedMs = now();
            // After this paint and the flush that follows it.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    clock0.start();
    QApplication app(argc, argv);
    ui::setUpApplication(app);
    const double appMs = now();

    // The empty file's box ("データがありません…") is answered as soon as it
    // shows; the time it stood open is reported, as no user would answer
    // that fast.
    guitest::BoxAnswerer answerer;

    editing::ModRecord modRecord;
    ui::mdiMain frame(modRecord);
    const double frameMs = now();
    // As the program: Load before the frame is shown.
    frame.Load();
    const double loadMs = now();
    if (toolkit::hasEnded()) {
        std::fprintf(stderr, "startup: the program ended during start-up\n");
        return 1;
    }
    frame.show();

    ui::frmTable& table = frame.table();
    const bool listFirst = table.FormState() == toolkit::ChildForm::vbNormal;
    QWidget* seen = listFirst ? table.grdTable->viewport() : static_cast<QWidget*>(frame.card().verbo[0]);
    FirstPaint painted;
    seen->installEventFilter(&painted);

    QTimer::singleShot(120000, &app, [] {
        std::fprintf(stderr, "startup: nothing painted within two minutes\n");
        QCoreApplication::exit(1);
    });
    if (app.exec() != 0)
        return 1;
    double boxMs = 0;
    for (const guitest::BoxAnswerer::Seen& box : answerer.seen())
        boxMs += box.openMs;

    std::printf("records=%d rows=%d boxes=%d app_ms=%.2f frame_ms=%.2f load_ms=%.2f painted_ms=%.2f box_ms=%.2f\n",
                static_cast<int>(modRecord.fileRecordCount()), table.grdTable->Rows(), answerer.count(), appMs,
                frameMs, loadMs, painted.paintedMs, boxMs);
    std::fflush(stdout);
    return 0;
}
