#include "AppSetup.h"

#include <QApplication>

#include "Icons.h"
#include "toolkit/Application.h"
#include "toolkit/Fonts.h"
#include "vocabulary/Names.h"

namespace ui {

namespace {

std::string& chosenTable()
{
    static std::string table = vocabulary::DataFileName;
    return table;
}

} // namespace

const std::string& tableFile() { return chosenTable(); }

void setTableFile(const std::string& fileName) { chosenTable() = fileName; }

void setUpApplication(QApplication& app)
{
    // The user's settings (the frame's place) are kept under this name.
    QApplication::setOrganizationName(QStringLiteral("Tavorin"));
    QApplication::setApplicationName(QStringLiteral("Tavorin"));
    QApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));
    // Lets the desktop tie the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tavorin.Tavorin"));
    QApplication::setWindowIcon(programIcon());
    toolkit::installJapaneseTranslation(app);
    toolkit::installFontSubstitutes();
}

} // namespace ui
