#include "Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

namespace toolkit {

namespace {

bool ended = false;
// Set when End() came before the event loop started; the exit waits for it.
QPointer<QTimer> pendingExit;

} // namespace

bool installJapaneseTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void End()
{
    ended = true;
    // Hiding sends no close events, so no window's close handling runs again.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        window->hide();

    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    } else if (!pendingExit) {
        // Ended during start-up, before exec(): exit() now would be forgotten when
        // exec() begins, so leave it for the loop's first turn.
        pendingExit = new QTimer(QCoreApplication::instance());
        pendingExit->setSingleShot(true);
        QObject::connect(pendingExit, &QTimer::timeout, pendingExit, [] {
            pendingExit->deleteLater();
            QCoreApplication::exit(0);
        });
        pendingExit->start(0);
    }
}

bool hasEnded()
{
    return ended;
}

void resetEndedForTests()
{
    if (!ended)
        return;
    ended = false;
    delete pendingExit;
    // exit() leaves Qt's quit flag set, which makes every later local event loop
    // (a modal box, QSignalSpy::wait) return at once. Only exec() clears it.
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

} // namespace toolkit
