// Reading a CSV through the File menu's import: how the preview says the
// encoding, bounds its list of problems, names the rows by their 不定法, the
// choices it offers and the box after them with its list saved beside the
// CSV, and how files that are no table's CSV are refused with a box. The file is given through the commands'
// chooser seam; the preview and the boxes are answered from the test.

#include "support/UiFixture.h"

#include <functional>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "exchange/FileAccess.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/ModalAnswerer.h"
#include "ui/exchange/ExchangeCommands.h"
#include "ui/exchange/ImportPreview.h"

using namespace uitest;
using Button = QMessageBox::StandardButton;

namespace {

// A CSV line of 53 cells: the given bytes first, the rest empty.
std::string line(std::initializer_list<std::string> cells)
{
    std::string out;
    int count = 0;
    for (const std::string& cell : cells) {
        if (count++)
            out.push_back(',');
        out += cell;
    }
    return out + std::string(static_cast<std::size_t>(53 - count), ',') + "\r\n";
}

class Import : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ui::ExchangeCommands::setFileChooser([this](ui::ExchangeCommands::Choice, QWidget*) { return chosen; });
    }
    void TearDown() override
    {
        ui::ExchangeCommands::setFileChooser({});
        UiFixture::TearDown();
    }

    // The file to import, written with these bytes.
    void choose(const std::string& name, const std::string& bytes)
    {
        support::writeBytes(dir + "/" + name, bytes);
        chosen = QString::fromStdString(dir + "/" + name);
    }

    // When the preview shows, `answer` gets it; it must close it.
    void onPreview(std::function<void(ui::ImportPreview&)> answer)
    {
        auto* timer = new QTimer(frame.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            if (auto* preview = qobject_cast<ui::ImportPreview*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                answer(*preview);
            }
        });
        timer->start(10);
    }

    QString chosen;
};

} // namespace

// coméis in UTF-8 in one row, bebéis with a Latin-1 é in the next: the file
// is read as UTF-8, the preview says so, and only the stray byte's cell is
// named; the row that is whole keeps its accent.
TEST_F(Import, APreviewShowsTheEncodingAndNamesTheCellWithAStrayByte)
{
    writeRecords(ThreeVerbs);
    start();
    choose("in.csv", line({"comer", "comido", "comiendo", "", "", "como", "comes", "come", "comemos", "com\xC3\xA9is"})
                         + line({"beber", "bebido", "bebiendo", "", "", "bebo", "bebes", "bebe", "bebemos", "beb\xE9is"}));
    QString reading;
    QStringList problems;
    onPreview([&](ui::ImportPreview& preview) {
        if (auto* label = preview.findChild<QLabel*>(QStringLiteral("reading")))
            reading = label->text();
        for (int i = 0; i < preview.problems()->count(); ++i)
            problems << preview.problems()->item(i)->text();
        (preview.importButton() ? preview.importButton() : preview.cancelButton())->click();
    });
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFImport")->trigger(); });
    EXPECT_EQ(reading, QStringLiteral("文字コード: UTF-8、区切り文字: コンマ"));
    EXPECT_EQ(problems, QStringList{QStringLiteral("2 行目 (beber) 「直説法現在 5」: 文字として読めないバイトがあります")});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("1 件の活用表を読み込みました。\n\n"
                                                "入らない項目があるため読み込まなかった行 (1 行):\n2 行目 (beber)")});
    ASSERT_EQ(modRecord->recordCount(), 4);
    verbdata::VerbRecord back;
    modRecord->ReadStoredRecord(4, back);
    EXPECT_EQ(back.field(9), padded(u"coméis"));
}

// However many problems a file has, the list shows the first ones and
// counts the rest in its last line.
TEST_F(Import, APreviewListsTheFirstProblemsAndCountsTheRest)
{
    writeRecords(ThreeVerbs);
    start();
    const std::string before = fileBytes();
    std::string csv = line({"ver"});
    for (int i = 0; i < 400; ++i)
        csv += "x,y\r\n";
    choose("in.csv", csv);
    QStringList problems;
    onPreview([&](ui::ImportPreview& preview) {
        for (int i = 0; i < preview.problems()->count(); ++i)
            problems << preview.problems()->item(i)->text();
        preview.cancelButton()->click();
    });
    EXPECT_TRUE(answering({}, [&] { action("mnuFImport")->trigger(); }).isEmpty());
    ASSERT_EQ(problems.size(), static_cast<int>(ui::ImportPreview::ShownProblems) + 1);
    EXPECT_EQ(problems.front(), QStringLiteral("2 行目 (x): 列の数が違います (2 列／53 列)。「現在分詞」から「命令法 6」までの列がありません"));
    EXPECT_EQ(problems[problems.size() - 2], QStringLiteral("301 行目 (x): 列の数が違います (2 列／53 列)。「現在分詞」から「命令法 6」までの列がありません"));
    EXPECT_EQ(problems.back(), QStringLiteral("ほかに 100 件 (全 400 件のうち最初の 300 件を表示しています)"));
    EXPECT_EQ(fileBytes(), before);
}

namespace {

// A clean row, a cell too long, a character without a code, a row short of
// a column, and a faulty row without its 不定法.
std::string mixedCsv()
{
    return line({"hablar", "hablado"}) + line({"comer", "", "", "", "", "", "", "abcdefghijklmnopqrstu", "comemos"})
        + line({"vivir", "", "", "", "", "", "", "", "", "5\xE2\x82\xA9"})
        + "ir" + std::string(51, ',') + "\r\n" // 52 cells
        + line({"", "", "", "\xE2\x82\xA9", "nota"});
}

const QStringList MixedProblems = {
    QStringLiteral("2 行目 (comer) 「直説法現在 3」: 長すぎます (21 文字／20 文字)"),
    QStringLiteral("3 行目 (vivir) 「直説法現在 5」: ファイルに書けない文字があります (「₩」)"),
    QStringLiteral("4 行目 (ir): 列の数が違います (52 列／53 列)。「命令法 6」の列がありません"),
    QStringLiteral("5 行目 (不定法が空) 「追加項目 1」: ファイルに書けない文字があります (「₩」)"),
};

struct ChoiceCase {
    const char* name;
    const char* button; // its objectName in the preview
    int added;
    const char* left;   // what the box names after the count
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { support::printName(c, out); }

const ChoiceCase ChoiceCases[] = {
    {"rows_that_fit", "import", 1,
     "入らない項目があるため読み込まなかった行 (4 行):\n2 行目 (comer)\n3 行目 (vivir)\n4 行目 (ir)\n5 行目 (不定法が空)"},
    {"emptying_cells", "emptyCells", 5, "入らないため空にした項目 (4 件):\n"},
};

class ImportChoosing : public Import, public testing::WithParamInterface<ChoiceCase> {};

} // namespace

// The preview names each faulty cell by row, 不定法 and field and offers
// both ways to take the file; the box after names what was left and saves
// the whole list beside the CSV, never over a file already there.
TEST_P(ImportChoosing, TheBoxNamesWhatWasLeftAndSavesTheList)
{
    const ChoiceCase& c = GetParam();
    writeRecords(ThreeVerbs);
    start();
    choose("in.csv", mixedCsv());
    support::writeBytes(dir + "/in-import-list.txt", "mine");
    QStringList problems;
    QString emptying, importText, emptyingText;
    onPreview([&](ui::ImportPreview& preview) {
        for (int i = 0; i < preview.problems()->count(); ++i)
            problems << preview.problems()->item(i)->text();
        if (auto* label = preview.findChild<QLabel*>(QStringLiteral("emptying")))
            emptying = label->text();
        importText = preview.importButton() ? preview.importButton()->text() : QString();
        emptyingText = preview.emptyingButton() ? preview.emptyingButton()->text() : QString();
        if (QGuiApplication::platformName() == QStringLiteral("xcb") && c.added == 5) {
            // The preview as the learner sees it, for docs/screenshot-import.png.
            QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
            EXPECT_TRUE(preview.grab().save(QStringLiteral(SCREENSHOT_DIR "/import.png")));
        }
        auto* button = preview.findChild<QPushButton*>(QString::fromUtf8(c.button));
        (button ? button : preview.cancelButton())->click();
    });
    QList<guitest::ModalAnswerer::Seen> seen;
    {
        guitest::ModalAnswerer answerer({Button::Save, Button::Ok});
        action("mnuFImport")->trigger();
        answerer.verify();
        seen = answerer.seen();
    }
    EXPECT_EQ(problems, MixedProblems);
    EXPECT_EQ(emptying, QStringLiteral("「入らない項目を空にして読み込む」では、一覧の項目を空にして 5 行すべてを読み込みます"
                                       " (ほかの項目はそのまま、切り詰めません)"));
    EXPECT_EQ(importText, QStringLiteral("入る行だけ読み込む"));
    EXPECT_EQ(emptyingText, QStringLiteral("入らない項目を空にして読み込む"));

    QString done = QStringLiteral("%1 件の活用表を読み込みました。\n\n").arg(c.added) + QString::fromUtf8(c.left);
    if (std::string(c.name) == "emptying_cells")
        done += MixedProblems.join(QLatin1Char('\n'));
    const std::string saved = dir + "/in-import-list-2.txt";
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, QStringLiteral("Tavorin"));
    EXPECT_EQ(seen[0].text, done);
    EXPECT_TRUE(seen[0].buttonTexts.contains(QStringLiteral("一覧を保存"))) << seen[0].buttonTexts.join(u'|').toStdString();
    EXPECT_EQ(seen[1].text, done + QStringLiteral("\n\n一覧を %1 に保存しました。").arg(QString::fromStdString(saved)));
    EXPECT_TRUE(seen[1].buttons == QMessageBox::StandardButtons(QMessageBox::Ok));

    EXPECT_EQ(support::readBytes(dir + "/in-import-list.txt"), "mine");
    const QString list = QString::fromStdString(support::readBytes(saved));
    EXPECT_TRUE(list.startsWith(QStringLiteral("CSV から読み込む: %1/in.csv\n文字コード: UTF-8、区切り文字: コンマ\n"
                                               "%2 件の活用表を読み込みました。\n\n")
                                    .arg(QString::fromStdString(dir))
                                    .arg(c.added)))
        << list.toStdString();
    EXPECT_TRUE(list.endsWith(MixedProblems.join(QLatin1Char('\n')) + QLatin1Char('\n'))) << list.toStdString();

    ASSERT_EQ(modRecord->recordCount(), 3 + c.added);
    verbdata::VerbRecord back;
    modRecord->ReadStoredRecord(4, back);
    EXPECT_EQ(back.field(0), padded(u"hablar"));
    if (c.added == 5) {
        // The too long cell is empty, the rest of its row as the file has it.
        modRecord->ReadStoredRecord(5, back);
        EXPECT_EQ(back.field(0), padded(u"comer"));
        EXPECT_EQ(back.field(7), padded(u""));
        EXPECT_EQ(back.field(8), padded(u"comemos"));
        modRecord->ReadStoredRecord(8, back);
        EXPECT_EQ(back.field(0), padded(u""));
        EXPECT_EQ(back.field(3), padded(u""));
        EXPECT_EQ(back.field(4), padded(u"nota"));
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ImportChoosing, testing::ValuesIn(ChoiceCases), support::caseName);

// The list cannot be written where the CSV was (its folder is gone): the
// box says so and offers it again; the records are in the table.
TEST_F(Import, AListThatCannotBeSavedIsSaid)
{
    writeRecords(ThreeVerbs);
    start();
    std::filesystem::create_directory(dir + "/stick");
    choose("stick/in.csv", mixedCsv());
    onPreview([&](ui::ImportPreview& preview) {
        std::filesystem::remove_all(dir + "/stick");
        preview.emptyingButton()->click();
    });
    QList<guitest::ModalAnswerer::Seen> seen;
    {
        guitest::ModalAnswerer answerer({Button::Save, Button::Ok});
        action("mnuFImport")->trigger();
        answerer.verify();
        seen = answerer.seen();
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].text, seen[0].text + QStringLiteral("\n\n一覧を保存できませんでした。\n%1/stick/in-import-list.txt を開けません"
                                                          "\n理由: フォルダが見つかりません")
                                               .arg(QString::fromStdString(dir)));
    EXPECT_TRUE(seen[1].buttonTexts.contains(QStringLiteral("一覧を保存")));
    EXPECT_EQ(modRecord->recordCount(), 8);
}

// However many rows were left out, the box names the first ten.
TEST_F(Import, TheBoxNamesTheFirstTenAndCountsTheRest)
{
    writeRecords(ThreeVerbs);
    start();
    std::string csv = line({"ver"});
    for (int i = 2; i <= 13; ++i)
        csv += line({"v" + std::to_string(i), "\xE2\x82\xA9"});
    choose("in.csv", csv);
    onPreview([](ui::ImportPreview& preview) { preview.importButton()->click(); });
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFImport")->trigger(); });
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[2], QStringLiteral("入らない項目があるため読み込まなかった行 (12 行):"));
    EXPECT_EQ(lines[3], QStringLiteral("2 行目 (v2)"));
    EXPECT_EQ(lines[12], QStringLiteral("11 行目 (v11)"));
    EXPECT_EQ(lines[13], QStringLiteral("ほか 2 件"));
}

// A file that fits whole: the count alone, nothing offered to save.
TEST_F(Import, ACleanFileIsToldByItsCountAlone)
{
    writeRecords(ThreeVerbs);
    start();
    choose("in.csv", line({"hablar", "hablado"}) + line({"comer"}));
    bool offered = true;
    onPreview([&](ui::ImportPreview& preview) {
        offered = preview.emptyingButton() != nullptr;
        preview.importButton()->click();
    });
    QList<guitest::ModalAnswerer::Seen> seen;
    {
        guitest::ModalAnswerer answerer({Button::Ok});
        action("mnuFImport")->trigger();
        answerer.verify();
        seen = answerer.seen();
    }
    EXPECT_FALSE(offered);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, QStringLiteral("2 件の活用表を読み込みました。"));
    EXPECT_TRUE(seen[0].buttons == QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(std::filesystem::exists(dir + "/in-import-list.txt"));
}

TEST_F(Import, AnUnterminatedQuoteIsSaidOnce)
{
    writeRecords(ThreeVerbs);
    start();
    const std::string before = fileBytes();
    choose("in.csv", line({"ver"}) + "\"visto,\r\n");
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFImport")->trigger(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("2 行目で始まる引用符 (\") が閉じていません")});
    EXPECT_EQ(fileBytes(), before);
}

namespace {

struct RefusedCase {
    const char* name;
    const char* path; // in the test's folder, or absolute
    const char* box;  // after the path
};

void PrintTo(const RefusedCase& c, std::ostream* out) { support::printName(c, out); }

const RefusedCase RefusedCases[] = {
    {"fifo", "fifo.csv", " は通常のファイルではないため、開けません\n理由: 名前付きパイプです"},
    {"device", "/dev/zero", " は通常のファイルではないため、開けません\n理由: デバイスです"},
    {"too_large", "big.csv", " を読み込めません\n理由: ファイルが大きすぎます\n読み込める CSV は 128 MB までです"},
};

class ImportRefused : public Import, public testing::WithParamInterface<RefusedCase> {};

} // namespace

// A FIFO or a device chosen as the CSV is refused at once, not waited on
// or read without end, and a file larger than any table's CSV (made sparse,
// so it costs no disk) is refused before it is read. The table stays as it was.
TEST_P(ImportRefused, WhatIsNoTablesCsvIsRefusedWithABox)
{
    const RefusedCase& c = GetParam();
    writeRecords(ThreeVerbs);
    start();
    const std::string before = fileBytes();
    const std::string path = c.path[0] == '/' ? std::string(c.path) : dir + "/" + c.path;
    if (std::string(c.name) == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (std::string(c.name) == "too_large") {
        support::writeBytes(path, "");
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(exchange::MaxImportBytes) + 1), 0);
    }
    chosen = QString::fromStdString(path);
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFImport")->trigger(); });
    EXPECT_EQ(boxes, QStringList{QString::fromStdString(path) + QString::fromUtf8(c.box)});
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(modRecord->recordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Each, ImportRefused, testing::ValuesIn(RefusedCases), support::caseName);
