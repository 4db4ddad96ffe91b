// tavorin-windows: the windows, which tavorin becomes once it has read
// its arguments (argv as the user gave them, tavorin's own first word too).
#include <cstdio>
#include <memory>

#include <QApplication>

#include "CommandLine.h"
#include "toolkit/Application.h"
#include "toolkit/DisplayCheck.h"
#include "ui/frame/AppSetup.h"
#include "ui/frame/FileFailure.h"
#include "ui/frame/FramePlace.h"
#include "ui/frame/SingleInstance.h"
#include "editing/ModRecord.h"
#include "ui/frame/mdiMain.h"

int main(int argc, char* argv[])
{
    // The same reading as tavorin's, for the table; tavorin has run any
    // mode already, but this program started by itself runs it the same way.
    const app::CommandLine line(argc, argv);
    if (line.namesMode())
        return line.run();
    ui::setTableFile(line.tableFile());
    // Without a display Qt would print its own text and abort.
    toolkit::DisplayCheck display(argc, argv);
    if (!display.displayFound()) {
        std::fprintf(stderr, "%s\n", toolkit::DisplayCheck::noDisplayLine());
        return 1;
    }
    display.watch();
    QApplication app(argc, argv);
    display.started();
    ui::setUpApplication(app);
    // This user's copy that shows the table already comes to the front
    // instead, and this one has nothing more to do.
    if (ui::raiseFirstCopy(ui::tableFile()))
        return 0;

    editing::ModRecord modRecord;
    ui::mdiMain frame(modRecord);
    ui::FramePlace::restore(frame);
    // Load runs before the frame is shown, so its boxes (the empty file's
    // greeting, a refusal) come first, over no half-made window.
    frame.Load();
    std::unique_ptr<ui::SingleInstance> first;
    if (!toolkit::hasEnded()) {
        frame.show();
        // The table is this copy's now: later starts on it are told here.
        first = std::make_unique<ui::SingleInstance>(frame, ui::tableFile());
    }
    const int status = app.exec();
    ui::FramePlace::save(frame);
    return ui::failureReported() ? 1 : status;
}
