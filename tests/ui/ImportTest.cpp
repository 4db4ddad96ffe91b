// Reading a CSV through the File menu's import: how the preview says the
// encoding, bounds its list of problems, and how files that are no table's
// CSV are refused with a box. The file is given through the commands'
// chooser seam; the preview and the boxes are answered from the test.

#include "support/UiFixture.h"

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include "exchange/FileAccess.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"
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
    EXPECT_EQ(boxes, QStringList{QStringLiteral("1 件の活用表を読み込みました。")});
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
