// The drill and the history in the built program on a real X server,
// driven from the keyboard as a learner would, with screenshots of a
// question and of the chart under the build folder (copied to docs/).

#include "XSession.h"

#include <cstring>
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "study/Outcome.h"
#include "study/StudyDatabase.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"

using xvfb::waitUntil;
using xvfb::XSession;

namespace {

constexpr int WindowTimeoutMs = 30000;
constexpr int PaintTimeoutMs = 20000;
constexpr int ExitTimeoutMs = 15000;

// The drill's background, &H0080FF80&, as the screen shows it.
const QRgb LightGreen = qRgb(0x80, 0xFF, 0x80);

int pixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// Each drawn bar of the chart, in either of its two colours.
int barPixels(const QImage& image)
{
    return pixelsOf(image, qRgb(0xE0, 0x70, 0x40)) + pixelsOf(image, qRgb(0x40, 0x80, 0xC0));
}

class DrillWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
        ASSERT_TRUE(folder.isValid() && scratch.isValid());
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    std::string dataFile() const { return folder.filePath(QStringLiteral("esp_verb.dat")).toStdString(); }

    // hablar and comer with their present tense.
    static constexpr const char16_t* verbs[2][7] = {
        {u"hablar", u"hablo", u"hablas", u"habla", u"hablamos", u"habláis", u"hablan"},
        {u"comer", u"como", u"comes", u"come", u"comemos", u"coméis", u"comen"},
    };
    void writeTable()
    {
        verbdata::VerbFile file;
        file.open(dataFile(), 1060);
        for (int n = 0; n < 2; ++n) {
            verbdata::VerbRecord r;
            for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
                r.setField(i, u"");
            r.setInfinitive(verbs[n][0]);
            for (int p = 0; p < 6; ++p)
                r.setForms(p, verbs[n][p + 1]);
            file.write(n + 1, r);
        }
    }

    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                 "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"})
            environment.remove(QString::fromLatin1(scaling));
        environment.insert(QStringLiteral("DISPLAY"), x.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.setStandardOutputFile(scratch.filePath(QStringLiteral("tavorin.log")));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TAVORIN_EXE), {});
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // Small letters, key by key, as xdotool names their keys.
    bool typeKeys(unsigned long window, const char* letters)
    {
        for (const char* c = letters; *c; ++c)
            if (!x.pressKey(window, std::string(1, *c).c_str()))
                return false;
        return true;
    }

    std::string log() const
    {
        QFile file(scratch.filePath(QStringLiteral("tavorin.log")));
        return "program output:\n" + (file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string());
    }

    unsigned long waitForFrame()
    {
        unsigned long found = 0;
        waitUntil(
            [&] {
                for (unsigned long window : x.windowsOf(program.processId()))
                    if (!x.transientFor(window).has_value())
                        found = window;
                return found != 0 || program.state() == QProcess::NotRunning;
            },
            WindowTimeoutMs);
        return found;
    }

    QImage screenshot(const QString& name, const QRect& rect, const std::function<bool(const QImage&)>& accept)
    {
        QImage last;
        const QImage shot = x.settledGrab(rect, accept, PaintTimeoutMs, &last);
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        QFile::remove(dir + QStringLiteral("/%1.png").arg(name));
        QFile::remove(dir + QStringLiteral("/%1-timeout.png").arg(name));
        if (!shot.isNull())
            shot.save(dir + QStringLiteral("/%1.png").arg(name));
        else if (!last.isNull())
            last.save(dir + QStringLiteral("/%1-timeout.png").arg(name));
        return shot;
    }

    XSession x;
    QTemporaryDir folder;
    QTemporaryDir scratch;
    QProcess program;
};

TEST_F(DrillWindow, AQuestionAnsweredFromTheKeyboardAndTheHistoryChart)
{
    writeTable();
    const std::string study = study::StudyDatabase::pathBeside(dataFile());
    start();
    const unsigned long frame = waitForFrame();
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << log();
    // Up and running without the study database.
    ASSERT_TRUE(waitUntil([&] { return !x.grab(x.geometry(frame)).isNull(); }, WindowTimeoutMs));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(study)));

    // 表示 → 活用練習, Enter starts with every tense, the first form asked.
    ASSERT_TRUE(x.pressKey(frame, "alt+v"));
    ASSERT_TRUE(x.pressKey(frame, "d"));
    const QRect whole = x.geometry(frame);
    ASSERT_FALSE(screenshot(QStringLiteral("drill-choice"), whole,
                            [](const QImage& i) { return pixelsOf(i, LightGreen) > 20000; }).isNull())
        << "the drill did not come up\n" << log();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(study)));
    ASSERT_TRUE(x.pressKey(frame, "Return"));
    // Typed in ASCII, which xdotool types reliably, each recorded as given
    // and judged against the form of the item asked (the questions are
    // shuffled, so which that is the history tells).
    const char* const answers[] = {"hablo", "hablaz", "habla", "hablamos", "hablais"};
    int given = 0;
    for (const char* answer : answers) {
        if (given > 0) {
            ASSERT_TRUE(x.pressKey(frame, "Return"));
        }
        ASSERT_TRUE(typeKeys(frame, answer));
        ASSERT_TRUE(x.pressKey(frame, "Return"));
        ++given;
        ASSERT_TRUE(waitUntil(
            [&] { return study::StudyDatabase(study, study::StudyDatabase::Access::ReadOnly).answerCount() == given; },
            WindowTimeoutMs))
            << log();
    }
    const QImage question = screenshot(QStringLiteral("drill"), whole,
                                       [](const QImage& i) { return pixelsOf(i, LightGreen) > 20000; });
    ASSERT_FALSE(question.isNull()) << log();

    // Esc: the summary; then 表示 → 学習の記録.
    ASSERT_TRUE(x.pressKey(frame, "Escape"));
    ASSERT_TRUE(x.pressKey(frame, "alt+v"));
    ASSERT_TRUE(x.pressKey(frame, "h"));
    const QImage chart = screenshot(QStringLiteral("history"), whole,
                                    [](const QImage& i) { return barPixels(i) > 200; });
    ASSERT_FALSE(chart.isNull()) << "no bars in the history chart\n" << log();

    x.requestClose(frame);
    ASSERT_TRUE(program.waitForFinished(ExitTimeoutMs)) << log();
    EXPECT_EQ(program.exitCode(), 0) << log();
    study::StudyDatabase db(study, study::StudyDatabase::Access::ReadOnly);
    const auto history = db.history(0, INT64_MAX);
    ASSERT_EQ(history.size(), std::size(answers));
    std::set<std::int64_t> items;
    for (std::size_t k = 0; k < history.size(); ++k) {
        const study::Item& item = history[k].item;
        ASSERT_TRUE(item.record == 1 || item.record == 2) << k;
        EXPECT_EQ(item.tense, 0) << k;
        items.insert(item.code());
        const std::u16string typed(answers[k], answers[k] + std::strlen(answers[k]));
        EXPECT_EQ(history[k].typed, typed) << k;
        EXPECT_EQ(history[k].outcome,
                  study::judgeAnswer(typed, verbs[item.record - 1][item.person + 1])) << k;
    }
    EXPECT_EQ(items.size(), std::size(answers));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The server's process and the grabs need an application object.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
