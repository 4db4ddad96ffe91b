// The File menu's export and import commands on the real main window: the
// file given through the commands' chooser seam, the import's preview
// answered by clicking its real buttons, every box answered by the modal
// answerer.

#include "support/UiFixture.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "exchange/CsvWriter.h"
#include "exchange/Export.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/FileSnapshot.h"
#include "toolkit/CommandButton.h"
#include "toolkit/Grid.h"
#include "toolkit/TextField.h"
#include "ui/frame/frmCard.h"
#include "ui/exchange/ExchangeCommands.h"
#include "ui/exchange/ImportPreview.h"
#include "verbdata/VerbFile.h"

using namespace uitest;
using Button = QMessageBox::StandardButton;

namespace {

verbdata::VerbRecord recordOf(std::initializer_list<std::u16string_view> fields)
{
    verbdata::VerbRecord record;
    int i = 0;
    for (std::u16string_view field : fields)
        record.setField(i++, field);
    for (; i < verbdata::VerbRecord::FieldCount; ++i)
        record.setField(i, u"");
    return record;
}

// The text of a PDF file as pdftotext reads it.
std::string pdfText(const std::string& pdf)
{
    std::string out;
    if (FILE* pipe = popen(("pdftotext '" + pdf + "' -").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    return out;
}

class Exchange : public UiFixture {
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

    // When the print dialog shows, it is set to print to the file `file`
    // (Qt's own PDF printer) and accepted.
    void onPrintDialog(const QString& file)
    {
        auto* timer = new QTimer(frame.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, file] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(printers, nullptr);
            ASSERT_NE(name, nullptr);
            const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
            ASSERT_GE(pdf, 0);
            printers->setCurrentIndex(pdf);
            name->setText(file);
            dialog->accept();
        });
        timer->start(10);
    }

    QString chosen;
};

} // namespace

TEST_F(Exchange, ExportsTheStoredTableAsCsvAndForAnki)
{
    writeRecords(ThreeVerbs);
    start();
    chosen = QString::fromStdString(dir + "/table.csv");
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFCsv")->trigger(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("3 件の活用表を書き出しました。")});
    const std::string csv = support::readBytes(dir + "/table.csv");
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(csv.find("不定法"), std::string::npos);

    chosen = QString::fromStdString(dir + "/anki.txt");
    answering({Button::Ok}, [&] { action("mnuFAnki")->trigger(); });
    EXPECT_EQ(support::readBytes(dir + "/anki.txt").rfind("#separator:tab\n", 0), 0u);
}

// A target that cannot be written is told, and neither the table nor any
// file changes; a cancelled dialog does nothing at all.
TEST_F(Exchange, AFailedOrCancelledExportChangesNothing)
{
    writeRecords(ThreeVerbs);
    start();
    const std::string before = fileBytes();
    chosen = QString::fromStdString(dir + "/missing/table.csv");
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFCsv")->trigger(); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("table.csv"))) << boxes[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
    chosen.clear();
    EXPECT_TRUE(answering({}, [&] { action("mnuFAnki")->trigger(); }).isEmpty());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(frame->isHidden());
}

// ---------------------------------------------------------------------------
// No export writes over the program's own files, however the chosen name
// spells them: each writer refuses in a box, and every file stays as it was.

namespace {

struct OwnFileCase {
    const char* name;
    const char* file;
};
const OwnFileCase OwnFileCases[] = {
    {"Table", "esp_verb.dat"},
    {"Journal", "esp_verb.dat-journal"},
    {"SetAsideJournal", "esp_verb.dat-journal.invalid-20261221-010203"},
    {"StudyDatabase", "esp_verb.study.sqlite"},
    {"StudyLog", "esp_verb.study.sqlite-wal"},
    {"StudyIndex", "esp_verb.study.sqlite-shm"},
};
void PrintTo(const OwnFileCase& c, std::ostream* os) { *os << c.name; }
enum class Spelling { Plain, Dot, DotDot, SymbolicLink };
const std::pair<const char*, Spelling> Spellings[] = {
    {"Plain", Spelling::Plain}, {"Dot", Spelling::Dot}, {"DotDot", Spelling::DotDot}, {"SymbolicLink", Spelling::SymbolicLink}};

std::map<std::string, support::FileSnapshot> snapshot(const std::string& folder)
{
    std::map<std::string, support::FileSnapshot> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[e.path().string()] = support::FileSnapshot::of(e.path().string());
    return files;
}

class OwnFileTarget : public Exchange,
                      public testing::WithParamInterface<std::tuple<OwnFileCase, std::pair<const char*, Spelling>>> {};

} // namespace

TEST_P(OwnFileTarget, IsRefusedByEveryExportInABox)
{
    const auto& [own, spelling] = GetParam();
    writeRecords(ThreeVerbs);
    for (const char* name : {"esp_verb.dat-journal.invalid-20261221-010203", "esp_verb.study.sqlite",
                             "esp_verb.study.sqlite-wal", "esp_verb.study.sqlite-shm"})
        support::writeBytes(dir + "/" + name, std::string("kept ") + name);
    std::filesystem::create_directory(dir + "/sub");
    start();
    // The session's journal is there now, beside the table.
    ASSERT_TRUE(std::filesystem::exists(dir + "/esp_verb.dat-journal"));
    switch (spelling.second) {
    case Spelling::Plain: chosen = QString::fromStdString(dir + "/" + own.file); break;
    case Spelling::Dot: chosen = QString::fromStdString(dir + "/./" + own.file); break;
    case Spelling::DotDot: chosen = QStringLiteral("sub/../") + QString::fromUtf8(own.file); break;
    case Spelling::SymbolicLink:
        std::filesystem::create_symlink(std::string("../") + own.file, dir + "/sub/export.csv");
        chosen = QString::fromStdString(dir + "/sub/export.csv");
        break;
    }
    const auto before = snapshot(dir);

    for (const char* command : {"mnuFCsv", "mnuFAnki", "mnuFPdf", "mnuFPrint"}) {
        SCOPED_TRACE(command);
        // The print dialog takes a relative name from the home folder.
        const bool printing = std::string_view(command) == "mnuFPrint";
        const QString name = printing ? QDir(QString::fromStdString(dir)).filePath(chosen) : chosen;
        if (printing)
            onPrintDialog(name);
        const QStringList boxes = answering({Button::Ok}, [&] { action(command)->trigger(); });
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(name + QStringLiteral(" には書き出せません"))) << boxes[0].toStdString();
        EXPECT_EQ(snapshot(dir), before) << "a file changed";
    }
    EXPECT_FALSE(frame->isHidden());
    // The table is still the program's to store into.
    verbo(0)->setText(QStringLiteral("vivir"));
    modRecord->StoreRecord();
    verbdata::VerbRecord back;
    modRecord->ReadStoredRecord(modRecord->currentRecord(), back);
    EXPECT_EQ(back.field(0), padded(u"vivir"));
}

INSTANTIATE_TEST_SUITE_P(Each, OwnFileTarget, testing::Combine(testing::ValuesIn(OwnFileCases), testing::ValuesIn(Spellings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).first;
                         });

// Printed to a file through the print dialog, the list is a whole PDF.
TEST_F(Exchange, PrintingToAFileWritesAWholePdf)
{
    writeRecords(ThreeVerbs);
    start();
    onPrintDialog(QString::fromStdString(dir + "/printed.pdf"));
    EXPECT_TRUE(answering({}, [&] { ui::ExchangeCommands(*frame, *modRecord).print(true); }).isEmpty());
    const std::string pdf = support::readBytes(dir + "/printed.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdfText(dir + "/printed.pdf").find("comer"), std::string::npos);
}

// An export writes the table as stored; the card's edits stay on the card,
// unstored, whether the dialog is cancelled or the file written, and
// 元に戻す takes them back. Printing the card shows what the card shows.
TEST_F(Exchange, ExportsWriteWhatIsStoredAndLeaveTheCardsEdits)
{
    writeRecords({{{u"amar", u"amado", u"amando", u"", u"", u"amo"}}, {{u"comer"}}});
    start();
    // The card at hand, its field focused, before anything is typed: a
    // focus arriving later would find the edit already there.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->cmdSelectForm_Click(1);
    frame->card().Show();
    verbo(5)->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return verbo(5)->hasFocus(); }));
    const std::string stored = fileBytes();
    ASSERT_EQ(verbo(5)->text(), QStringLiteral("amo"));
    verbo(5)->setText(QStringLiteral("editado"));

    struct Run {
        const char* command;
        const char* file; // empty: the dialog is cancelled
    };
    for (const Run& run : {Run{"mnuFCsv", ""}, Run{"mnuFAnki", ""}, Run{"mnuFCsv", "table.csv"}, Run{"mnuFAnki", "anki.txt"}}) {
        SCOPED_TRACE(std::string(run.command) + " " + run.file);
        chosen = *run.file ? QString::fromStdString(dir + "/" + run.file) : QString();
        answering(*run.file ? QList<Button>{Button::Ok} : QList<Button>{}, [&] { action(run.command)->trigger(); });
        EXPECT_EQ(fileBytes(), stored);
        EXPECT_EQ(verbo(5)->text(), QStringLiteral("editado"));
        if (*run.file) {
            const std::string written = support::readBytes(dir + "/" + run.file);
            EXPECT_EQ(written.find("editado"), std::string::npos);
            EXPECT_NE(written.find("amo"), std::string::npos);
        }
    }

    chosen = QString::fromStdString(dir + "/card.pdf");
    ASSERT_EQ(answering({Button::Ok}, [&] { ui::ExchangeCommands(*frame, *modRecord).exportPdf(false); }).size(), 1);
    EXPECT_EQ(fileBytes(), stored);
    EXPECT_NE(pdfText(dir + "/card.pdf").find("editado"), std::string::npos);

    QTest::mouseClick(cmdSelectCard(4), Qt::LeftButton);
    EXPECT_EQ(verbo(5)->text(), QStringLiteral("amo"));
    EXPECT_EQ(fileBytes(), stored);
}

namespace {

struct ImportCase {
    const char* name;
    bool onlyFitting;      // one row has a cell too long for its field
    bool cancel;
    const char* button;    // the import button the preview offers
    int added;
};

void PrintTo(const ImportCase& c, std::ostream* out) { support::printName(c, out); }

const ImportCase ImportCases[] = {
    {"every_row_fits", false, false, "すべて読み込む", 2},
    {"rows_that_fit", true, false, "入る行だけ読み込む", 1},
    {"cancelled", true, true, "入る行だけ読み込む", 0},
};

class ImportThroughTheMenu : public Exchange, public testing::WithParamInterface<ImportCase> {};

} // namespace

TEST_P(ImportThroughTheMenu, ShowsThePlanThenAppendsAfterTheLast)
{
    const ImportCase& c = GetParam();
    writeRecords(ThreeVerbs);
    start();
    const std::string before = fileBytes();
    const std::vector<verbdata::VerbRecord> rows = {
        recordOf({u"añadir", u"añadido", u"añadiendo", u"足す"}),
        recordOf({u"hablar", u"hablado"}),
    };
    chosen = QString::fromStdString(dir + "/in.csv");
    std::string csv = exchange::csvText(std::span(rows).first(1));
    // A record cannot hold the long cell, so that row is written by hand.
    csv += c.onlyFitting ? "desenvolvimientoslargos,hablado" : "hablar,hablado";
    csv += std::string(51, ',') + "\r\n";
    support::writeBytes(dir + "/in.csv", csv);

    QStringList problems;
    onPreview([&](ui::ImportPreview& preview) {
        for (int i = 0; i < preview.problems()->count(); ++i)
            problems << preview.problems()->item(i)->text();
        ASSERT_NE(preview.importButton(), nullptr);
        EXPECT_EQ(preview.importButton()->text(), QString::fromUtf8(c.button));
        (c.cancel ? preview.cancelButton() : preview.importButton())->click();
    });
    const QStringList boxes = answering(c.cancel ? QList<Button>{} : QList<Button>{Button::Ok},
                                        [&] { action("mnuFImport")->trigger(); });

    if (c.onlyFitting) {
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QStringLiteral("3 行目"))) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains(QStringLiteral("不定法"))) << problems[0].toStdString();
    } else {
        EXPECT_TRUE(problems.isEmpty());
    }
    EXPECT_EQ(fileBytes().size(), before.size() + static_cast<std::size_t>(c.added) * RecordBytes);
    EXPECT_EQ(fileBytes().substr(0, before.size()), before);
    EXPECT_EQ(modRecord->recordCount(), 3 + c.added);
    EXPECT_EQ(scrollBar()->Max(), 3 + c.added);
    if (c.added > 0) {
        // The row left out is named after the count.
        const QString left = c.onlyFitting ? QStringLiteral("\n\n入らない項目があるため読み込まなかった行 (1 行):\n"
                                                             "3 行目 (desenvolvimientoslargos)")
                                           : QString();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("%1 件の活用表を読み込みました。").arg(c.added) + left});
        EXPECT_EQ(grid()->TextMatrix(4, 1), q(padded(u"añadir")));
        EXPECT_EQ(grid()->TextMatrix(4, 4), q(padded(u"足す")));
        verbdata::VerbRecord back;
        modRecord->ReadStoredRecord(4, back);
        EXPECT_EQ(back, rows[0]);
    } else {
        EXPECT_TRUE(boxes.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ImportThroughTheMenu, testing::ValuesIn(ImportCases), support::caseName);

// A table written out as CSV and read into a new, empty table through the
// menu gives the same file byte for byte: the record the empty table starts
// with, added and not stored, is the first one the import fills.
TEST_F(Exchange, ATableReadIntoAnEmptyOneGivesTheSameFile)
{
    writeRecords({
        {{u"añadir", u"añadido", u"añadiendo", u"足す", u"", u"añado", u"añades"}},
        {{u"desenvolverse12345678", u"desenvuelto", u"\"con\" comillas", u"a,b\tc", u"漢字かな交じり文字列"}},
        {{u"ver"}},
    });
    const std::string before = fileBytes();
    {
        std::vector<verbdata::VerbRecord> records(3);
        verbdata::VerbFile file;
        file.open(dir + "/esp_verb.dat", RecordBytes);
        for (int n = 1; n <= 3; ++n)
            file.read(n, records[static_cast<std::size_t>(n - 1)]);
        file.close();
        exchange::exportCsv(records, folder.file("table.csv"), {});
    }
    std::filesystem::remove(dir + "/esp_verb.dat");
    start({Button::Ok});
    chosen = QString::fromStdString(folder.file("table.csv"));
    onPreview([](ui::ImportPreview& preview) { preview.importButton()->click(); });
    const QStringList boxes = answering({Button::Ok}, [&] { action("mnuFImport")->trigger(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("3 件の活用表を読み込みました。")});
    EXPECT_TRUE(fileBytes() == before) << "the two data files differ";
    EXPECT_EQ(modRecord->recordCount(), 3);
    EXPECT_EQ(grid()->TextMatrix(2, 4), q(padded(u"a,b\tc")));
}
