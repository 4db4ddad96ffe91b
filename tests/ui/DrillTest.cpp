// The drill window driven with the keyboard alone, from the 表示 menu to the
// summary, against the stored table; what it records in the study database
// beside the table; a damaged database.
#include "support/UiFixture.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <sqlite3.h>

#include "study/StudyDatabase.h"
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
    {"hablábamos", Outcome::Wrong, "不正解：hablamos", ""},
    {"hablastéis", Outcome::Right, "正解", "規則では hablasteis"},
    {"hablaron", Outcome::Right, "正解", ""},
};

class Drill : public UiFixture {
protected:
    std::string studyPath() const { return study::StudyDatabase::pathBeside(dir + "/esp_verb.dat"); }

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

    for (int p = 0; p < Item::Persons; ++p) {
        const Step& step = Steps[p];
        SCOPED_TRACE(step.typed);
        EXPECT_EQ(d->lblQuestion->text(), QStringLiteral("hablar ／ 直説法過去 ／ ") + QString::fromUtf8(Persons[p]));
        type(step.typed);
        press(Qt::Key_Return);
        const QString shown = step.shown ? QString::fromUtf8(step.shown)
                                         : (accentRight ? QStringLiteral("アクセントだけ違います：habló（正解に数えます）")
                                                        : QStringLiteral("アクセントだけ違います：habló（不正解に数えます）"));
        EXPECT_EQ(d->lblResult->text(), shown);
        EXPECT_EQ(d->lblRule->text(), QString::fromUtf8(step.rule));
        // Enter again goes on.
        press(Qt::Key_Return);
    }
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_EQ(focused(), d->cmdAgain);
    EXPECT_EQ(d->lblSummary->text(), QStringLiteral("結果　正解 4　アクセントのみ 1　不正解 1\n"
                                                    "直説法過去　正解 4　アクセントのみ 1　不正解 1"));

    // One answer each in the history, and each item scheduled for the form
    // the table holds.
    study::StudyDatabase db(studyPath());
    EXPECT_EQ(db.answerCount(), 6);
    const auto history = db.history(0, INT64_MAX);
    ASSERT_EQ(history.size(), 6u);
    for (int p = 0; p < Item::Persons; ++p) {
        EXPECT_EQ(history[static_cast<std::size_t>(p)].item, (Item{1, Preterite, p}));
        EXPECT_EQ(history[static_cast<std::size_t>(p)].outcome, Steps[p].outcome);
        EXPECT_EQ(history[static_cast<std::size_t>(p)].grade, study::gradeOf(Steps[p].outcome, accentRight));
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
    EXPECT_EQ(d->lblQuestion->text(), QStringLiteral("hablar ／ 直説法過去 ／ yo"));
    // F2 after the e makes it é, as on the card.
    type("hable");
    press(Qt::Key_F2);
    EXPECT_EQ(d->txtAnswer->text(), QStringLiteral("hablé"));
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
    type("hablé");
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
    // The answers in the database as the held file and WAL have it.
    int answersIn(const support::HeldFile& file, const support::HeldFile& wal)
    {
        const std::string copy = dir + "/held.sqlite";
        support::writeBytes(copy, file.bytes());
        support::writeBytes(copy + "-wal", wal.bytes());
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
    type("hablé");
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    ASSERT_TRUE(d->recording());
    const support::HeldFile heldFile(studyPath());
    const support::HeldFile heldWal(studyPath() + "-wal");
    ASSERT_TRUE(heldFile.held() && heldWal.held());

    const std::optional<std::string> atName = GetParam().act(studyPath(), dir);
    type("hablaste");
    const QStringList boxes = answering({QMessageBox::Ok}, [&] { press(Qt::Key_Return); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromStdString(study::StudyError(study::StudyError::Kind::Replaced, "").message()));
    EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
    EXPECT_FALSE(d->recording());
    backAfterTheBox(d->txtAnswer);
    // The drill goes on to its end, telling nothing more.
    EXPECT_TRUE(answering({}, [&] {
        press(Qt::Key_Return);
        for (const char* typed : {"habló", "hablamos", "hablastéis", "hablaron"}) {
            type(typed);
            press(Qt::Key_Return);
            press(Qt::Key_Return);
        }
    }).isEmpty());
    ASSERT_EQ(d->pages->currentIndex(), 2);
    EXPECT_TRUE(d->lblSummary->text().startsWith(QStringLiteral("結果　正解 6")));
    EXPECT_TRUE(d->lblSummary->text().contains(QStringLiteral("記録されていません")));

    // The file the drill had open took the first answer only; what has
    // the name now took none.
    EXPECT_EQ(answersIn(heldFile, heldWal), 1);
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
    for (const char* typed : {"hablé", "hablaste", "habló", "hablamos", "hablastéis", "hablaron"}) {
        type(typed);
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
        type("hablé");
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
    const char* right[] = {"hablé", "hablaste", "habló", "hablamos", "hablastéis", "hablaron"};
    for (const char* typed : right) {
        type(typed);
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

    // Three days on every item is due; yo comes after them, as a new item
    // whose answer is the stored form.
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
    for (int p : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(d->lblQuestion->text(), QStringLiteral("hablar ／ 直説法過去 ／ ") + QString::fromUtf8(Persons[p]));
        EXPECT_EQ(d->lblProgress->text().contains(QStringLiteral("復習")), p != 0);
        type(p == 0 ? "hable" : right[p]);
        press(Qt::Key_Return);
        EXPECT_EQ(d->lblResult->text(), QStringLiteral("正解"));
        press(Qt::Key_Return);
    }
    study::StudyDatabase db(studyPath());
    EXPECT_EQ(db.state(Item{1, Preterite, 0})->answer, u"hable");
    // The first form's answer stays in the history.
    EXPECT_EQ(db.history(0, INT64_MAX).front().typed, u"hablé");
    EXPECT_EQ(db.answerCount(), 12);
}

} // namespace
