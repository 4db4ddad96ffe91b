// The Spanish voice through the machine's own speech-dispatcher and
// espeak-ng, each test's daemon its own (tests/ui/SpeechDaemon): what the
// card, the list and the drill send it, with which language and voice; the
// dictation drill; and the items greyed, with the reason, without speech.
#include "support/UiFixture.h"
#include "vocabulary/RecordLayout.h"

#include <filesystem>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include "SpeechDaemon.h"
#include "study/StudyDatabase.h"
#include "support/TempDir.h"
#include "toolkit/Grid.h"
#include "toolkit/TextField.h"
#include "ui/common/Settings.h"
#include "ui/frame/frmCard.h"
#include "ui/speech/Speech.h"
#include "ui/speech/frmSpeech.h"
#include "ui/study/frmDrill.h"

using namespace uitest;
using speechtest::SpeechDaemon;
using ui::Settings;
using ui::Speech;

namespace {

// Bounded waits on the engine: its start lists every voice of every
// language, about a second of the client's time, many more on a loaded
// machine or under the sanitizers.
constexpr int EngineWait = 90000;

std::string utf8(const QString& text) { return text.toStdString(); }

// hablar with its present tense and a Japanese gloss in 追加項目 1.
const std::vector<Fields> Hablar = {
    {{u"hablar", u"hablado", u"hablando", u"話す", u"",
      u"hablo", u"hablas", u"habla", u"hablamos", u"habláis", u"hablan"}},
};
const std::vector<Fields> ThreeInfinitives = {
    {{u"hablar"}}, {{u"comer"}}, {{u"vivir"}},
};

// SPEECHD_ADDRESS as the test main left it (nowhere, no autospawn), put
// back after each test.
class SpeechEnvironment {
public:
    SpeechEnvironment()
        : saved_(qgetenv("SPEECHD_ADDRESS"))
    {
    }
    ~SpeechEnvironment() { qputenv("SPEECHD_ADDRESS", saved_); }
    void use(const SpeechDaemon& daemon) { qputenv("SPEECHD_ADDRESS", QByteArray::fromStdString(daemon.address())); }

private:
    QByteArray saved_;
};

// Records the states a Speech goes through.
struct States {
    explicit States(Speech& speech)
    {
        QObject::connect(&speech, &Speech::stateChanged, &speech, [this](Speech::State s) { seen.push_back(s); });
    }
    std::vector<Speech::State> seen;
};

bool waitAvailable(Speech& speech)
{
    speech.load();
    return QTest::qWaitFor([&] { return speech.availability() == Speech::Availability::Available; }, EngineWait);
}

// ---- the engine alone ----------------------------------------------------

struct VarietyCase {
    const char* name;
    Settings::SpeechVariety variety;
    const char* voice;
    const char* language; // how the language tag begins
};

const VarietyCase VarietyCases[] = {
    {"Spain", Settings::SpeechVariety::Spain, "Spanish (Spain)", "es"},
    {"LatinAmerica", Settings::SpeechVariety::LatinAmerica, "Spanish (Latin America)", "es"},
};

class SpeechVariety : public ::testing::TestWithParam<VarietyCase> {
protected:
    SpeechEnvironment environment;
};

TEST_P(SpeechVariety, ASpanishTextReachesTheEngineInTheChosenVoiceAndEndsReady)
{
    const VarietyCase c = GetParam();
    Settings::setSpeechVariety(c.variety);
    SpeechDaemon daemon;
    ASSERT_TRUE(daemon.start()) << daemon.error();
    environment.use(daemon);
    Speech speech;
    States states(speech);
    EXPECT_EQ(speech.availability(), Speech::Availability::NotLoaded);
    ASSERT_TRUE(waitAvailable(speech)) << utf8(speech.reason());
    ASSERT_TRUE(speech.say(QStringLiteral("hablo, habló")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.spoken("hablo, habló").found; }, EngineWait));
    const SpeechDaemon::Spoken spoken = daemon.spoken("hablo, habló");
    EXPECT_EQ(spoken.voice, c.voice);
    EXPECT_EQ(spoken.language.rfind(c.language, 0), 0u) << spoken.language;
    // Speaking, then ready again once said.
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.seen.size() >= 2 && speech.state() == Speech::State::Ready; },
                                EngineWait));
    EXPECT_EQ(states.seen.front(), Speech::State::Speaking);
    EXPECT_EQ(states.seen.back(), Speech::State::Ready);
    EXPECT_FALSE(speech.unavailable());
}

INSTANTIATE_TEST_SUITE_P(Varieties, SpeechVariety, ::testing::ValuesIn(VarietyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpanishCase {
    const char16_t* text;
    bool spanish;
};

const SpanishCase SpanishCases[] = {
    {u"hablar", true},
    {u"¿habló? ¡sí!", true},
    {u"yo hablo, tú hablas, él habla", true},
    {u"pingüino, niño", true},
    {u"話す", false},
    {u"hablar（話す）", false},
    {u"ｈａｂｌａｒ", false},
    {u"はなす", false},
    {u"123", false},
    {u"   ", false},
    {u"", false},
};

TEST(SpeechText, OnlySpanishIsGivenToTheVoice)
{
    for (const SpanishCase& c : SpanishCases)
        EXPECT_EQ(Speech::isSpanish(QString::fromUtf16(c.text)), c.spanish) << utf8(QString::fromUtf16(c.text));
}

TEST(SpeechText, ATenseIsSaidWithItsPersonsAsSpanishSaysThem)
{
    using vocabulary::tense::Imperative;
    using vocabulary::tense::Present;
    EXPECT_EQ(Speech::tenseText(Present, {u"hablo"_qs, u"hablas"_qs, u"habla"_qs, u"hablamos"_qs, u"habláis"_qs,
                                          u"hablan"_qs}),
              u"yo hablo, tú hablas, él habla, nosotros hablamos, vosotros habláis, ellos hablan"_qs);
    // The imperative's third persons are usted and ustedes, after the form;
    // its yo is never said, whatever the field holds.
    EXPECT_EQ(Speech::tenseText(Imperative, {u"hablo"_qs, u"habla"_qs, u"hable"_qs, u"hablemos"_qs, u"hablad"_qs,
                                             u"hablen"_qs}),
              u"habla tú, hable usted, hablemos nosotros, hablad vosotros, hablen ustedes"_qs);
    // A blank or Japanese form is left out, the rest still said.
    EXPECT_EQ(Speech::tenseText(Present, {u"  "_qs, u"話す"_qs, u"habla "_qs}), u"él habla"_qs);
}

TEST(SpeechText, AJapaneseTextNeverReachesTheEngine)
{
    SpeechEnvironment environment;
    SpeechDaemon daemon;
    ASSERT_TRUE(daemon.start()) << daemon.error();
    environment.use(daemon);
    Speech speech;
    ASSERT_TRUE(waitAvailable(speech)) << utf8(speech.reason());
    EXPECT_FALSE(speech.say(QStringLiteral("話す")));
    EXPECT_FALSE(speech.say(QStringLiteral("hablar（話す）")));
    ASSERT_TRUE(speech.say(QStringLiteral("hablar")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.spoken("hablar").found; }, EngineWait));
    EXPECT_EQ(daemon.textsSpoken(), 1);
}

// Without speech: the reason is known soon, nothing is said, and the engine
// is never waited for.
struct AbsentCase {
    const char* name;
    const char* engine;
    bool daemon;         // a daemon of the test's own
    bool spanishVoices;  // with espeak-ng's module
    const char16_t* reason; // what the reason names
};

const AbsentCase AbsentCases[] = {
    {"NoPlugin", "no-such-engine", true, true, u"qt6-speech-speechd-plugin"},
    {"NoDaemon", "speechd", false, true, u"speech-dispatcher に接続できません"},
    {"NoSpanishVoice", "speechd", true, false, u"speech-dispatcher-espeak-ng"},
};

class SpeechAbsent : public ::testing::TestWithParam<AbsentCase> {
protected:
    SpeechEnvironment environment;
};

TEST_P(SpeechAbsent, TheReasonIsGivenAndNothingIsSaid)
{
    const AbsentCase c = GetParam();
    SpeechDaemon daemon(c.spanishVoices);
    if (c.daemon) {
        ASSERT_TRUE(daemon.start()) << daemon.error();
        environment.use(daemon);
    }
    Speech speech(nullptr, QString::fromLatin1(c.engine));
    // Said before the engine is there: kept, and dropped once it is not.
    EXPECT_TRUE(speech.say(QStringLiteral("hablo")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return speech.unavailable(); }, EngineWait));
    EXPECT_TRUE(speech.reason().contains(QString::fromUtf16(c.reason))) << utf8(speech.reason());
    EXPECT_FALSE(speech.say(QStringLiteral("hablo")));
    if (c.daemon) {
        EXPECT_EQ(daemon.textsSpoken(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, SpeechAbsent, ::testing::ValuesIn(AbsentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the windows -----------------------------------------------------------

class SpeechWindows : public UiFixture {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("speech"));
        QSettings().remove(QString::fromLatin1(ui::frmDrill::SettingsGroup));
        UiFixture::SetUp();
    }

    // The daemon, then the program on `records`.
    void startWith(const std::vector<Fields>& records)
    {
        ASSERT_TRUE(daemon.start()) << daemon.error();
        environment.use(daemon);
        writeRecords(records);
        ASSERT_TRUE(start().isEmpty());
        activate();
    }

    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    void press(QWidget* target, QKeyCombination key)
    {
        activate();
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }

    void focusCardField(int i)
    {
        frame->cmdSelectForm_Click(1);
        frame->card().Show();
        verbo(i)->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(i)->hasFocus(); }));
    }

    bool said(const char* text) { return QTest::qWaitFor([&] { return daemon.spoken(text).found; }, EngineWait); }

    SpeechEnvironment environment;
    SpeechDaemon daemon;
};

TEST_F(SpeechWindows, F9SaysTheCardsFieldAndShiftF9ItsTenseWithThePersons)
{
    startWith(Hablar);
    // Nothing of speech at start: the voice is made and started by its use.
    EXPECT_EQ(frame->speech().availability(), Speech::Availability::NotLoaded);
    EXPECT_EQ(action("mnuKS")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(action("mnuKT")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F9));

    focusCardField(6); // hablas
    press(verbo(6), Qt::Key_F9);
    ASSERT_TRUE(said("hablas"));
    EXPECT_EQ(daemon.spoken("hablas").voice, "Spanish (Spain)");
    press(verbo(6), Qt::SHIFT | Qt::Key_F9);
    ASSERT_TRUE(said("yo hablo, tú hablas, él habla, nosotros hablamos, vosotros habláis, ellos hablan"));
    // The Japanese gloss is not sent; the infinitive after it is.
    focusCardField(3);
    press(verbo(3), Qt::Key_F9);
    focusCardField(0);
    press(verbo(0), Qt::Key_F9);
    ASSERT_TRUE(said("hablar"));
    EXPECT_EQ(daemon.textsSpoken(), 3);
}

TEST_F(SpeechWindows, F9SaysTheListsCurrentInfinitive)
{
    startWith(ThreeInfinitives);
    toolkit::Grid* list = grid();
    list->setFocus(Qt::OtherFocusReason);
    list->setRow(2);
    press(list, Qt::Key_F9);
    ASSERT_TRUE(said("comer"));
    // The new-entry row has no verb.
    list->setRow(4);
    press(list, Qt::Key_F9);
    list->setRow(3);
    press(list, Qt::Key_F9);
    ASSERT_TRUE(said("vivir"));
    EXPECT_EQ(daemon.textsSpoken(), 2);
}

TEST_F(SpeechWindows, TheSettingsWindowKeepsTheVoiceRateAndDrillChoice)
{
    startWith(Hablar);
    frame->mnuVS_Click();
    auto* window = frame->findChild<ui::frmSpeech*>(QStringLiteral("frmSpeech"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->cboVariety->currentIndex(), 0);
    EXPECT_TRUE(window->chkDrillSpeaks->isChecked());
    window->cboVariety->setCurrentIndex(1);
    window->spnRate->setValue(-4);
    window->chkDrillSpeaks->setChecked(false);
    EXPECT_EQ(Settings::speechVariety(), Settings::SpeechVariety::LatinAmerica);
    EXPECT_EQ(Settings::speechRate(), -4);
    EXPECT_FALSE(Settings::drillSpeaks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->speech().availability() == Speech::Availability::Available; },
                                EngineWait));
    window->cmdTry->click();
    ASSERT_TRUE(said("hablo, habló"));
    EXPECT_EQ(daemon.spoken("hablo, habló").voice, "Spanish (Latin America)");
}

// The drill: after a judged answer the table's form is said, unless turned
// off; in 聞き取り the form is heard, typed, judged and recorded as in 形を書く.
class SpeechDrill : public SpeechWindows {
protected:
    ui::frmDrill* openDrill()
    {
        frame->mnuVD_Click();
        auto* d = frame->findChild<ui::frmDrill*>(QStringLiteral("frmDrill"));
        EXPECT_NE(d, nullptr);
        return d;
    }
    // The present tense only, in `mode` (the combo's entry).
    void startPresent(ui::frmDrill* d, int mode)
    {
        for (int t = 1; t < study::Item::Tenses; ++t)
            d->chkTense[static_cast<std::size_t>(t)]->setChecked(false);
        d->cboMode->setCurrentIndex(mode);
        d->cmdStart->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->txtAnswer->hasFocus(); }));
    }
    void answer(ui::frmDrill* d, const QString& text)
    {
        d->txtAnswer->setText(text);
        QTest::keyClick(d->txtAnswer, Qt::Key_Return);
    }
    std::string studyPath() const
    {
        return study::StudyDatabase::pathBeside(dir + "/esp_verb.dat", Settings::machineId().toStdString());
    }
};

const char* const Present[] = {"hablo", "hablas", "habla", "hablamos", "habláis", "hablan"};

TEST_F(SpeechDrill, InDictationTheHeardFormIsTypedJudgedAndRecordedAsWritten)
{
    startWith(Hablar);
    ui::frmDrill* d = openDrill();
    ASSERT_NE(d, nullptr);
    startPresent(d, ui::frmDrill::ListenEntry);
    EXPECT_TRUE(d->listening());
    // Which form is asked is heard only: the first said is the question.
    int heard = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::string last = daemon.lastSpoken();
        for (int p = 0; p < 6; ++p)
            if (last == Present[p])
                heard = p;
        return heard >= 0;
    }, EngineWait));
    EXPECT_FALSE(d->lblQuestion->text().contains(u"hablar"_qs));
    // Heard again on the key, where the answer is typed.
    const int before = daemon.textsSpoken();
    press(d->txtAnswer, Qt::Key_F9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.textsSpoken() == before + 1; }, EngineWait));
    EXPECT_EQ(daemon.lastSpoken(), Present[heard]);
    answer(d, QString::fromUtf8(Present[heard]));
    EXPECT_TRUE(d->lblResult->text().startsWith(u"正解"_qs)) << utf8(d->lblResult->text());
    // The next one answered wrong.
    QTest::keyClick(d->txtAnswer, Qt::Key_Return);
    answer(d, QStringLiteral("xxx"));
    EXPECT_TRUE(d->lblResult->text().startsWith(u"不正解"_qs)) << utf8(d->lblResult->text());
    ASSERT_NE(d->drill(), nullptr);
    EXPECT_EQ(d->drill()->summary().total().right, 1);
    EXPECT_EQ(d->drill()->summary().total().wrong, 1);
    // Recorded as written answers: each item scheduled with its form.
    study::StudyDatabase db(studyPath());
    const auto history = db.history(0, INT64_MAX);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].item, (study::Item{1, 0, heard}));
    EXPECT_EQ(history[0].outcome, study::Outcome::Right);
    EXPECT_EQ(history[1].outcome, study::Outcome::Wrong);
    const auto state = db.state(study::Item{1, 0, heard});
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->answer, QString::fromUtf8(Present[heard]).toStdU16String());
}

class SpeechDrillSetting : public SpeechDrill, public ::testing::WithParamInterface<bool> {};

TEST_P(SpeechDrillSetting, AJudgedAnswerSaysTheTablesFormWhenTheSettingIsOn)
{
    const bool speaks = GetParam();
    Settings::setDrillSpeaks(speaks);
    startWith(Hablar);
    ui::frmDrill* d = openDrill();
    ASSERT_NE(d, nullptr);
    startPresent(d, static_cast<int>(study::DrillChoice::Mode::Write));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->speech().availability() == Speech::Availability::Available; },
                                EngineWait));
    // The verb on request.
    d->cmdSpeak->click();
    ASSERT_TRUE(said("hablar"));
    answer(d, QStringLiteral("xxx"));
    // The form judged is the one the label names.
    QString form;
    const QString wrong = d->lblResult->text().section(u'\n', 0, 0);
    for (const char* p : Present)
        if (wrong == u"不正解："_qs + QString::fromUtf8(p))
            form = QString::fromUtf8(p);
    ASSERT_FALSE(form.isEmpty()) << utf8(d->lblResult->text());
    if (speaks) {
        ASSERT_TRUE(said(form.toUtf8().constData()));
    } else {
        // Said on request only: the button, then nothing else came first.
        d->cmdSpeak->click();
        ASSERT_TRUE(said(form.toUtf8().constData()));
        EXPECT_EQ(daemon.textsSpoken(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, SpeechDrillSetting, ::testing::Bool());

// Without speech the items are greyed, their tooltips say why, and the
// drill offers no 聞き取り.
struct GreyedCase {
    const char* name;
    bool plugins;  // Qt's plugin folders as installed
    const char16_t* reason;
};

const GreyedCase GreyedCases[] = {
    {"NoPlugin", false, u"qt6-speech-speechd-plugin"},
    {"NoDaemon", true, u"speech-dispatcher に接続できません"},
};

class SpeechGreyed : public UiFixture, public ::testing::WithParamInterface<GreyedCase> {
protected:
    support::TempDir noPlugins;
};

TEST_P(SpeechGreyed, TheItemsAreGreyedWithTheReason)
{
    const GreyedCase c = GetParam();
    const QStringList paths = QCoreApplication::libraryPaths();
    if (!c.plugins)
        QCoreApplication::setLibraryPaths({QString::fromStdString(noPlugins.path())});
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    frame->mnuVD_Click();
    auto* d = frame->findChild<ui::frmDrill*>(QStringLiteral("frmDrill"));
    ASSERT_NE(d, nullptr);
    // F9 asks for the voice and waits for nothing.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->mnuKS_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->speech().unavailable(); }, EngineWait));
    for (const char* name : {"mnuKS", "mnuKT", "mnuVS"}) {
        EXPECT_FALSE(action(name)->isEnabled()) << name;
        EXPECT_TRUE(action(name)->toolTip().contains(QString::fromUtf16(c.reason))) << name;
    }
    auto* model = qobject_cast<QStandardItemModel*>(d->cboMode->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(ui::frmDrill::ListenEntry)->isEnabled());
    EXPECT_TRUE(model->item(ui::frmDrill::ListenEntry)->toolTip().contains(QString::fromUtf16(c.reason)));
    EXPECT_FALSE(d->cmdSpeak->isEnabled());
    QCoreApplication::setLibraryPaths(paths);
}

INSTANTIATE_TEST_SUITE_P(Causes, SpeechGreyed, ::testing::ValuesIn(GreyedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
