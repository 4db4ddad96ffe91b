// The built program in a real X server: start-up, the card, the two ways out,
// at scale 1 and at scale 2, with screenshots under the build folder for a
// person to look at.

#include "XSession.h"
#include "support/CaseName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <unistd.h>

using xvfb::waitUntil;
using xvfb::XSession;

namespace {

const std::string Title = QStringLiteral("Tavorin　Ver." TAVORIN_VERSION).toStdString();
const QString DataFileName = QStringLiteral("esp_verb.dat");

const char* const XdotoolFailed = "xdotool failed (script/setup installs it)";

constexpr int WindowTimeoutMs = 30000;
constexpr int PaintTimeoutMs = 20000;
constexpr int ExitTimeoutMs = 15000;

// Colours the forms give, as the 24-bit screen shows them.
const QRgb Yellow = qRgb(0xFF, 0xFF, 0x00);      // the top bar, &H0000FFFF&
const QRgb LightYellow = qRgb(0xFF, 0xFF, 0x80); // the card's captions, &H0080FFFF&
const QRgb LightGreen = qRgb(0x80, 0xFF, 0x80);  // the card, &H0080FF80&
// The captions of the card's part that fits the frame cover far more than this.
constexpr int CardCaptionPixels = 2000;

// What may differ from an exact doubling: a rounding on each side.
constexpr int ScaleSlackPx = 3;

int pixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return count;
}

// The smallest rectangle holding every pixel of the colour.
QRect boundsOf(const QImage& image, QRgb colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The built program on a private X server whose screen is as many times
// larger as the scale factor it runs with, in a folder of its own.
class ProgramRun {
public:
    explicit ProgramRun(int scaleFactor)
        : scale(scaleFactor)
        , x(QSize(1024, 768) * scaleFactor)
    {
    }

    ~ProgramRun()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    ::testing::AssertionResult ready() const
    {
        if (!x.error().isEmpty())
            return ::testing::AssertionFailure() << x.error().toStdString();
        if (!folder.isValid() || !scratch.isValid())
            return ::testing::AssertionFailure() << "no temporary folder";
        return ::testing::AssertionSuccess();
    }

    // Twips to screen pixels: 15 twips to the pixel at 96 dpi, times the scale.
    int px(int twips) const { return scale * (twips / 15); }

    // The screenshot's file name: the scale in it unless it is 1.
    QString shotName(const QString& name) const
    {
        return scale == 1 ? name : QStringLiteral("%1-scale%2").arg(name).arg(scale);
    }

    QString dataFile() const { return folder.filePath(DataFileName); }
    QString configHome() const { return scratch.filePath(QStringLiteral("config")); }
    // Where the program keeps its settings, as QSettings names it for
    // organisation and application "Tavorin".
    QString settingsFile() const { return configHome() + QStringLiteral("/Tavorin/Tavorin.conf"); }

    void writeFixture()
    {
        const QByteArray fixture = fileBytes(QStringLiteral(FIXTURE_DIR "/three_verbs.dat"));
        QFile file(dataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(fixture), fixture.size());
    }

    // The program's mapped windows that are no dialog.
    std::vector<unsigned long> frames()
    {
        std::vector<unsigned long> found;
        for (unsigned long window : x.windowsOf(program.processId()))
            if (!x.transientFor(window).has_value())
                found.push_back(window);
        return found;
    }

    std::string log() const
    {
        return "program output:\n" + fileBytes(scratch.filePath(QStringLiteral("tavorin.log"))).toStdString();
    }

    // `wrapper`, when given, runs the program: its words, then the program's path.
    void start(const std::function<void(QProcessEnvironment&)>& adjust = {}, const QStringList& wrapper = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the scale asked for here, whatever the caller's desktop asks
        // for, so the forms' twips land where we click.
        for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                 "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
            environment.remove(QString::fromLatin1(scaling));
        if (scale != 1)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        environment.insert(QStringLiteral("DISPLAY"), x.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
        // The program's settings stay with this run, away from the user's.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        if (adjust)
            adjust(environment);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        // Outside the working folder, which holds the data file alone.
        program.setStandardOutputFile(scratch.filePath(QStringLiteral("tavorin.log")));
        program.setProcessChannelMode(QProcess::MergedChannels);
        if (wrapper.isEmpty())
            program.start(QStringLiteral(TAVORIN_EXE), {});
        else
            program.start(wrapper.first(), wrapper.mid(1) << QStringLiteral(TAVORIN_EXE));
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    bool running()
    {
        program.waitForFinished(0);
        return program.state() == QProcess::Running;
    }

    // The program's mapped top-level window that is (or is not) a dialog; 0
    // when none appears in time or the program ends first.
    unsigned long waitForWindow(bool dialog)
    {
        unsigned long found = 0;
        waitUntil(
            [&] {
                for (unsigned long window : x.windowsOf(program.processId()))
                    if (x.transientFor(window).has_value() == dialog)
                        found = window;
                return found != 0 || !running();
            },
            WindowTimeoutMs);
        return found;
    }

    // A grab of rect once painting has settled and accept() holds; saved as
    // name.png, or name-timeout.png with the last grab when it never held.
    QImage screenshot(const QString& plainName, const QRect& rect, const std::function<bool(const QImage&)>& accept)
    {
        const QString name = shotName(plainName);
        QImage last;
        const QImage shot = x.settledGrab(rect, accept, PaintTimeoutMs, &last);
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        // Never leave an earlier run's picture standing beside this run's.
        QFile::remove(dir + QStringLiteral("/%1.png").arg(name));
        QFile::remove(dir + QStringLiteral("/%1-timeout.png").arg(name));
        if (!shot.isNull())
            shot.save(dir + QStringLiteral("/%1.png").arg(name));
        else if (!last.isNull())
            last.save(dir + QStringLiteral("/%1-timeout.png").arg(name));
        return shot;
    }

    // The first row of the top bar: the first yellow pixel from the top in the
    // gap between "終了" and the flag; -1 before the frame is painted.
    int topBarTop(const QImage& frame) const
    {
        const int column = px(6000);
        for (int y = 0; y < frame.height(); ++y)
            if ((frame.pixel(column, y) & 0xFFFFFF) == (Yellow & 0xFFFFFF))
                return y;
        return -1;
    }

    // The top bar's rows in the same gap: the list window stands right below it.
    int topBarHeight(const QImage& frame) const
    {
        const int column = px(6000);
        int y = topBarTop(frame);
        const int top = y;
        while (y >= 0 && y < frame.height() && (frame.pixel(column, y) & 0xFFFFFF) == (Yellow & 0xFFFFFF))
            ++y;
        return y - top;
    }

    // Clicks the middle of the top-bar button placed at left and width (twips).
    bool clickTopBarButton(unsigned long frame, int barTop, int left, int width)
    {
        return x.click(frame, px(left + width / 2), barTop + px(420) / 2);
    }

    // The program ended by itself, normally.
    ::testing::AssertionResult exited()
    {
        if (!program.waitForFinished(ExitTimeoutMs))
            return ::testing::AssertionFailure() << "the program is still running\n" << log();
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return ::testing::AssertionFailure() << "the program crashed or failed, exit code " << program.exitCode()
                                                 << "\n" << log();
        return ::testing::AssertionSuccess();
    }

    const int scale;
    XSession x;
    QTemporaryDir folder;
    QTemporaryDir scratch; // the program's runtime folder and its output
    QProcess program;
};

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)); }
};

// What a start on records shows, measured on the screen.
struct Landmarks {
    QRect frame;
    int barTop = 0;
    int barHeight = 0;
    QRect card;           // the card's light green, within the frame
    int cardGreen = 0;    // pixels of it
    QRect captions;       // the card's captions' light yellow, within the frame
};

// Where a first run puts the frame: at the forms' top left, grown from the
// forms' size until its client area holds the card whole (which the layout
// tests measure); no window manager adds a border.
void expectFirstRunPlace(const ProgramRun& run, const QRect& seen)
{
    EXPECT_EQ(seen.topLeft(), QPoint(run.px(795), run.px(1545)));
    EXPECT_GE(seen.width(), run.px(8085)) << seen.width();
    EXPECT_GT(seen.height(), run.px(6840)) << seen.height();
}

// Starts on three records, shows the list with the card minimised, brings up
// the card with "活用形表示" and leaves with "終了", checking each step.
void startOnRecordsShowCardAndExit(ProgramRun& run, Landmarks& seen)
{
    SCOPED_TRACE("scale " + std::to_string(run.scale));
    ASSERT_TRUE(run.ready());
    const QByteArray fixture = fileBytes(QStringLiteral(FIXTURE_DIR "/three_verbs.dat"));
    ASSERT_EQ(fixture.size(), 3 * 1060);
    {
        QFile file(run.dataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(fixture), fixture.size());
    }

    run.start();
    const unsigned long frame = run.waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << run.log();
    EXPECT_EQ(run.x.property(frame, "_NET_WM_NAME").toStdString(), Title);
    EXPECT_EQ(run.x.property(frame, "WM_NAME").toStdString(), Title);
    seen.frame = run.x.geometry(frame);
    expectFirstRunPlace(run, seen.frame);

    // The list normal and the card minimised: none of the card's captions shows.
    const QImage list = run.screenshot(QStringLiteral("list"), seen.frame,
        [&](const QImage& i) { return run.topBarTop(i) >= 0; });
    ASSERT_FALSE(list.isNull()) << "the frame was never painted\n" << run.log();
    EXPECT_EQ(pixelsOf(list, LightYellow), 0) << "the card is not minimised at start";
    seen.barTop = run.topBarTop(list);
    seen.barHeight = run.topBarHeight(list);

    // "活用形表示" brings up the card on record 1.
    ASSERT_TRUE(run.clickTopBarButton(frame, seen.barTop, 1320, 1455)) << XdotoolFailed;
    const QImage card = run.screenshot(QStringLiteral("card"), seen.frame,
        [&](const QImage& i) { return pixelsOf(i, LightYellow) > CardCaptionPixels * run.scale * run.scale; });
    ASSERT_FALSE(card.isNull()) << "the card did not come up\n" << run.log();
    seen.card = boundsOf(card, LightGreen);
    seen.cardGreen = pixelsOf(card, LightGreen);
    seen.captions = boundsOf(card, LightYellow);

    // The first run's frame shows the card whole; a user who makes the frame
    // larger still sees all of it, every field and title.
    const QRect cardInside(0, 0, run.px(8790) - 2 * run.scale * 8, run.px(7380) - run.scale * 40);
    EXPECT_GE(seen.card.width(), cardInside.width());
    EXPECT_GE(seen.card.height(), cardInside.height());
    const QSize larger(run.px(10800), run.px(10200));
    ASSERT_TRUE(run.x.resize(frame, larger)) << XdotoolFailed;
    ASSERT_TRUE(waitUntil([&] { return run.x.geometry(frame).size() == larger; }, WindowTimeoutMs));
    const QImage whole = run.screenshot(QStringLiteral("card-whole"), run.x.geometry(frame), [&](const QImage& i) {
        const QRect green = boundsOf(i, LightGreen);
        return green.width() >= cardInside.width() && green.height() >= cardInside.height();
    });
    ASSERT_FALSE(whole.isNull()) << "the whole card did not show in the larger frame\n" << run.log();
    // All eight tense titles: the captions reach down to the last block's.
    EXPECT_GE(boundsOf(whole, LightYellow).bottom(), boundsOf(whole, LightGreen).top() + run.px(4800));

    // "終了" stores the unedited card, which writes back the very bytes read.
    ASSERT_TRUE(run.clickTopBarButton(frame, seen.barTop, 4200, 1335)) << XdotoolFailed;
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(fileBytes(run.dataFile()), fixture);
}

// The same start at scale 1 and at QT_SCALE_FACTOR=2: the second shows
// everything twice as large, window, bar, card, fields and captions alike.
TEST_F(RealWindow, StartsOnRecordsShowsTheCardAndExitsAlikeAtScalesOneAndTwo)
{
    Landmarks one, two;
    {
        ProgramRun run(1);
        startOnRecordsShowCardAndExit(run, one);
        if (HasFatalFailure())
            return;
    }
    {
        ProgramRun run(2);
        startOnRecordsShowCardAndExit(run, two);
        if (HasFatalFailure())
            return;
    }

    EXPECT_NEAR(two.frame.width(), 2 * one.frame.width(), ScaleSlackPx);
    EXPECT_NEAR(two.frame.height(), 2 * one.frame.height(), ScaleSlackPx);
    // The menu bar above the top bar, and the top bar itself.
    EXPECT_NEAR(two.barTop, 2 * one.barTop, ScaleSlackPx);
    EXPECT_NEAR(two.barHeight, 2 * one.barHeight, ScaleSlackPx);
    EXPECT_EQ(one.barHeight, 495 / 15);
    // The card's place and the part of it that fits the frame.
    EXPECT_NEAR(two.card.left(), 2 * one.card.left(), ScaleSlackPx);
    EXPECT_NEAR(two.card.top(), 2 * one.card.top(), ScaleSlackPx);
    EXPECT_NEAR(two.card.width(), 2 * one.card.width(), ScaleSlackPx);
    EXPECT_NEAR(two.card.height(), 2 * one.card.height(), ScaleSlackPx);
    // The green between the fields grows fourfold, which it does not if the
    // fields or the labels grow more or less than the card.
    EXPECT_NEAR(static_cast<double>(two.cardGreen) / one.cardGreen, 4.0, 0.12);
    // The captions span twice the width and height. (Their glyphs' share of
    // the yellow does not quite double: strokes are not twice as thick.)
    for (const auto& [a, b] : {std::pair{one.captions.left(), two.captions.left()},
             std::pair{one.captions.top(), two.captions.top()}, std::pair{one.captions.width(), two.captions.width()},
             std::pair{one.captions.height(), two.captions.height()}})
        EXPECT_NEAR(b, 2 * a, ScaleSlackPx);
}

TEST_F(RealWindow, EmptyFolderGreetsWithTheMessageAndACloseRequestLeavesTheFileEmpty)
{
    ProgramRun run(1);
    ASSERT_TRUE(run.ready());
    run.start();
    const unsigned long box = run.waitForWindow(true);
    ASSERT_NE(box, 0u) << "no message box appeared\n" << run.log();
    EXPECT_EQ(run.x.property(box, "_NET_WM_NAME").toStdString(), "Tavorin");
    // The frame's Load runs before it is shown: the box comes first, over
    // no empty frame.
    EXPECT_TRUE(run.frames().empty()) << "the frame was shown before the start-up's box";
    // Opening created the file; nothing is written before the first store.
    ASSERT_TRUE(QFileInfo::exists(run.dataFile()));
    EXPECT_EQ(QFileInfo(run.dataFile()).size(), 0);

    const QRect boxRect = run.x.geometry(box);
    const QImage message = run.screenshot(QStringLiteral("empty-message"), boxRect,
        [&](const QImage& i) { return (i.pixel(2, 2) & 0xFFFFFF) != 0; });
    EXPECT_FALSE(message.isNull()) << "the message box was never painted";

    // Return answers OK; then the card is shown normal on the new record 1.
    ASSERT_TRUE(run.x.pressKey(box, "Return")) << XdotoolFailed;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (unsigned long window : run.x.windowsOf(run.program.processId()))
                if (window == box)
                    return false;
            return true;
        },
        WindowTimeoutMs))
        << "the message box stayed\n" << run.log();
    const unsigned long frame = run.waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << run.log();
    const QImage card = run.screenshot(QStringLiteral("empty-card"), run.x.geometry(frame),
        [](const QImage& i) { return pixelsOf(i, LightYellow) > CardCaptionPixels; });
    ASSERT_FALSE(card.isNull()) << "the card is not shown normal\n" << run.log();

    // The window manager's close request ends the program without storing.
    run.x.requestClose(frame);
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(QFileInfo(run.dataFile()).size(), 0);
}

// The frame comes back where the user left it, at its size and maximised
// or not, from the user's settings; a place on no screen gives way to the
// first run's place.
TEST_F(RealWindow, ARestartComesBackAtTheSavedPlaceAndState)
{
    ProgramRun run(1);
    ASSERT_TRUE(run.ready());
    run.writeFixture();
    const QRect moved(100, 60, 820, 700);
    QRect first; // the first run's place, as it came

    // Runs the program, checks where the frame stands, leaves by "終了"
    // after `meanwhile`.
    const auto session = [&](const char* name, const QRect& expected, bool maximized,
                             const std::function<void(unsigned long)>& meanwhile) {
        SCOPED_TRACE(name);
        run.start();
        const unsigned long frame = run.waitForWindow(false);
        ASSERT_NE(frame, 0u) << "no main window appeared\n" << run.log();
        if (expected.isValid())
            EXPECT_EQ(run.x.geometry(frame), expected);
        else
            expectFirstRunPlace(run, first = run.x.geometry(frame));
        const QStringList state = run.x.wmState(frame);
        EXPECT_EQ(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")),
            maximized)
            << state.join(QLatin1Char(' ')).toStdString();
        meanwhile(frame);
        const QRect now = run.x.geometry(frame);
        const QImage shot = run.screenshot(QStringLiteral("restart-%1").arg(QLatin1String(name)), now,
            [&](const QImage& i) { return run.topBarTop(i) >= 0; });
        ASSERT_FALSE(shot.isNull()) << "the frame was never painted\n" << run.log();
        ASSERT_TRUE(run.clickTopBarButton(frame, run.topBarTop(shot), 4200, 1335)) << XdotoolFailed;
        ASSERT_TRUE(run.exited());
    };

    // The first run: the first run's place. The user moves and enlarges the frame.
    session("first", QRect(), false, [&](unsigned long frame) {
        ASSERT_TRUE(run.x.move(frame, moved.topLeft())) << XdotoolFailed;
        ASSERT_TRUE(run.x.resize(frame, moved.size())) << XdotoolFailed;
        ASSERT_TRUE(waitUntil([&] { return run.x.geometry(frame) == moved; }, WindowTimeoutMs));
    });
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(QFileInfo::exists(run.settingsFile())) << run.settingsFile().toStdString();
    EXPECT_EQ(fileBytes(run.dataFile()), fileBytes(QStringLiteral(FIXTURE_DIR "/three_verbs.dat")))
        << "nothing of the place went into the table";
    EXPECT_EQ(QDir(run.folder.path()).entryList(QDir::Files), QStringList{DataFileName});

    // The second: where it was left. The user maximises it.
    session("moved", moved, false, [&](unsigned long frame) { run.x.setMaximizedState(frame, true); });
    if (HasFatalFailure())
        return;
    // The third: maximised, over the place it goes back to.
    session("maximised", moved, true, [](unsigned long) {});
    if (HasFatalFailure())
        return;

    // A place on a screen no longer there: the first run's place.
    {
        QSettings settings(run.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("frame/geometry"), QRect(3000, 2500, 820, 700));
        settings.setValue(QStringLiteral("frame/maximized"), false);
    }
    session("on-no-screen", first, false, [](unsigned long) {});
}

// Runs a program in a root of its own: a private mount namespace whose "/"
// is a folder of the test's, with every top-level folder of the real root
// bound into it. What the program writes at the root lands in that folder,
// never in the machine's own root.
class PrivateRoot {
public:
    PrivateRoot()
        : root_(folder_.path())
    {
    }

    // Its folders are empty once the namespace has gone. One that is not
    // would still be the real one bound there: left alone, never removed.
    ~PrivateRoot()
    {
        const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QFileInfo& entry : QDir(root_).entryInfoList(filters))
            if (entry.isDir() && !entry.isSymLink() && !QDir(entry.filePath()).isEmpty(filters)) {
                folder_.setAutoRemove(false);
                ADD_FAILURE() << "still bound in the private root, left in place: " << entry.filePath().toStdString();
                return;
            }
    }

    bool ready() const { return folder_.isValid(); }

    // The words that run a program (and its arguments after them) there, in
    // the working folder it is given.
    QStringList wrapper(const QString& workingFolder) const
    {
        static const char* const script =
            "set -e\n"
            "root=$1; cwd=$2; shift 2\n"
            "for d in /*; do\n"
            "  t=$root/${d#/}\n"
            "  if [ -L \"$d\" ]; then [ -L \"$t\" ] || cp -P \"$d\" \"$t\";\n"
            "  elif [ -d \"$d\" ]; then mkdir -p \"$t\"; mount --rbind \"$d\" \"$t\"; fi\n"
            "done\n"
            "exec chroot \"$root\" /bin/sh -c 'cd \"$0\" && exec \"$@\"' \"$cwd\" \"$@\"\n";
        QStringList words{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
            QStringLiteral("private")};
        if (geteuid() != 0)
            words << QStringLiteral("--map-root-user");
        return words << QStringLiteral("/bin/sh") << QStringLiteral("-c") << QString::fromLatin1(script)
                     << QStringLiteral("sh") << root_ << workingFolder;
    }

    // Whether this machine lets the test make one (root, or user namespaces).
    bool possible() const
    {
        QProcess probe;
        QStringList words = wrapper(QStringLiteral("/"));
        probe.start(words.takeFirst(), words << QStringLiteral("/bin/true"));
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // What is in the private root that the real root does not have.
    QStringList added() const
    {
        QStringList extra;
        const QDir real(QStringLiteral("/"));
        const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(root_).entryList(filters))
            if (!real.exists(name))
                extra << name;
        return extra;
    }

private:
    QTemporaryDir folder_;
    QString root_;
};

// With neither HOME nor XDG_CONFIG_HOME QSettings would keep the settings
// in "/.config": the program runs as ever, on the defaults, and writes no
// settings anywhere.
TEST_F(RealWindow, WithoutAHomeFolderItWritesNoSettings)
{
    ProgramRun run(1);
    ASSERT_TRUE(run.ready());
    run.writeFixture();
    const PrivateRoot root;
    ASSERT_TRUE(root.ready());
    if (!root.possible())
        GTEST_SKIP() << "no private mount namespace here (unshare refused): the program would write to /.config";

    run.start(
        [](QProcessEnvironment& e) {
            e.remove(QStringLiteral("HOME"));
            e.remove(QStringLiteral("XDG_CONFIG_HOME"));
        },
        root.wrapper(run.folder.path()));
    const unsigned long frame = run.waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << run.log();
    // The place of a first run.
    expectFirstRunPlace(run, run.x.geometry(frame));
    const QImage shot = run.screenshot(QStringLiteral("no-home"), run.x.geometry(frame),
        [&](const QImage& i) { return run.topBarTop(i) >= 0; });
    ASSERT_FALSE(shot.isNull()) << "the frame was never painted\n" << run.log();
    // The user moves it, which a run with settings would keep.
    ASSERT_TRUE(run.x.move(frame, QPoint(100, 60))) << XdotoolFailed;
    ASSERT_TRUE(waitUntil([&] { return run.x.geometry(frame).topLeft() == QPoint(100, 60); }, WindowTimeoutMs));
    run.x.requestClose(frame);
    ASSERT_TRUE(run.exited());

    const QStringList added = root.added();
    EXPECT_TRUE(added.isEmpty()) << "written at the root: " << added.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QDir(run.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{DataFileName});
    EXPECT_FALSE(QFileInfo::exists(run.configHome()));
    EXPECT_EQ(fileBytes(run.dataFile()), fileBytes(QStringLiteral(FIXTURE_DIR "/three_verbs.dat")));
}

// The card's place of field i within its interior, in twips: the five
// heads, then the eight tenses of six.
QRect fieldTwips(int i)
{
    static const int headLeft[5] = {1200, 4200, 7200, 4200, 7200};
    static const int headTop[5] = {960, 960, 960, 1560, 1560};
    static const int blockLeft[8] = {120, 1800, 3480, 5160, 6840, 120, 1800, 3480};
    if (i < 5)
        return QRect(headLeft[i], headTop[i], 1455, 405);
    const int block = (i - 5) / 6;
    return QRect(blockLeft[block], (block < 5 ? 2400 : 5040) + 360 * ((i - 5) % 6), 1455, 405);
}

// The field that a check marks: the light red behind its text.
const QRgb MarkRed = qRgb(0xFF, 0xC8, 0xC8);

// The two conjugation commands with the keys the README gives: a new card,
// an infinitive typed, Shift+F7 fills it; one form typed wrong, F7 marks
// it, and its tooltip gives the rule's form. The picture is the README's.
TEST_F(RealWindow, FillsANewCardFromItsInfinitiveAndTheCheckMarksAWrongForm)
{
    ProgramRun run(1);
    ASSERT_TRUE(run.ready());
    run.writeFixture();
    run.start();
    const unsigned long frame = run.waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << run.log();
    // The frame large enough for the whole card, as a user makes it.
    const QSize larger(run.px(10800), run.px(10200));
    ASSERT_TRUE(run.x.resize(frame, larger)) << XdotoolFailed;
    ASSERT_TRUE(waitUntil([&] { return run.x.geometry(frame).size() == larger; }, WindowTimeoutMs));
    const QRect whole = run.x.geometry(frame);
    const QImage list = run.x.settledGrab(whole, [&](const QImage& i) { return run.topBarTop(i) >= 0; }, PaintTimeoutMs);
    ASSERT_FALSE(list.isNull()) << "the frame was never painted\n" << run.log();
    const int barTop = run.topBarTop(list);

    // "活用形登録": a new record 4, the card shown empty.
    ASSERT_TRUE(run.clickTopBarButton(frame, barTop, 2760, 1455)) << XdotoolFailed;
    const QImage card = run.x.settledGrab(whole,
        [&](const QImage& i) { return pixelsOf(i, LightYellow) > CardCaptionPixels; }, PaintTimeoutMs);
    ASSERT_FALSE(card.isNull()) << "the card did not come up\n" << run.log();
    // The card's interior: the captions' light yellow starts at (120, 960).
    const QPoint interior = boundsOf(card, LightYellow).topLeft() - QPoint(run.px(120), run.px(960));
    const auto field = [&](int i) {
        const QRect t = fieldTwips(i);
        return QRect(interior + QPoint(run.px(t.left()), run.px(t.top())), QSize(run.px(t.width()), run.px(t.height())));
    };
    // Answers the box the command shows with Return; false when none came.
    const auto answerBox = [&] {
        const unsigned long box = run.waitForWindow(true);
        if (box == 0 || !run.x.pressKey(box, "Return"))
            return false;
        return waitUntil(
            [&] {
                const std::vector<unsigned long> windows = run.x.windowsOf(run.program.processId());
                return std::find(windows.begin(), windows.end(), box) == windows.end();
            },
            WindowTimeoutMs);
    };

    ASSERT_TRUE(run.x.click(frame, field(0).center().x(), field(0).center().y())) << XdotoolFailed;
    ASSERT_TRUE(run.x.typeText(frame, QStringLiteral("pensar"))) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "shift+F7")) << XdotoolFailed;
    ASSERT_TRUE(answerBox()) << "Shift+F7 showed no box\n" << run.log();

    // 直説法現在 1 typed over with a wrong form, then F7.
    ASSERT_TRUE(run.x.click(frame, field(5).center().x(), field(5).center().y())) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "End")) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "shift+Home")) << XdotoolFailed;
    ASSERT_TRUE(run.x.typeText(frame, QStringLiteral("penso"))) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "F7")) << XdotoolFailed;
    ASSERT_TRUE(answerBox()) << "F7 showed no box\n" << run.log();

    // The pointer comes to rest on the marked field (it clicked there, so it
    // moves off first): its tooltip comes up below it, over the fields under.
    run.x.focus(frame);
    ASSERT_TRUE(run.x.hover(frame, field(6).center().x(), field(6).center().y())) << XdotoolFailed;
    const QImage marked = run.x.settledGrab(whole, [](const QImage& i) { return pixelsOf(i, MarkRed) > 0; },
        PaintTimeoutMs);
    ASSERT_FALSE(marked.isNull()) << "no field was marked\n" << run.log();
    ASSERT_TRUE(run.x.hover(frame, field(5).center().x(), field(5).center().y())) << XdotoolFailed;
    const QRect below(field(5).left(), field(5).bottom() + 1, run.px(3000), run.px(900));
    const QImage checked = run.screenshot(QStringLiteral("check"), whole,
        [&](const QImage& i) { return i.copy(below) != marked.copy(below); });
    ASSERT_FALSE(checked.isNull()) << "the marked field showed no tooltip\n" << run.log();
    // Only 直説法現在 1 is marked, over most of its face.
    const QRect red = boundsOf(checked, MarkRed);
    EXPECT_TRUE(field(5).adjusted(-1, -1, 1, 1).contains(red)) << "marked outside the field";
    EXPECT_GT(pixelsOf(checked, MarkRed), field(5).width() * field(5).height() / 2);

    // "終了" stores the card: the filled forms and the wrong one alike.
    ASSERT_TRUE(run.clickTopBarButton(frame, barTop, 4200, 1335)) << XdotoolFailed;
    ASSERT_TRUE(run.exited());
    const QByteArray data = fileBytes(run.dataFile());
    const QByteArray fixture = fileBytes(QStringLiteral(FIXTURE_DIR "/three_verbs.dat"));
    ASSERT_EQ(data.size(), 4 * 1060);
    EXPECT_EQ(data.left(3 * 1060), fixture);
    const auto slot = [&](int i) { return data.mid(3 * 1060 + i * 20, 20).trimmed().toStdString(); };
    EXPECT_EQ(slot(0), "pensar");
    EXPECT_EQ(slot(1), "pensado");
    EXPECT_EQ(slot(5), "penso");
    EXPECT_EQ(slot(6), "piensas");
    EXPECT_EQ(slot(52), "piensen");
    EXPECT_EQ(slot(3), "");
    EXPECT_EQ(slot(47), "");
}

// Accents on the real keyboard and from the palette: F2 after a letter in
// a field, then 表示 → 文字パレット through its access keys, and a click on
// its ¡ that puts it at the caret of the field last used. The picture of
// the palette beside the card is the README's.
TEST_F(RealWindow, TypesAccentsWithF2AndThePalette)
{
    ProgramRun run(1);
    ASSERT_TRUE(run.ready());
    run.writeFixture();
    run.start();
    const unsigned long frame = run.waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << run.log();
    const QImage list = run.x.settledGrab(run.x.geometry(frame), [&](const QImage& i) { return run.topBarTop(i) >= 0; },
        PaintTimeoutMs);
    ASSERT_FALSE(list.isNull()) << "the frame was never painted\n" << run.log();
    const int barTop = run.topBarTop(list);

    // "活用形表示": record 1 on the card.
    ASSERT_TRUE(run.clickTopBarButton(frame, barTop, 1320, 1455)) << XdotoolFailed;
    const QRect whole = run.x.geometry(frame);
    const QImage card = run.x.settledGrab(whole,
        [&](const QImage& i) { return pixelsOf(i, LightYellow) > CardCaptionPixels; }, PaintTimeoutMs);
    ASSERT_FALSE(card.isNull()) << "the card did not come up\n" << run.log();
    const QPoint interior = boundsOf(card, LightYellow).topLeft() - QPoint(run.px(120), run.px(960));
    const auto centre = [&](int i) {
        const QRect t = fieldTwips(i);
        return interior + QPoint(run.px(t.center().x()), run.px(t.center().y()));
    };
    const auto retype = [&](int i, const QString& text) {
        const QPoint c = centre(i);
        return run.x.click(frame, c.x(), c.y()) && run.x.pressKey(frame, "End")
            && run.x.pressKey(frame, "shift+Home") && run.x.typeText(frame, text);
    };

    // 直説法現在 1: "nin", F2, "o".
    ASSERT_TRUE(retype(5, QStringLiteral("nin"))) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "F2")) << XdotoolFailed;
    ASSERT_TRUE(run.x.typeText(frame, QStringLiteral("o"))) << XdotoolFailed;

    // 直説法現在 2: "Hola!", the caret to its start; the palette opened by
    // its access keys, beside the card.
    ASSERT_TRUE(retype(6, QStringLiteral("Hola!"))) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "Home")) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "alt+v")) << XdotoolFailed;
    ASSERT_TRUE(run.x.pressKey(frame, "p")) << XdotoolFailed;
    const unsigned long palette = run.waitForWindow(true);
    ASSERT_NE(palette, 0u) << "no palette appeared\n" << run.log();
    const QPoint beside(whole.left() + run.px(3900), whole.top() + run.px(3600));
    ASSERT_TRUE(run.x.move(palette, beside)) << XdotoolFailed;
    ASSERT_TRUE(waitUntil([&] { return run.x.geometry(palette).topLeft() == beside; }, WindowTimeoutMs));
    const QRect keys = run.x.geometry(palette);

    // ¡ is the last of the second row of eight.
    const int cellWidth = (keys.width() - 8) / 8;
    const int cellHeight = (keys.height() - 8) / 2;
    ASSERT_TRUE(run.x.click(palette, 4 + cellWidth * 7 + cellWidth / 2, 4 + cellHeight + cellHeight / 2))
        << XdotoolFailed;
    const QImage shot = run.screenshot(QStringLiteral("palette"), whole | keys, [&](const QImage& i) {
        return pixelsOf(i.copy(keys.translated(-whole.topLeft())), LightGreen) == 0;
    });
    ASSERT_FALSE(shot.isNull()) << "the palette was never painted\n" << run.log();

    // "終了" stores the card.
    ASSERT_TRUE(run.clickTopBarButton(frame, barTop, 4200, 1335)) << XdotoolFailed;
    ASSERT_TRUE(run.exited());
    const QByteArray data = fileBytes(run.dataFile());
    ASSERT_EQ(data.size(), 3 * 1060);
    // ñ and ¡ in the file's accented rows (0x85 0x87, 0x85 0x42).
    EXPECT_EQ(data.mid(5 * 20, 20), QByteArray("ni\x85\x87o", 5) + QByteArray(15, ' '));
    EXPECT_EQ(data.mid(6 * 20, 20), QByteArray("\x85\x42Hola!", 7) + QByteArray(13, ' '));
}

// Without a display, or without the platform plugin asked for, the program
// says so in one line, in Japanese and in English, and ends with status 1,
// instead of Qt's text and an abort.
struct NoDisplayCase {
    const char* name;
    std::function<void(QProcessEnvironment&)> environment;
    const char* said; // a part of the line
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { support::printName(c, os); }

// A display number that no server here has.
QString unusedDisplay()
{
    for (int n = 64999; n > 60000; --n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    return QStringLiteral(":64999");
}

class StartWithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(StartWithoutADisplay, SaysSoInOneLineAndEndsWithStatusOne)
{
    const NoDisplayCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    c.environment(environment);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(TAVORIN_EXE), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForFinished(ExitTimeoutMs)) << "the program went on without a display";

    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed or aborted:\n" << err.toStdString();
    EXPECT_EQ(program.exitCode(), 1);
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("起動できません"))) << err.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("cannot start"))) << err.toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.said))) << err.toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    // Nothing was opened, nor made.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Each, StartWithoutADisplay,
    ::testing::Values(NoDisplayCase{"NoDisplayAtAll", [](QProcessEnvironment&) {}, "DISPLAY"},
        NoDisplayCase{"DisplayOfNoServer",
            [](QProcessEnvironment& e) { e.insert(QStringLiteral("DISPLAY"), unusedDisplay()); },
            "ディスプレイに接続できない"},
        NoDisplayCase{"XcbAskedWithoutADisplay",
            [](QProcessEnvironment& e) { e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); },
            "WAYLAND_DISPLAY"},
        NoDisplayCase{"WaylandAskedWithoutItsDisplay",
            [](QProcessEnvironment& e) { e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")); },
            "WAYLAND_DISPLAY"},
        // A platform plugin that is not there is named, display or none.
        NoDisplayCase{"MissingPlugin",
            [](QProcessEnvironment& e) { e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nosuch")); },
            "プラグイン「nosuch」がない"},
        NoDisplayCase{"MissingPluginWithADisplay",
            [](QProcessEnvironment& e) {
                e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nosuch"));
                e.insert(QStringLiteral("DISPLAY"), unusedDisplay());
            },
            "plugin \"nosuch\" is missing"}), support::caseName);

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
