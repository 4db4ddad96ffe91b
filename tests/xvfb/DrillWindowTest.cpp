// The drill and the history in the built program on a real X server,
// driven from the keyboard as a learner would, with screenshots of the
// choice, a question, the summary and the chart under the build folder
// (copied to docs/).

#include "XSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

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

    // One verb whose present tense is one form for every person: the drill
    // asks its persons in an order of its own, and the right answer is the
    // same whichever comes.
    void writeTable()
    {
        verbdata::VerbFile file;
        file.open(dataFile(), 1060);
        verbdata::VerbRecord r;
        for (int i = 0; i < verbdata::VerbRecord::FieldCount; ++i)
            r.setField(i, u"");
        r.setInfinitive(u"hablar");
        for (int p = 0; p < 6; ++p)
            r.setForms(p, u"habla");
        file.write(1, r);
    }

    // hablar and comer with their present tense, for the pictures.
    void writeTwoVerbs()
    {
        verbdata::VerbFile file;
        file.open(dataFile(), 1060);
        const char16_t* verbs[2][7] = {
            {u"hablar", u"hablo", u"hablas", u"habla", u"hablamos", u"habláis", u"hablan"},
            {u"comer", u"como", u"comes", u"come", u"comemos", u"coméis", u"comen"},
        };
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

    static constexpr const char* Machine = "0123456789abcdef0123456789abcdef";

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
        // The machine id the program keeps, given beforehand, so that the
        // test knows which database is this machine's.
        QDir().mkpath(scratch.filePath(QStringLiteral("config/Tavorin")));
        QFile settings(scratch.filePath(QStringLiteral("config/Tavorin/Tavorin.conf")));
        if (!settings.exists() && settings.open(QIODevice::WriteOnly))
            settings.write("[study]\nmachineId=" + QByteArray(Machine) + "\n");
        settings.close();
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

TEST_F(DrillWindow, ADrillChosenAnsweredAndItsMistakeAskedAgainThenTheChart)
{
    writeTable();
    const std::string study = study::StudyDatabase::pathBeside(dataFile(), Machine);
    start();
    const unsigned long frame = waitForFrame();
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << log();
    // Up and running without the study database.
    ASSERT_TRUE(waitUntil([&] { return !x.grab(x.geometry(frame)).isNull(); }, WindowTimeoutMs));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(study)));
    const auto answers = [&] {
        return study::StudyDatabase(study, study::StudyDatabase::Access::ReadOnly).answerCount();
    };

    // 表示 → 活用練習; Alt+Q reaches the question count, 10 問 chosen with
    // the arrow, and Enter there starts.
    ASSERT_TRUE(x.pressKey(frame, "alt+v"));
    ASSERT_TRUE(x.pressKey(frame, "d"));
    const QRect whole = x.geometry(frame);
    ASSERT_FALSE(screenshot(QStringLiteral("drill-choice"), whole,
                            [](const QImage& i) { return pixelsOf(i, LightGreen) > 20000; }).isNull())
        << "the drill did not come up\n" << log();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(study)));
    ASSERT_TRUE(x.pressKey(frame, "alt+q"));
    ASSERT_TRUE(x.pressKey(frame, "Up"));
    ASSERT_TRUE(x.pressKey(frame, "Return"));

    // An Enter with nothing typed is not an answer; then right, wrong
    // (the screenshot: the table's form shown), and right to the end.
    ASSERT_TRUE(x.pressKey(frame, "Return"));
    int given = 0;
    for (const char* answer : {"habla", "hablaz", "habla", "habla", "habla", "habla"}) {
        if (given > 0) {
            ASSERT_TRUE(x.pressKey(frame, "Return"));
        }
        ASSERT_TRUE(typeKeys(frame, answer));
        ASSERT_TRUE(x.pressKey(frame, "Return"));
        ++given;
        ASSERT_TRUE(waitUntil([&] { return answers() == given; }, WindowTimeoutMs)) << log();
        if (given == 2) {
            ASSERT_FALSE(screenshot(QStringLiteral("drill"), whole,
                                    [](const QImage& i) { return pixelsOf(i, LightGreen) > 20000; }).isNull())
                << log();
        }
    }
    // Enter once more: the summary, with the mistake listed.
    ASSERT_TRUE(x.pressKey(frame, "Return"));
    ASSERT_FALSE(screenshot(QStringLiteral("drill-summary"), whole,
                            [](const QImage& i) { return pixelsOf(i, LightGreen) > 20000; }).isNull())
        << log();

    // 間違えたものをもう一度, the button before 選び直す, which has the focus,
    // pressed with Space (its access key clicks a moment later, after keys
    // typed at once): the one mistake asked again, answered right.
    ASSERT_TRUE(x.pressKey(frame, "shift+Tab"));
    ASSERT_TRUE(x.pressKey(frame, "space"));
    ASSERT_TRUE(typeKeys(frame, "habla"));
    ASSERT_TRUE(x.pressKey(frame, "Return"));
    ASSERT_TRUE(waitUntil([&] { return answers() == 7; }, WindowTimeoutMs)) << log();
    ASSERT_TRUE(x.pressKey(frame, "Return"));

    // Then 表示 → 学習の記録.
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
    const study::Outcome R = study::Outcome::Right;
    const study::Outcome outcomes[] = {R, study::Outcome::Wrong, R, R, R, R, R};
    ASSERT_EQ(history.size(), std::size(outcomes));
    std::set<int> persons;
    for (std::size_t k = 0; k < history.size(); ++k) {
        EXPECT_EQ(history[k].outcome, outcomes[k]) << k;
        EXPECT_EQ(history[k].item.record, 1);
        EXPECT_EQ(history[k].item.tense, 0);
        if (k < 6)
            persons.insert(history[k].item.person);
    }
    // Each person once, and the mistake's item again.
    EXPECT_EQ(persons.size(), 6u);
    EXPECT_EQ(history[6].item, history[1].item);
}

// The pictures for the manual, of two real verbs: the choice, a question
// answered wrong with the table's form shown, and the summary's mistakes.
// "hablo" is typed for every question: right only where it is asked.
TEST_F(DrillWindow, ThePicturesOfAChoiceAQuestionAndASummary)
{
    writeTwoVerbs();
    const std::string study = study::StudyDatabase::pathBeside(dataFile(), Machine);
    start();
    const unsigned long frame = waitForFrame();
    ASSERT_NE(frame, 0u) << "no main window appeared\n" << log();
    ASSERT_TRUE(waitUntil([&] { return !x.grab(x.geometry(frame)).isNull(); }, WindowTimeoutMs));
    const auto answers = [&] {
        return QFileInfo::exists(QString::fromStdString(study))
            ? study::StudyDatabase(study, study::StudyDatabase::Access::ReadOnly).answerCount()
            : 0;
    };
    const auto green = [](const QImage& i) { return pixelsOf(i, LightGreen) > 20000; };
    ASSERT_TRUE(x.pressKey(frame, "alt+v"));
    ASSERT_TRUE(x.pressKey(frame, "d"));
    const QRect whole = x.geometry(frame);
    ASSERT_FALSE(screenshot(QStringLiteral("drill-choice-verbs"), whole, green).isNull()) << log();
    ASSERT_TRUE(x.pressKey(frame, "Return"));
    std::int64_t given = 0;
    bool shot = false;
    while (given < 4) {
        if (given > 0) {
            ASSERT_TRUE(x.pressKey(frame, "Return"));
        }
        ASSERT_TRUE(typeKeys(frame, "hablo"));
        ASSERT_TRUE(x.pressKey(frame, "Return"));
        ++given;
        ASSERT_TRUE(waitUntil([&] { return answers() == given; }, WindowTimeoutMs)) << log();
        const auto history = study::StudyDatabase(study, study::StudyDatabase::Access::ReadOnly).history(0, INT64_MAX);
        // The picture of the first answer judged wrong.
        if (!shot && history.back().outcome == study::Outcome::Wrong) {
            shot = true;
            ASSERT_FALSE(screenshot(QStringLiteral("drill-verbs"), whole, green).isNull()) << log();
        }
    }
    ASSERT_TRUE(x.pressKey(frame, "Escape"));
    ASSERT_FALSE(screenshot(QStringLiteral("drill-summary-verbs"), whole, green).isNull()) << log();
    x.requestClose(frame);
    ASSERT_TRUE(program.waitForFinished(ExitTimeoutMs)) << log();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The server's process and the grabs need an application object.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
