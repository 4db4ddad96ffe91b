// The built program in a real X server: start-up, the card, the two ways out,
// with screenshots under the build folder for a person to look at.

#include "XSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using xvfb::waitUntil;
using xvfb::XSession;

namespace {

const std::string Title = QStringLiteral("Tavorin　Ver.1.0.0").toStdString();
const QString DataFileName = QStringLiteral("esp_verb.dat");

const char* const XdotoolFailed = "xdotool failed (script/setup installs it)";

constexpr int WindowTimeoutMs = 30000;
constexpr int PaintTimeoutMs = 20000;
constexpr int ExitTimeoutMs = 15000;

// Colours the forms give, as the 24-bit screen shows them.
const QRgb Yellow = qRgb(0xFF, 0xFF, 0x00);      // the top bar, &H0000FFFF&
const QRgb LightYellow = qRgb(0xFF, 0xFF, 0x80); // the card's captions, &H0080FFFF&
// The captions of the card's part that fits the frame cover far more than this.
constexpr int CardCaptionPixels = 2000;

// Twips to pixels at the 96 dpi of Xvfb's default screen.
constexpr int px(int twips) { return twips / 15; }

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

// The first row of the top bar: the first yellow pixel from the top in the
// gap between "終了" and the flag; -1 before the frame is painted.
int topBarTop(const QImage& frame)
{
    const int x = px(6000);
    for (int y = 0; y < frame.height(); ++y)
        if ((frame.pixel(x, y) & 0xFFFFFF) == (Yellow & 0xFFFFFF))
            return y;
    return -1;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    QString dataFile() const { return folder.filePath(DataFileName); }

    std::string log() const
    {
        return "program output:\n" + fileBytes(scratch.filePath(QStringLiteral("tavorin.log"))).toStdString();
    }

    void startProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // One device-independent pixel to one screen pixel, whatever the
        // caller's desktop asks for, so the forms' twips land where we click.
        for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                 "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"})
            environment.remove(QString::fromLatin1(scaling));
        environment.insert(QStringLiteral("DISPLAY"), x.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        // Outside the working folder, which holds the data file alone.
        program.setStandardOutputFile(scratch.filePath(QStringLiteral("tavorin.log")));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TAVORIN_EXE), {});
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
    QImage screenshot(const QString& name, const QRect& rect, const std::function<bool(const QImage&)>& accept)
    {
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

    XSession x;
    QTemporaryDir folder;
    QTemporaryDir scratch; // the program's runtime folder and its output
    QProcess program;
};

TEST_F(RealWindow, StartsOnRecordsShowsTheCardAndExitLeavesTheFileAsItWas)
{
    const QByteArray fixture = fileBytes(QStringLiteral(FIXTURE_DIR "/three_verbs.dat"));
    ASSERT_EQ(fixture.size(), 3 * 1060);
    {
        QFile file(dataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(fixture), fixture.size());
    }

    startProgram();
    const unsigned long frame = waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << log();
    EXPECT_EQ(x.property(frame, "_NET_WM_NAME").toStdString(), Title);
    EXPECT_EQ(x.property(frame, "WM_NAME").toStdString(), Title);
    // Left 795, top 1545, width 8085, height 6840; no window manager adds a border.
    const QRect rect = x.geometry(frame);
    EXPECT_EQ(rect, QRect(px(795), px(1545), px(8085), px(6840)));

    // The list normal and the card minimised: none of the card's captions shows.
    const QImage list = screenshot(QStringLiteral("list"), rect, [](const QImage& i) { return topBarTop(i) >= 0; });
    ASSERT_FALSE(list.isNull()) << "the frame was never painted\n" << log();
    EXPECT_EQ(pixelsOf(list, LightYellow), 0) << "the card is not minimised at start";
    const int barTop = topBarTop(list);

    // "活用形表示" brings up the card on record 1.
    ASSERT_TRUE(clickTopBarButton(frame, barTop, 1320, 1455)) << XdotoolFailed;
    const QImage card = screenshot(QStringLiteral("card"), rect,
        [](const QImage& i) { return pixelsOf(i, LightYellow) > CardCaptionPixels; });
    ASSERT_FALSE(card.isNull()) << "the card did not come up\n" << log();

    // "終了" stores the unedited card, which writes back the very bytes read.
    ASSERT_TRUE(clickTopBarButton(frame, barTop, 4200, 1335)) << XdotoolFailed;
    ASSERT_TRUE(exited());
    EXPECT_EQ(fileBytes(dataFile()), fixture);
}

TEST_F(RealWindow, EmptyFolderGreetsWithTheMessageAndACloseRequestLeavesTheFileEmpty)
{
    startProgram();
    const unsigned long box = waitForWindow(true);
    ASSERT_NE(box, 0u) << "no message box appeared\n" << log();
    EXPECT_EQ(x.property(box, "_NET_WM_NAME").toStdString(), "Tavorin");
    const unsigned long frame = waitForWindow(false);
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << log();
    // Opening created the file; nothing is written before the first store.
    ASSERT_TRUE(QFileInfo::exists(dataFile()));
    EXPECT_EQ(QFileInfo(dataFile()).size(), 0);

    const QRect boxRect = x.geometry(box);
    const QRect both = x.geometry(frame).united(boxRect);
    const QPoint boxCorner = boxRect.topLeft() - both.topLeft() + QPoint(2, 2);
    const QImage message = screenshot(QStringLiteral("empty-message"), both,
        [&](const QImage& i) { return (i.pixel(boxCorner) & 0xFFFFFF) != 0; });
    EXPECT_FALSE(message.isNull()) << "the message box was never painted";

    // Return answers OK; then the card is shown normal on the new record 1.
    ASSERT_TRUE(x.pressKey(box, "Return")) << XdotoolFailed;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (unsigned long window : x.windowsOf(program.processId()))
                if (window == box)
                    return false;
            return true;
        },
        WindowTimeoutMs))
        << "the message box stayed\n" << log();
    const QImage card = screenshot(QStringLiteral("empty-card"), x.geometry(frame),
        [](const QImage& i) { return pixelsOf(i, LightYellow) > CardCaptionPixels; });
    ASSERT_FALSE(card.isNull()) << "the card is not shown normal\n" << log();

    // The window manager's close request ends the program without storing.
    x.requestClose(frame);
    ASSERT_TRUE(exited());
    EXPECT_EQ(QFileInfo(dataFile()).size(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
