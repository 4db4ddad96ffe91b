#include "DisplayCheck.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace toolkit {

namespace {

struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previous = nullptr;
QList<Held>* held = nullptr;

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", DisplayCheck::failedLine());
        std::fflush(stderr);
        _exit(1);
    }
    if (held)
        held->append({type, QByteArray(context.category ? context.category : ""), text});
}

bool needsNoDisplay(const QByteArray& name)
{
    static const char* const names[] = {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs",
        "vkkhrdisplay", "directfb", "bsdfb"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

DisplayCheck::DisplayCheck(int argc, char** argv)
    : platform_(qgetenv("QT_QPA_PLATFORM"))
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            platform_ = argv[i + 1];
}

DisplayCheck::~DisplayCheck()
{
    if (watching_)
        started();
}

bool DisplayCheck::displayFound() const
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    // "name:options", and a list of names to try in turn.
    for (const QByteArray& entry : platform_.split(';'))
        if (needsNoDisplay(entry.split(':').value(0).trimmed()))
            return true;
    return false;
}

void DisplayCheck::watch()
{
    watching_ = true;
    held = new QList<Held>;
    previous = qInstallMessageHandler(holdOrFail);
}

void DisplayCheck::started()
{
    if (!watching_)
        return;
    watching_ = false;
    qInstallMessageHandler(previous);
    QList<Held>* messages = held;
    held = nullptr;
    for (const Held& m : *messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.isEmpty() ? nullptr : m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    delete messages;
}

const char* DisplayCheck::noDisplayLine()
{
    return "Tavorin: ディスプレイがないため起動できません（DISPLAY も WAYLAND_DISPLAY もありません） / "
           "Tavorin cannot start: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

const char* DisplayCheck::failedLine()
{
    return "Tavorin: ディスプレイに接続できないため起動できません / "
           "Tavorin cannot start: it cannot connect to the display";
}

} // namespace toolkit
