// The drill window driven with the keyboard alone, from the 表示 menu to the
// summary, against the stored table; what it records in the study database
// beside the table; a damaged database.
#include "support/UiFixture.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

#include "study/StudyDatabase.h"
#include "ui/common/Settings.h"
#include "study/Time.h"
#include "study/StudyError.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/HeldFile.h"
#include "support/ModalAnswerer.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"
#include "ui/study/frmDrill.h"

using namespace uitest;
using study::Item;
using study::Mistake;
using study::Outcome;

namespace {

constexpr int Preterite = 6; // 直説法過去, fields 41..46

// hablar with its preterite only; vosotros stored against the rule.
const std::vector<Fields> Hablar = {
    {{u"hablar", u"hablado", u"hablando", u"", u"",
      // tenses 0..5 left blank: never asked
      u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
      u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
      u"hablé", u"hablaste", u"habló", u"hablamos", u"hablastéis", u"hablaron"}},
};

struct Step {
    const char* typed;
    Outcome outcome;
    const char* shown; // what lblResult holds
    const char* rule;  // what lblRule holds
};

// The persons as the question names them, in record order.
const char* const Persons[] = {"yo", "tú", "él/ella/usted", "nosotros", "vosotros", "ellos/ellas/ustedes"};

// In record order: yo, tú, él, nosotros, vosotros, ellos.
const Step Steps[] = {
    {"hablé", Outcome::Right, "正解", ""},
    {"Hablaste ", Outcome::Right, "正解", ""},
    {"hablo", Outcome::AccentOnly, nullptr, ""},
    {"hablábamos", Outcome::Wrong, "不正解：hablamos（語尾）\n理由：規則形", ""},
    {"hablastéis", Outcome::Right, "正解", "規則では hablasteis — 規則形"},
    {"hablaron", Outcome::Right, "正解", ""},
};

// The table's preterite, by person.
const char* const Preterites[] = {"hablé", "hablaste", "habló", "hablamos", "hablastéis", "hablaron"};

class Drill : public UiFixture {
protected:
    // Every test chooses from the first choice: nothing remembered from
    // the one before.
    void SetUp() override
    {
        QSettings().remove(QString::fromLatin1(ui::frmDrill::SettingsGroup));
        UiFixture::SetUp();
    }

    // This machine's database, its folder made for the tests that make it
    // themselves.
    std::string studyPath() const
    {
        std::filesystem::create_directories(study::StudyDatabase::folderBeside(dir + "/esp_verb.dat"));
        return study::StudyDatabase::pathBeside(dir + "/esp_verb.dat", ui::Settings::machineId().toStdString());
    }

    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // Typed key by key into the focused field; letters beyond ASCII come as
    // a keyboard layout sends them, as text with no key code of their own.
    void type(const char* utf8)
    {
        for (const QChar c : QString::fromUtf8(utf8)) {
            QWidget* target = focused();
            ASSERT_NE(target, nullptr);
            if (c.unicode() < 0x80) {
                QTest::keyClick(target, static_cast<char>(c.unicode()));
            } else {
                QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        QTest::keyClick(target, key, modifiers);
    }

    // 表示 → 活用練習 through the access keys, answering the boxes it shows.
    QStringList openDrill(QList<QMessageBox::StandardButton> answers = {})
    {
        return answering(answers, [this] {
            press(Qt::Key_V, Qt::AltModifier);
            QMenu* popup = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return popup != nullptr;
            }));
            QTest::keyClick(popup, Qt::Key_D);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        });
    }

    ui::frmDrill* drill() const { return frame->findChild<ui::frmDrill*>(QStringLiteral("frmDrill")); }

    // The person the question names (the questions come shuffled), or -1.
    int personAsked() const
    {
        const QString text = drill()->lblQuestion->text();
        for (int p = 0; p < Item::Persons; ++p)
            if (text == QStringLiteral("hablar ／ 直説法過去 ／ ") + QString::fromUtf8(Persons[p]))
                return p;
        return -1;
    }
    // The table's form for the question.
    const char* rightAnswer() const
    {
        const int p = personAsked();
        return p < 0 ? "?" : Preterites[p];
    }

    // The frame active again once a box is answered, with the focus where
    // it was.
    void backAfterTheBox(QWidget* was)
    {
        activate();
        was->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == was; }));
    }

    // Tab until `target` has the focus; false when a round of the window
    // never reaches it.
    bool tabTo(QWidget* target)
    {
        for (int i = 0; i < 40 && focused() != target; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        return focused() == target;
    }

    // Only the preterite chosen, with Space on the other check boxes, then
    // Tab to 開始 and Enter.
    void startPreteriteDrill()
    {
        ui::frmDrill* d = drill();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->chkTense[0]; }));
        for (int t = 0; t < Item::Tenses; ++t) {
            ASSERT_TRUE(tabTo(d->chkTense[static_cast<std::size_t>(t)]));
            if (t != Preterite)
                press(Qt::Key_Space);
        }
        ASSERT_TRUE(tabTo(d->cmdStart));
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->txtAnswer; }));
    }
};

class DrillAccentSetting : public Drill, public ::testing::WithParamInterface<bool> {};

TEST_P(DrillAccentSetting, AWholeDrillByKeyboardIsJudgedCountedAndRecorded)
{
    const bool accentRight = GetParam();
    QSettings().setValue(QString::fromLatin1(ui::frmDrill::AccentSettingKey), accentRight);
    writeRecords(Hablar);
    const std::string table = fileBytes();
    ASSERT_TRUE(start().isEmpty());
    // Nothing of the study database at start.
    EXPECT_FALSE(std::filesystem::exists(studyPath()));
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(studyPath()));
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->chkAccentRight->isChecked(), accentRight);
    startPreteriteDrill();

    std::vector<int> asked;
    for (int n = 0; n < Item::Persons; ++n) {
        const int p = personAsked();
        ASSERT_GE(p, 0) << d->lblQuestion->text().toStdString();
        asked.push_back(p);
        const Step& step = Steps[p];
        SCOPED_TRACE(step.typed);
        type(step.typed);
        press(Qt::Key_Return);
        const QString shown = step.shown ? QString::fromUtf8(step.shown)
                                         : (accentRight ? QStringLiteral("アクセントだけ違います：habló（正解に数えます）\n理由：規則形")
                                                        : QStringLiteral("アクセントだけ違います：habló（不正解に数えます）\n理由：規則形"));
        EXPECT_EQ(d->lblResult->text(), shown);
        EXPECT_EQ(d->lblRule->text(), QString::fromUtf8(step.rule));
        // Enter again goes on.
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_EQ(focused(), d->cmdAgain);
    EXPECT_EQ(d->lblSummary->text(), QStringLiteral("結果　正解 4　アクセントのみ 1　不正解 1\n"
                                                    "直説法過去　正解 4　アクセントのみ 1　不正解 1\n"
                                                    "間違いの種類　アクセント 1　語尾 1"));

    // One answer each in the history, and each item scheduled for the form
    // the table holds.
    study::StudyDatabase db(studyPath());
    EXPECT_EQ(db.answerCount(), 6);
    const auto history = db.history(0, INT64_MAX);
    ASSERT_EQ(history.size(), 6u);
    std::vector<int> persons = asked;
    std::sort(persons.begin(), persons.end());
    EXPECT_EQ(persons, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const int p = asked[k];
        EXPECT_EQ(history[k].item, (Item{1, Preterite, p}));
        EXPECT_EQ(history[k].outcome, Steps[p].outcome);
        EXPECT_EQ(history[k].grade, study::gradeOf(Steps[p].outcome, accentRight));
    }
    EXPECT_EQ(db.state(Item{1, Preterite, 4})->answer, u"hablastéis");
    // The table is only read.
    EXPECT_EQ(fileBytes(), table);
    // Enter on もう一度 is the choice again.
    press(Qt::Key_Return);
    EXPECT_EQ(d->pages->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(AccentCounts, DrillAccentSetting, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AsRight" : "AsWrong"; });

TEST_F(Drill, EnterInTheChoiceStartsAndEscStopsWithTheSummarySoFar)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->chkTense[0]; }));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->txtAnswer; }));
    ASSERT_GE(personAsked(), 0) << d->lblQuestion->text().toStdString();
    // F2 after the e makes it é, as on the card.
    type("hable");
    press(Qt::Key_F2);
    EXPECT_EQ(d->txtAnswer->text(), QStringLiteral("hablé"));
    d->txtAnswer->clear();
    type(rightAnswer());
    press(Qt::Key_Return);
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_TRUE(d->lblSummary->text().startsWith(QStringLiteral("結果　正解 1　アクセントのみ 0　不正解 0")));
    EXPECT_EQ(study::StudyDatabase(studyPath()).answerCount(), 1);
}

TEST_F(Drill, ADamagedDatabaseIsToldAndTheDrillGoesOnWithoutRecording)
{
    writeRecords(Hablar);
    {
        std::ofstream out(studyPath(), std::ios::binary);
        out << std::string(8192, 'x');
    }
    const std::string damaged = [&] {
        std::ifstream in(studyPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_TRUE(start().isEmpty());
    activate();
    const QStringList boxes = openDrill({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromStdString(study::StudyError(study::StudyError::Kind::Damaged, "").message()));
    activate();
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->recording());
    d->setFocus(Qt::OtherFocusReason);
    startPreteriteDrill();
    for (const Step& step : Steps) {
        type(step.typed);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_TRUE(d->lblSummary->text().contains(QStringLiteral("記録されていません")));
    const std::string after = [&] {
        std::ifstream in(studyPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(after, damaged);
}

// Another Tavorin database with `answers` answers, closed, in dir/new.
std::string anotherDatabase(const std::string& dir, int answers)
{
    std::filesystem::create_directories(dir + "/new");
    const std::string path = dir + "/new/" + study::StudyDatabase::FileName;
    study::StudyDatabase db(path);
    for (int n = 0; n < answers; ++n)
        db.recordAnswer({Item{1, 0, n}, u"hablo", u"hablo", Outcome::Right, study::Grade::Good, {}, 1'700'000'000 + n});
    return path;
}

// A study database the window must not use, each told with its reason.
struct Refused {
    const char* name;
    // Makes what the study database's name leads to; returns the file
    // that must stay as it was.
    std::function<std::string(const std::string& path, const std::string& dir)> prepare;
    study::StudyError::Kind kind;
};

void PrintTo(const Refused& c, std::ostream* os)
{
    support::printName(c, os);
}

class DrillRefuses : public Drill, public ::testing::WithParamInterface<Refused> {};

TEST_P(DrillRefuses, ADatabaseNotItsOwnAndSaysWhy)
{
    const Refused& c = GetParam();
    writeRecords(Hablar);
    const std::string file = c.prepare(studyPath(), dir);
    const std::string before = support::readBytes(file);
    ASSERT_TRUE(start().isEmpty());
    activate();
    const QStringList boxes = openDrill({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromStdString(study::StudyError(c.kind, "").message()));
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->recording());
    activate();
    d->setFocus(Qt::OtherFocusReason);
    startPreteriteDrill();
    type(rightAnswer());
    press(Qt::Key_Return);
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(d->lblSummary->text().contains(QStringLiteral("記録されていません")));
    EXPECT_EQ(support::readBytes(file), before);
}

INSTANTIATE_TEST_SUITE_P(Each, DrillRefuses,
    ::testing::Values(
        Refused{"AnotherProgramsDatabase",
            [](const std::string& path, const std::string&) {
                sqlite3* db = nullptr;
                sqlite3_open(path.c_str(), &db);
                sqlite3_exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                                 "INSERT INTO notes(text) VALUES('compra');", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                return path;
            },
            study::StudyError::Kind::Foreign},
        Refused{"HardLinked",
            [](const std::string& path, const std::string& dir) {
                const std::string other = anotherDatabase(dir, 2);
                std::filesystem::create_hard_link(other, path);
                return other;
            },
            study::StudyError::Kind::Linked}),
    support::caseName);

// What is done to the study database during a drill; returns the bytes of
// the file now at its name, if there is one.
struct LostDuringDrill {
    const char* name;
    std::function<std::optional<std::string>(const std::string& path, const std::string& dir)> act;
};

void PrintTo(const LostDuringDrill& c, std::ostream* os)
{
    support::printName(c, os);
}

class DrillLoses : public Drill, public ::testing::WithParamInterface<LostDuringDrill> {
protected:
    // The answers in the database as the held file has it: whole without
    // a journal between answers.
    int answersIn(const support::HeldFile& file)
    {
        const std::string copy = dir + "/held.sqlite";
        support::writeBytes(copy, file.bytes());
        return static_cast<int>(study::StudyDatabase(copy).answerCount());
    }
};

TEST_P(DrillLoses, ItsDatabaseAndSaysTheAnswersAreNotRecorded)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    startPreteriteDrill();
    ui::frmDrill* d = drill();
    type(rightAnswer());
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    ASSERT_TRUE(d->recording());
    const support::HeldFile heldFile(studyPath());
    ASSERT_TRUE(heldFile.held());

    const std::optional<std::string> atName = GetParam().act(studyPath(), dir);
    type(rightAnswer());
    const QStringList boxes = answering({QMessageBox::Ok}, [&] { press(Qt::Key_Return); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromStdString(study::StudyError(study::StudyError::Kind::Replaced, "").message()));
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
    EXPECT_FALSE(d->recording());
    backAfterTheBox(d->txtAnswer);
    // The drill goes on to its end, telling nothing more.
    EXPECT_TRUE(answering({}, [&] {
        press(Qt::Key_Return);
        for (int n = 0; n < 4; ++n) {
            type(rightAnswer());
            press(Qt::Key_Return);
            press(Qt::Key_Return);
        }
    }).isEmpty());
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_TRUE(d->lblSummary->text().startsWith(QStringLiteral("結果　正解 6")));
    EXPECT_TRUE(d->lblSummary->text().contains(QStringLiteral("記録されていません")));

    // The file the drill had open took the first answer only; what has
    // the name now took none.
    EXPECT_EQ(answersIn(heldFile), 1);
    if (atName) {
        EXPECT_EQ(support::readBytes(studyPath()), *atName);
        EXPECT_EQ(study::StudyDatabase(studyPath()).answerCount(), 2);
    } else {
        EXPECT_FALSE(std::filesystem::exists(studyPath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Each, DrillLoses,
    ::testing::Values(
        LostDuringDrill{"Deleted",
            [](const std::string& path, const std::string&) {
                std::filesystem::remove(path);
                return std::optional<std::string>();
            }},
        LostDuringDrill{"Replaced",
            [](const std::string& path, const std::string& dir) {
                const std::string other = anotherDatabase(dir, 2);
                const std::string bytes = support::readBytes(other);
                std::filesystem::rename(other, path);
                return std::optional<std::string>(bytes);
            }}),
    support::caseName);

// A review is checked as its question is picked: told at once.
TEST_F(Drill, ADatabaseReplacedBeforeAReviewIsToldAsTheDrillStarts)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    startPreteriteDrill();
    ui::frmDrill* d = drill();
    for (int n = 0; n < Item::Persons; ++n) {
        type(rightAnswer());
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), 2);
    ASSERT_TRUE(d->recording());

    const std::string other = anotherDatabase(dir, 0);
    const std::string bytes = support::readBytes(other);
    std::filesystem::rename(other, studyPath());
    const std::int64_t later = std::time(nullptr) + 3 * study::Day;
    d->setClock([later] { return later; });
    press(Qt::Key_Return); // もう一度
    ASSERT_EQ(focused(), d->cmdStart);
    const QStringList boxes = answering({QMessageBox::Ok}, [&] { press(Qt::Key_Return); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromStdString(study::StudyError(study::StudyError::Kind::Replaced, "").message()));
    EXPECT_FALSE(d->recording());
    ASSERT_EQ(d->pages->currentIndex(), 1);
    backAfterTheBox(d->txtAnswer);
    EXPECT_TRUE(answering({}, [&] {
        type(rightAnswer());
        press(Qt::Key_Return);
        press(Qt::Key_Escape);
    }).isEmpty());
    EXPECT_TRUE(d->lblSummary->text().contains(QStringLiteral("記録されていません")));
    EXPECT_EQ(support::readBytes(studyPath()), bytes);
}

TEST_F(Drill, AStartAndAnEndWithoutTheStudyWindowsMakeNoDatabase)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    frame->cmdSelectForm_Click(3);
    EXPECT_FALSE(std::filesystem::exists(studyPath()));
    EXPECT_FALSE(std::filesystem::exists(studyPath() + "-wal"));
}

TEST_F(Drill, NothingDueIsSaidSo)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->chkTense[0]; }));
    ASSERT_TRUE(tabTo(d->cboVerbs));
    press(Qt::Key_Down);
    EXPECT_EQ(d->cboVerbs->currentText(), QStringLiteral("復習の時期が来たもの"));
    press(Qt::Key_Return);
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_TRUE(d->lblSummary->text().startsWith(QStringLiteral("出題できる活用形がありません")));
}

// An item follows its verb: a form edited on the card is asked again from
// the start, and the answer is the form now stored.
TEST_F(Drill, AFormEditedOnTheCardStartsItsItemAgainWithTheStoredForm)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    startPreteriteDrill();
    ui::frmDrill* d = drill();
    for (int n = 0; n < Item::Persons; ++n) {
        type(rightAnswer());
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), 2);

    // yo's preterite corrected on the card and stored (>>| stores first).
    frame->cmdSelectForm_Click(1);
    auto* yo = find<toolkit::TextField>(QStringLiteral("verbo_41"));
    ASSERT_NE(yo, nullptr);
    yo->setText(QStringLiteral("hable"));
    frame->card().cmdSelectCard_Click(3);

    // Three days on every item is due; yo, checked as it is asked, comes
    // as a new item whose answer is the stored form.
    const std::int64_t later = std::time(nullptr) + 3 * study::Day;
    d->setClock([later] { return later; });
    frame->mnuVD->trigger();
    activate();
    d->setFocus(Qt::OtherFocusReason);
    // From the summary, もう一度 and 開始 with the same choice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->cmdAgain; }));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), d->cmdStart);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), d->txtAnswer);
    std::vector<int> asked;
    for (int n = 0; n < Item::Persons; ++n) {
        SCOPED_TRACE(n);
        const int p = personAsked();
        asked.push_back(p);
        EXPECT_EQ(d->lblProgress->text().contains(QStringLiteral("復習")), p != 0);
        type(p == 0 ? "hable" : rightAnswer());
        press(Qt::Key_Return);
        EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
        press(Qt::Key_Return);
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    study::StudyDatabase db(studyPath());
    EXPECT_EQ(db.state(Item{1, Preterite, 0})->answer, u"hable");
    // The first form's answer stays in the history.
    const auto history = db.history(0, INT64_MAX);
    const auto first = std::find_if(history.begin(), history.end(),
                                    [](const study::HistoryEntry& e) { return e.item == Item{1, Preterite, 0}; });
    ASSERT_NE(first, history.end());
    EXPECT_EQ(first->typed, u"hablé");
    EXPECT_EQ(db.answerCount(), 12);
}

// Every control of a page at its own height at least, and whole inside the
// window and the page's view: at the frame's size, and again at scale 1.5
// (the ctest run under QT_SCALE_FACTOR=1.5).
TEST_F(Drill, EachPageShowsEveryControlWholeAtItsOwnHeight)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    const auto check = [&](QWidget* page, QWidget* view) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }));
        int controls = 0;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // The parts inside a control (a spin box's field) go with it.
            if (!w->isVisibleTo(page) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                    || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLabel*>(w)))
                continue;
            ++controls;
            const auto* label = qobject_cast<QLabel*>(w);
            SCOPED_TRACE((w->objectName().isEmpty() && label ? label->text() : w->objectName()).toStdString());
            EXPECT_GE(w->height(), w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height());
            const QRect inWindow(w->mapTo(d, QPoint(0, 0)), w->size());
            EXPECT_TRUE(d->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " " << inWindow.width()
                                                       << "x" << inWindow.height() << " in " << d->width() << "x"
                                                       << d->height();
            const QRect inView(w->mapTo(view, QPoint(0, 0)), w->size());
            EXPECT_TRUE(view->rect().contains(inView));
        }
        EXPECT_GT(controls, 5);
    };
    SCOPED_TRACE(qEnvironmentVariable("QT_SCALE_FACTOR").toStdString());
    {
        SCOPED_TRACE("choice");
        // It fits: the page needs no scrolling (once laid out).
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !d->scrChoice->verticalScrollBar()->isVisible() && !d->scrChoice->horizontalScrollBar()->isVisible();
        }));
        check(d->scrChoice->widget(), d->scrChoice->viewport());
    }
    d->cmdSettings->click();
    {
        SCOPED_TRACE("settings");
        check(d->pages->widget(ui::frmDrill::SettingsPage), d->pages);
    }
}

// The access keys of the choice page, as the learner presses them, and
// what each reaches.
struct AccessKey {
    Qt::Key key;
    const char* target; // the control that has the focus after it
    int verbs = -1;     // the verbs entry chosen first, which enables it
};

const AccessKey ChoiceKeys[] = {
    {Qt::Key_J, "chkTense_0"}, {Qt::Key_N, "cboPersons"}, {Qt::Key_O, "cboVerbs"},
    {Qt::Key_B, "spnFirst", 2}, {Qt::Key_L, "spnLastAdded", 3}, {Qt::Key_Q, "cboQuestions"},
    {Qt::Key_M, "cboMode"}, {Qt::Key_G, "cboPattern"}, {Qt::Key_W, "cboWeak", 4},
};

// The mnemonic letters of the frame's menu bar: Alt with one of them opens
// that menu wherever the focus is.
QList<QKeySequence> menuBarKeys(ui::mdiMain& frame)
{
    QList<QKeySequence> keys;
    for (QAction* menu : frame.menuBar()->actions())
        keys.append(QKeySequence::mnemonic(menu->text()));
    return keys;
}

TEST_F(Drill, EveryAccessKeyOfTheChoiceReachesItsControlAndNoneTakesAMenus)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    // The frame active again after the menu (offscreen tells it late).
    backAfterTheBox(d->chkTense[0]);

    // No label shows its "&": each gives its key to a control; and no key
    // is the menu bar's or another control's.
    const QList<QKeySequence> menus = menuBarKeys(*frame);
    for (int p : {ui::frmDrill::ChoicePage, ui::frmDrill::SummaryPage, ui::frmDrill::SettingsPage}) {
        QList<QKeySequence> seen;
        for (QWidget* w : d->pages->widget(p)->findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                text = label->text();
                if (text.contains(u'&')) {
                    EXPECT_NE(label->buddy(), nullptr) << text.toStdString();
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                text = button->text();
            }
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (key.isEmpty())
                continue;
            EXPECT_FALSE(menus.contains(key)) << text.toStdString();
            EXPECT_FALSE(seen.contains(key)) << text.toStdString();
            seen.append(key);
        }
    }

    for (const AccessKey& k : ChoiceKeys) {
        SCOPED_TRACE(k.target);
        if (k.verbs >= 0)
            d->cboVerbs->setCurrentIndex(k.verbs);
        d->cmdStart->setFocus(Qt::OtherFocusReason);
        press(k.key, Qt::AltModifier);
        EXPECT_EQ(focused()->objectName(), QString::fromLatin1(k.target));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    d->cboVerbs->setCurrentIndex(0);

    // The settings and back: Alt+Z, its keys, Esc.
    // A button's key presses it as a click shown on the screen: a moment on.
    const auto onPage = [&](int page) { return QTest::qWaitFor([&] { return d->pages->currentIndex() == page; }); };
    press(Qt::Key_Z, Qt::AltModifier);
    ASSERT_TRUE(onPage(ui::frmDrill::SettingsPage));
    EXPECT_EQ(focused(), d->chkAccentRight);
    press(Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(focused(), d->spnNewPerDay);
    press(Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(focused(), d->spnRetention);
    const bool accent = d->chkAccentRight->isChecked();
    press(Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(focused(), d->chkAccentRight);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->chkAccentRight->isChecked() != accent; }));
    press(Qt::Key_Escape);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::ChoicePage);
    EXPECT_EQ(focused(), d->cmdSettings);

    // Alt+S starts; Esc, and on the summary Alt+B is the choice again.
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(onPage(ui::frmDrill::QuestionPage));
    EXPECT_EQ(focused(), d->txtAnswer);
    type("hablo");
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    press(Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(onPage(ui::frmDrill::ChoicePage));

    // Alt+V is still the 表示 menu's.
    d->cmdStart->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_V, Qt::AltModifier);
    QMenu* popup = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return popup != nullptr;
    }));
    EXPECT_EQ(popup->objectName(), QStringLiteral("mnuV"));
    QTest::keyClick(popup, Qt::Key_Escape);
}

// What the learner chose comes back the next time the program runs.
TEST_F(Drill, TheChoiceIsKeptForTheNextTime)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    for (int t = 0; t < Item::Tenses; ++t)
        d->chkTense[static_cast<std::size_t>(t)]->setChecked(t == Preterite || t == 0);
    d->cboPersons->setCurrentIndex(1);
    d->cboVerbs->setCurrentIndex(2);
    d->spnFirst->setValue(1);
    d->spnLast->setValue(7);
    d->spnLastAdded->setValue(5);
    d->cboQuestions->setCurrentIndex(0);
    d->cmdSettings->click();
    d->spnNewPerDay->setValue(12);
    d->spnRetention->setValue(85);
    d->chkAccentRight->setChecked(false);
    d->cmdSettingsBack->click();
    d->cmdStart->click();
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::QuestionPage);
    press(Qt::Key_Escape);

    frame.reset();
    modRecord.reset();
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    d = drill();
    ASSERT_NE(d, nullptr);
    for (int t = 0; t < Item::Tenses; ++t)
        EXPECT_EQ(d->chkTense[static_cast<std::size_t>(t)]->isChecked(), t == Preterite || t == 0) << t;
    EXPECT_EQ(d->cboPersons->currentIndex(), 1);
    EXPECT_EQ(d->cboVerbs->currentIndex(), 2);
    EXPECT_EQ(d->spnLast->value(), 7);
    EXPECT_EQ(d->spnLastAdded->value(), 5);
    EXPECT_EQ(d->cboQuestions->currentText(), QStringLiteral("10 問"));
    EXPECT_EQ(d->spnNewPerDay->value(), 12);
    EXPECT_EQ(d->spnRetention->value(), 85);
    EXPECT_FALSE(d->chkAccentRight->isChecked());
}

// A key as the keyboard sends it, held down when `repeated`.
void sendKey(QWidget* target, Qt::Key key, bool repeated)
{
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, repeated);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, repeated);
    QApplication::sendEvent(target, &release);
}

TEST_F(Drill, EnterJudgesOnlyATypedAnswerAndHeldDownGoesNoFurther)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->chkTense[0]; }));
    // Held down on the choice, Enter starts nothing; pressed, it starts.
    sendKey(focused(), Qt::Key_Return, true);
    EXPECT_EQ(d->pages->currentIndex(), ui::frmDrill::ChoicePage);
    sendKey(focused(), Qt::Key_Return, false);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::QuestionPage);
    ASSERT_EQ(focused(), d->txtAnswer);
    EXPECT_EQ(d->txtAnswer->placeholderText(), QStringLiteral("答えを入力してください"));
    EXPECT_EQ(d->lblProgress->text(), QStringLiteral("1 / 6"));

    // Nothing typed, or spaces only: not judged, and the field says so.
    for (const char* typed : {"", "  "}) {
        type(typed);
        sendKey(focused(), Qt::Key_Return, false);
        EXPECT_EQ(d->lblResult->text(), QStringLiteral("答えを入力してください"));
        EXPECT_FALSE(d->txtAnswer->isReadOnly());
        EXPECT_EQ(d->drill()->summary().total().total(), 0);
    }
    d->txtAnswer->clear();
    type(rightAnswer());
    sendKey(focused(), Qt::Key_Return, false);
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
    // The Enter held down repeats: the answer stays on the screen.
    for (int n = 0; n < 3; ++n)
        sendKey(focused(), Qt::Key_Return, true);
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
    EXPECT_EQ(d->lblProgress->text(), QStringLiteral("1 / 6"));
    sendKey(focused(), Qt::Key_Return, false);
    EXPECT_EQ(d->lblProgress->text(), QStringLiteral("2 / 6"));
    EXPECT_TRUE(d->lblResult->text().isEmpty());
    // Nor does a held Enter answer the next question.
    type(rightAnswer());
    sendKey(focused(), Qt::Key_Return, true);
    EXPECT_FALSE(d->txtAnswer->isReadOnly());
    EXPECT_EQ(d->drill()->summary().total().total(), 1);
    EXPECT_EQ(study::StudyDatabase(studyPath()).answerCount(), 1);
}

// Enter that picks an entry in a combo box's list closes the list only.
TEST_F(Drill, EnterInAChoicesListPicksItAndStartsNothing)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    for (QComboBox* box : {d->cboPersons, d->cboVerbs, d->cboQuestions}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == box; }));
        const int before = box->currentIndex();
        press(Qt::Key_Down, Qt::AltModifier);
        QWidget* popup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            popup = QApplication::activePopupWidget();
            return popup != nullptr;
        }));
        QWidget* list = QApplication::focusWidget();
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list, before == 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_NE(box->currentIndex(), before);
        EXPECT_EQ(d->pages->currentIndex(), ui::frmDrill::ChoicePage);
        box->setCurrentIndex(before);
    }
}

// The retention aimed at, set on the settings page, schedules every item
// again as the page is left: a lower one, later reviews.
TEST_F(Drill, ANewRetentionSchedulesEveryItemAgain)
{
    writeRecords(Hablar);
    const Item yo{1, Preterite, 0};
    const std::int64_t first = std::time(nullptr) - 10 * study::Day;
    std::int64_t dueBefore = 0;
    {
        study::StudyDatabase db(studyPath());
        for (int n = 0; n < 3; ++n)
            db.recordAnswer({yo, u"hablé", u"hablé", Outcome::Right, study::Grade::Good, Mistake::None,
                             first + n * 3 * study::Day});
        dueBefore = db.state(yo)->memory.due;
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    backAfterTheBox(d->cmdSettings);
    press(Qt::Key_Space);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SettingsPage);
    EXPECT_EQ(d->spnRetention->value(), 90);
    d->spnRetention->setValue(75);
    press(Qt::Key_Escape);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::ChoicePage);
    study::StudyDatabase db(studyPath());
    EXPECT_GT(db.state(yo)->memory.due, dueBefore);
    EXPECT_EQ(db.answerCount(), 3);
}

// The choice says when the next reviews fall due: today, tomorrow, or the
// date, each with how many.
TEST_F(Drill, TheChoiceSaysWhenTheNextReviewsFallDue)
{
    writeRecords(Hablar);
    std::int64_t due = 0;
    {
        study::StudyDatabase db(studyPath());
        const std::int64_t at = std::time(nullptr);
        for (int p = 0; p < 2; ++p)
            db.recordAnswer({Item{1, Preterite, p}, u"hablé", u"hablé", Outcome::Right, study::Grade::Easy,
                             Mistake::None, at});
        due = db.state(Item{1, Preterite, 0})->memory.due;
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    const struct {
        std::int64_t now;
        QString said;
    } cases[] = {
        {due, QStringLiteral("復習：今日 2 件")},
        {due - study::Day, QStringLiteral("復習：明日 2 件")},
        {due - 3 * study::Day,
         QStringLiteral("復習：%1 2 件").arg(QDateTime::fromSecsSinceEpoch(due).date().toString(QStringLiteral("M月d日")))},
    };
    for (const auto& c : cases) {
        d->setClock([&] { return c.now; });
        d->showNextDue();
        EXPECT_EQ(d->lblNextDue->text(), c.said);
    }
    // Nothing scheduled at all.
    frame.reset();
    modRecord.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(studyPath() + suffix);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    EXPECT_EQ(drill()->lblNextDue->text(), QStringLiteral("復習の予定はありません"));
}

// The preterite alone chosen on the page, in the mode given, and started.
void startPreterite(ui::frmDrill* d, int mode)
{
    for (int t = 0; t < Item::Tenses; ++t)
        d->chkTense[static_cast<std::size_t>(t)]->setChecked(t == Preterite);
    d->cboMode->setCurrentIndex(mode);
    d->cmdStart->click();
}

enum ModeEntry { WriteMode, RecognizeMode, AllPersonsMode };

// The summary lists each mistake with its class; 間違えたものをもう一度
// (Alt+M) asks exactly those at once.
TEST_F(Drill, TheMistakesAreListedAndAskedAgainAtOnce)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    backAfterTheBox(d->chkTense[0]);
    startPreterite(d, WriteMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->txtAnswer; }));
    for (int n = 0; n < Item::Persons; ++n) {
        const int p = personAsked();
        ASSERT_GE(p, 0);
        type(Steps[p].typed);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    // In the order answered: habló typed without its accent, hablamos wrong.
    ASSERT_EQ(d->lstMistakes->topLevelItemCount(), 2);
    std::vector<QStringList> rows;
    for (int r = 0; r < 2; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << d->lstMistakes->topLevelItem(r)->text(c);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("hablar ／ 直説法過去 ／ nosotros"), QStringLiteral("hablábamos"),
                                    QStringLiteral("hablamos"), QStringLiteral("語尾")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("hablar ／ 直説法過去 ／ él/ella/usted"), QStringLiteral("hablo"),
                                    QStringLiteral("habló"), QStringLiteral("アクセント")}));
    EXPECT_TRUE(d->cmdRetry->isVisible());

    press(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->pages->currentIndex() == ui::frmDrill::QuestionPage; }));
    EXPECT_EQ(d->lblProgress->text().section(u' ', 1), QStringLiteral("/ 2"));
    std::vector<int> again;
    for (int n = 0; n < 2; ++n) {
        again.push_back(personAsked());
        type(rightAnswer());
        press(Qt::Key_Return);
        EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
        press(Qt::Key_Return);
    }
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<int>{2, 3}));
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    EXPECT_FALSE(d->lstMistakes->isVisible());
    EXPECT_FALSE(d->cmdRetry->isVisible());
    EXPECT_EQ(study::StudyDatabase(studyPath()).answerCount(), 8);
}

// 形を見分ける: a form shown; the verb typed, its tense and person chosen.
TEST_F(Drill, RecognizeAsksTheVerbTenseAndPersonOfAForm)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    backAfterTheBox(d->chkTense[0]);
    startPreterite(d, RecognizeMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->txtAnswer; }));
    EXPECT_TRUE(d->cboAnswerTense->isVisible());
    const auto personShown = [&] {
        for (int p = 0; p < Item::Persons; ++p)
            if (d->lblQuestion->text() == QString::fromUtf8(Preterites[p]))
                return p;
        return -1;
    };
    for (int n = 0; n < 2; ++n) {
        const int p = personShown();
        ASSERT_GE(p, 0) << d->lblQuestion->text().toStdString();
        // Only the verb given: not judged yet.
        type("hablar");
        press(Qt::Key_Return);
        EXPECT_EQ(d->lblResult->text(), QStringLiteral("不定詞を入力し、時制と人称を選んでください"));
        d->cboAnswerTense->setCurrentIndex(d->cboAnswerTense->findData(Preterite));
        // The first question named right, the second with the wrong person;
        // Enter on the person chosen judges as on the field.
        const int named = n == 0 ? p : (p + 1) % Item::Persons;
        d->cboAnswerPerson->setCurrentIndex(named);
        d->cboAnswerPerson->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Return);
        const QString right = QStringLiteral("hablar ／ 直説法過去 ／ ") + QString::fromUtf8(Persons[p]);
        EXPECT_EQ(d->lblResult->text(), (n == 0 ? QStringLiteral("正解：") : QStringLiteral("不正解：")) + right);
        press(Qt::Key_Return);
    }
    press(Qt::Key_Escape);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    ASSERT_EQ(d->lstMistakes->topLevelItemCount(), 1);
    EXPECT_EQ(study::StudyDatabase(studyPath()).answerCount(), 2);
}

// 全人称: the tense's six persons typed at once, Enter from field to field,
// each judged and recorded.
TEST_F(Drill, AllPersonsJudgesEachPersonOfTheTense)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    backAfterTheBox(d->chkTense[0]);
    startPreterite(d, AllPersonsMode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->txtPersons[0]; }));
    EXPECT_EQ(d->lblQuestion->text(), QStringLiteral("hablar ／ 直説法過去"));
    EXPECT_FALSE(d->txtAnswer->isVisible());
    // Nothing typed anywhere: not judged.
    for (int p = 0; p < Item::Persons; ++p)
        press(Qt::Key_Return);
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("答えを入力してください"));
    d->txtPersons[0]->setFocus(Qt::OtherFocusReason);
    for (int p = 0; p < Item::Persons; ++p) {
        EXPECT_EQ(focused(), d->txtPersons[static_cast<std::size_t>(p)]);
        EXPECT_EQ(d->lblPersons[static_cast<std::size_t>(p)]->text(), QString::fromUtf8(Persons[p]));
        type(p == 3 ? "hablábamos" : Preterites[p]);
        press(Qt::Key_Return);
    }
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("6 人称中 5 つ正解"));
    EXPECT_EQ(d->lblPersonResults[3]->text(), QStringLiteral("不正解：hablamos — 規則形"));
    EXPECT_EQ(d->lblPersonResults[0]->text(), QStringLiteral("正解"));
    EXPECT_EQ(study::StudyDatabase(studyPath()).answerCount(), 6);
    press(Qt::Key_Return);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    EXPECT_EQ(d->lstMistakes->topLevelItemCount(), 1);
}

// tener with its preterite only.
const std::vector<Fields> Tener = {
    {{u"tener", u"tenido", u"teniendo", u"", u"",
      u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
      u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
      u"tuve", u"tuviste", u"tuvo", u"tuvimos", u"tuvisteis", u"tuvieron"}},
};

// A wrong answer says why the right one is what it is, below the
// 不正解 line, and the summary's list gives it again: for a stored tense
// and for one the drill makes.
TEST_F(Drill, AWrongAnswerSaysWhyTheFormIsWhatItIs)
{
    struct Asked {
        const char* question;
        const char* right;
        const char* reason; // nullptr: answered right
    };
    const Asked asked[] = {
        {"直説法過去 ／ yo", "tuve", "不規則な語幹 tuv-（点過去）、強変化の語尾 -e（強勢は語幹に、強勢符号なし）"},
        {"直説法過去 ／ tú", "tuviste", nullptr},
        {"直説法過去 ／ él/ella/usted", "tuvo", nullptr},
        {"直説法過去 ／ nosotros", "tuvimos", nullptr},
        {"直説法過去 ／ vosotros", "tuvisteis", nullptr},
        {"直説法過去 ／ ellos/ellas/ustedes", "tuvieron", nullptr},
        {"接続法過去 se 形 ／ yo", "tuviese", "不規則な語幹（点過去 tuvieron から）"},
        {"接続法過去 se 形 ／ tú", "tuvieses", nullptr},
        {"接続法過去 se 形 ／ él/ella/usted", "tuviese", nullptr},
        {"接続法過去 se 形 ／ nosotros", "tuviésemos", nullptr},
        {"接続法過去 se 形 ／ vosotros", "tuvieseis", nullptr},
        {"接続法過去 se 形 ／ ellos/ellas/ustedes", "tuviesen", nullptr},
    };
    writeRecords(Tener);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    backAfterTheBox(d->chkTense[0]);
    for (int t = 0; t < Item::Tenses; ++t)
        d->chkTense[static_cast<std::size_t>(t)]->setChecked(t == Preterite);
    d->chkDrillOnly[7]->setChecked(true);
    d->cmdStart->click();
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::QuestionPage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == d->txtAnswer; }));
    std::map<QString, QString> reasons; // by the right form, as the list shows it
    for (std::size_t n = 0; n < std::size(asked); ++n) {
        const Asked* a = nullptr;
        for (const Asked& each : asked)
            if (d->lblQuestion->text() == QStringLiteral("tener ／ ") + QString::fromUtf8(each.question))
                a = &each;
        ASSERT_NE(a, nullptr) << d->lblQuestion->text().toStdString();
        SCOPED_TRACE(a->question);
        type(a->reason ? "tenia" : a->right);
        press(Qt::Key_Return);
        if (a->reason) {
            EXPECT_EQ(d->lblResult->text(), QStringLiteral("不正解：%1\n理由：%2")
                                                .arg(QString::fromUtf8(a->right), QString::fromUtf8(a->reason)));
            reasons[QString::fromUtf8(a->right)] = QString::fromUtf8(a->reason);
        } else {
            EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
        }
        // The table and the rules agree: no line of the rules' own.
        EXPECT_EQ(d->lblRule->text(), QString());
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    ASSERT_EQ(d->lstMistakes->columnCount(), 5);
    EXPECT_EQ(d->lstMistakes->headerItem()->text(4), QStringLiteral("理由"));
    ASSERT_EQ(d->lstMistakes->topLevelItemCount(), 2);
    std::map<QString, QString> listed;
    for (int r = 0; r < 2; ++r)
        listed[d->lstMistakes->topLevelItem(r)->text(2)] = d->lstMistakes->topLevelItem(r)->text(4);
    EXPECT_EQ(listed, reasons);
}

// 苦手な活用: the items whose recent answers fell into the class chosen.
TEST_F(Drill, AWeakSpotDrillAsksTheItemsOfItsClass)
{
    writeRecords(Hablar);
    {
        study::StudyDatabase db(studyPath());
        const std::int64_t at = std::time(nullptr) - study::Day;
        db.recordAnswer({Item{1, Preterite, 3}, u"hablamos", u"hablemos", Outcome::Wrong, study::Grade::Again,
                         Mistake::Ending, at});
        db.recordAnswer({Item{1, Preterite, 1}, u"hablaste", u"hablastes", Outcome::Wrong, study::Grade::Again,
                         Mistake::Spelling, at});
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    d->cboVerbs->setCurrentIndex(d->cboVerbs->findText(QStringLiteral("苦手な活用")));
    ASSERT_TRUE(d->cboWeak->isEnabled());
    d->cboWeak->setCurrentIndex(d->cboWeak->findText(QStringLiteral("語尾")));
    d->cmdStart->click();
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::QuestionPage);
    EXPECT_EQ(d->lblQuestion->text(), QStringLiteral("hablar ／ 直説法過去 ／ nosotros"));
    EXPECT_EQ(d->lblProgress->text().left(5), QStringLiteral("1 / 1"));
}

// A pattern chosen: the verbs that follow it, and no other.
TEST_F(Drill, APatternChosenAsksItsVerbsOnly)
{
    std::vector<Fields> table = Hablar;
    Fields pensar = Hablar[0];
    pensar.values[0] = u"pensar";
    const char16_t* forms[] = {u"pensé", u"pensaste", u"pensó", u"pensamos", u"pensasteis", u"pensaron"};
    for (int p = 0; p < Item::Persons; ++p)
        pensar.values[static_cast<std::size_t>(41 + p)] = forms[p];
    table.push_back(pensar);
    writeRecords(table);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    const int stemChange = d->cboPattern->findText(QStringLiteral("語幹母音変化 e→ie"));
    ASSERT_GT(stemChange, 0);
    d->cboPattern->setCurrentIndex(stemChange);
    startPreterite(d, WriteMode);
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::QuestionPage);
    EXPECT_EQ(d->lblProgress->text().left(5), QStringLiteral("1 / 6"));
    // Six questions, pensar's: each one answered leaves the question asked.
    for (int n = 0; n < Item::Persons; ++n) {
        EXPECT_TRUE(d->lblQuestion->text().startsWith(QStringLiteral("pensar ／"))) << d->lblQuestion->text().toStdString();
        type("x");
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    EXPECT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
}

// 今日の復習 (Alt+R): the items due today, whatever the choice, and no
// new ones.
TEST_F(Drill, TodaysReviewsAskTheItemsDueAndNothingElse)
{
    writeRecords(Hablar);
    {
        study::StudyDatabase db(studyPath());
        const std::int64_t at = std::time(nullptr) - 30 * study::Day;
        db.recordAnswer({Item{1, Preterite, 1}, u"hablaste", u"x", Outcome::Wrong, study::Grade::Again, Mistake::Other, at});
        db.recordAnswer({Item{1, Preterite, 4}, u"hablastéis", u"x", Outcome::Wrong, study::Grade::Again, Mistake::Other, at});
    }
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lblNextDue->text(), QStringLiteral("復習：今日 2 件"));
    // A choice that would not ask them: another tense only.
    for (int t = 0; t < Item::Tenses; ++t)
        d->chkTense[static_cast<std::size_t>(t)]->setChecked(t == 0);
    backAfterTheBox(d->cmdStart);
    press(Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->pages->currentIndex() == ui::frmDrill::QuestionPage; }));
    std::vector<int> asked;
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(d->lblProgress->text(), QStringLiteral("%1 / 2（復習）").arg(n + 1));
        asked.push_back(personAsked());
        type(rightAnswer());
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<int>{1, 4}));
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
}

// A tense the table does not hold, chosen alone: its forms made by the
// rules, asked and judged like the table's.
TEST_F(Drill, ADrillOnlyTenseIsAskedFromTheRulesForms)
{
    writeRecords(Hablar);
    ASSERT_TRUE(start().isEmpty());
    activate();
    ASSERT_TRUE(openDrill().isEmpty());
    ui::frmDrill* d = drill();
    ASSERT_NE(d, nullptr);
    for (int t = 0; t < Item::Tenses; ++t)
        d->chkTense[static_cast<std::size_t>(t)]->setChecked(false);
    EXPECT_EQ(d->chkDrillOnly[0]->text(), QStringLiteral("直説法現在完了"));
    d->chkDrillOnly[0]->setChecked(true);
    d->cmdStart->click();
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::QuestionPage);
    const char* perfect[] = {"he hablado", "has hablado", "ha hablado", "hemos hablado", "habéis hablado",
                             "han hablado"};
    for (int n = 0; n < Item::Persons; ++n) {
        int p = -1;
        for (int k = 0; k < Item::Persons; ++k)
            if (d->lblQuestion->text() == QStringLiteral("hablar ／ 直説法現在完了 ／ ") + QString::fromUtf8(Persons[k]))
                p = k;
        ASSERT_GE(p, 0) << d->lblQuestion->text().toStdString();
        type(perfect[p]);
        press(Qt::Key_Return);
        EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), ui::frmDrill::SummaryPage);
    EXPECT_TRUE(d->lblSummary->text().contains(QStringLiteral("直説法現在完了　正解 6")));
}

} // namespace
