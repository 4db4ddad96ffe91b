// A second start of the built program on a table a first copy shows, on a
// private X server: the first copy's window comes back on top of another
// window, and the second start ends with status 0. (The keyboard focus is
// the window manager's to hand over, which this server has none of.)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include "XSession.h"

namespace {

using xvfb::XSession;
using xvfb::waitUntil;

constexpr int WindowTimeoutMs = 30000;

// A copy of the program on this server, in `folder`, with `arguments`; its
// settings and sockets in the test's own folders.
class Copy {
public:
    Copy(XSession& x, const QString& folder, const QStringList& arguments, const QTemporaryDir& scratch)
        : x_(x)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(folder);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(QStringLiteral(TAVORIN_EXE), arguments);
    }

    ~Copy()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    bool started() { return program_.waitForStarted(10000); }
    bool running()
    {
        program_.waitForFinished(0);
        return program_.state() == QProcess::Running;
    }
    QProcess& process() { return program_; }

    // The copy's mapped frame (no dialog); 0 when none comes in time.
    unsigned long frame()
    {
        unsigned long found = 0;
        waitUntil(
            [&] {
                for (unsigned long window : x_.windowsOf(program_.processId()))
                    if (!x_.transientFor(window).has_value())
                        found = window;
                return found != 0 || !running();
            },
            WindowTimeoutMs);
        return found;
    }

private:
    XSession& x_;
    QProcess program_;
};

bool writeTable(const QString& folder)
{
    QFile in(QStringLiteral(FIXTURE_DIR "/three_verbs.dat"));
    QFile out(QDir(folder).filePath(QStringLiteral("esp_verb.dat")));
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.readAll()) > 0;
}

} // namespace

TEST(SecondStart, RaisesTheFirstCopyAndEnds)
{
    XSession x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir folders(scratch.path());
    for (const char* name : {"first", "other"}) {
        ASSERT_TRUE(folders.mkpath(QString::fromLatin1(name)));
        ASSERT_TRUE(writeTable(folders.filePath(QString::fromLatin1(name))));
    }

    Copy first(x, scratch.path(), {QStringLiteral("first")}, scratch);
    ASSERT_TRUE(first.started());
    const unsigned long firstFrame = first.frame();
    ASSERT_NE(firstFrame, 0u) << first.process().readAll().toStdString();
    // Another table's window, which a user brought to the front last.
    Copy other(x, scratch.path(), {QStringLiteral("other")}, scratch);
    ASSERT_TRUE(other.started());
    const unsigned long otherFrame = other.frame();
    ASSERT_NE(otherFrame, 0u) << other.process().readAll().toStdString();
    x.raise(otherFrame);
    x.focus(otherFrame);
    ASSERT_TRUE(x.stackedAbove(otherFrame, firstFrame));

    // The second start on the first table, named by its file this time.
    Copy second(x, scratch.path(), {QStringLiteral("first/esp_verb.dat")}, scratch);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.process().waitForFinished(WindowTimeoutMs)) << "the second start did not end";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAll().toStdString();
    EXPECT_TRUE(waitUntil([&] { return x.stackedAbove(firstFrame, otherFrame); }, WindowTimeoutMs))
        << "the first copy's window did not come to the front";
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(other.running());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The server's process and the copies need an application object.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
