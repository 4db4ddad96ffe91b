#include <QApplication>

#include "toolkit/Application.h"
#include "toolkit/Fonts.h"
#include "Icons.h"
#include "FileFailure.h"
#include "ModRecord.h"
#include "mdiMain.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavorin"));
    // Lets the desktop tie the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tavorin.Tavorin"));
    QApplication::setWindowIcon(ui::programIcon());
    toolkit::installJapaneseTranslation(app);
    toolkit::installFontSubstitutes();

    editing::ModRecord modRecord;
    ui::mdiMain frame(modRecord);
    frame.show();
    frame.Load();
    const int status = app.exec();
    return ui::failureReported() ? 1 : status;
}
