#include <cstdio>

#include <QApplication>

#include "CommandLine.h"
#include "toolkit/Application.h"
#include "toolkit/DisplayCheck.h"
#include "ui/frame/AppSetup.h"
#include "ui/frame/FileFailure.h"
#include "ui/frame/FramePlace.h"
#include "editing/ModRecord.h"
#include "ui/frame/mdiMain.h"

int main(int argc, char* argv[])
{
    // --conjugate, --check, --help ...: no window, so no display either.
    if (const app::CommandLine line(argc, argv); line.namesMode())
        return line.run();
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

    editing::ModRecord modRecord;
    ui::mdiMain frame(modRecord);
    ui::FramePlace::restore(frame);
    // Load runs before the frame is shown, so its boxes (the empty file's
    // greeting, a refusal) come first, over no half-made window.
    frame.Load();
    if (!toolkit::hasEnded())
        frame.show();
    const int status = app.exec();
    ui::FramePlace::save(frame);
    return ui::failureReported() ? 1 : status;
}
