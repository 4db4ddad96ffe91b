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

// The plugin Qt said it could not find, as its warning names it; empty
// when it found every plugin asked for.
QString missingPlugin()
{
    static const QString said = QStringLiteral("Could not find the Qt platform plugin \"");
    if (!held)
        return {};
    for (const Held& m : *held) {
        const qsizetype at = m.text.indexOf(said);
        if (at < 0)
            continue;
        const qsizetype from = at + said.size();
        const qsizetype to = m.text.indexOf(QLatin1Char('"'), from);
        if (to > from)
            return m.text.mid(from, to - from);
    }
    return {};
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const QString plugin = missingPlugin();
        if (!plugin.isEmpty())
            std::fprintf(stderr, "%s\n", DisplayCheck::missingPluginLine(plugin.toLocal8Bit()).constData());
        else
            std::fprintf(stderr, "%s\n", DisplayCheck::failedLine());
        std::fflush(stderr);
        _exit(1);
    }
    if (held)
        held->append({type, QByteArray(context.category ? context.category : ""), text});
}

// A platform that another one's display serves, which a plain name can
// only be when Qt has its plugin.
bool needsADisplay(const QByteArray& name)
{
    return name.isEmpty() || name == "xcb" || name.startsWith("wayland");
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
    // "name:options", and a list of names to try in turn. A name not known
    // here is Qt's to try, which tells a plugin that is not there.
    for (const QByteArray& entry : platform_.split(';')) {
        const QByteArray name = entry.split(':').value(0).trimmed();
        if (needsNoDisplay(name) || !needsADisplay(name))
            return true;
    }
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

QByteArray DisplayCheck::missingPluginLine(const QByteArray& plugin)
{
    return "Tavorin: Qt のプラットフォームプラグイン「" + plugin
        + "」がないため起動できません（QT_QPA_PLATFORM か -platform の名前を確かめてください） / "
          "Tavorin cannot start: the Qt platform plugin \"" + plugin + "\" is missing";
}

const char* DisplayCheck::failedLine()
{
    return "Tavorin: ディスプレイに接続できないため起動できません / "
           "Tavorin cannot start: it cannot connect to the display";
}

} // namespace toolkit
