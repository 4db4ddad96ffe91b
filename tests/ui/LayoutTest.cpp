// The layouts on the real main window, measured by geometry: the card whole
// at the first start, the tool windows beside it, the history chart's
// labels, the print's margins, and the file dialogs' folders.
#include "support/UiFixture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "support/CaseName.h"
#include "ui/exchange/ExchangeCommands.h"

using namespace uitest;
using Choice = ui::ExchangeCommands::Choice;

namespace {

// The command's standard output; status 0 or a test failure.
std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << command;
        return out;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe.release()), 0) << command;
    return out;
}

// Where the ink of a PDF's first page begins, in points from the page's
// top left, as pdftotext lays out its words.
QPointF firstInk(const std::string& pdf)
{
    const std::string boxes = run("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)")re");
    QPointF least(1e9, 1e9);
    for (std::sregex_iterator m(boxes.begin(), boxes.end(), word), end; m != end; ++m)
        least = QPointF(std::min(least.x(), std::stod((*m)[1])), std::min(least.y(), std::stod((*m)[2])));
    EXPECT_LT(least.y(), 1e9) << "no words in " << pdf;
    return least;
}

class Layout : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Each test a first start: no settings from another.
        QSettings().clear();
    }
    void TearDown() override
    {
        ui::ExchangeCommands::setFileChooser({});
        UiFixture::TearDown();
        QSettings().clear();
    }

    // When the print dialog shows, it is set to print to the file `file`
    // (Qt's own PDF printer) and accepted, as a user does.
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
};

} // namespace

// ---- Print and PDF -------------------------------------------------------------

// What 印刷… puts on paper starts where PDF に書き出す… starts it: the same
// margins, for the card's record and for the list.
TEST_F(Layout, PrintingKeepsThePdfsMargins)
{
    writeRecords(ThreeVerbs);
    start();
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "record");
        const std::string printed = dir + (list ? "/printed-list.pdf" : "/printed.pdf");
        const std::string exported = dir + (list ? "/exported-list.pdf" : "/exported.pdf");
        onPrintDialog(QString::fromStdString(printed));
        EXPECT_TRUE(answering({}, [&] { ui::ExchangeCommands(*frame, *modRecord).print(list); }).isEmpty());
        ui::ExchangeCommands::setFileChooser([&](Choice, QWidget*) { return QString::fromStdString(exported); });
        EXPECT_EQ(answering({QMessageBox::Ok}, [&] { ui::ExchangeCommands(*frame, *modRecord).exportPdf(list); }).size(), 1);
        ASSERT_TRUE(std::filesystem::exists(printed));
        ASSERT_TRUE(std::filesystem::exists(exported));
        const QPointF inkPrinted = firstInk(printed);
        const QPointF inkExported = firstInk(exported);
        // 15 mm is 42.5 points; the words' boxes start a little inside.
        EXPECT_GT(inkExported.y(), 40.0);
        EXPECT_NEAR(inkPrinted.y(), inkExported.y(), 0.5);
        EXPECT_NEAR(inkPrinted.x(), inkExported.x(), 0.5);
    }
}

// ---- The file dialogs' folders ----------------------------------------------------

namespace {

struct FolderStep {
    Choice choice;
    const char* offered; // the folder the dialog opens in, under the test's folder ("" the table's)
    const char* chosen;  // the file the user picks there, or "" to cancel
};

} // namespace

// Each kind of file opens its dialog in the folder the last file of its
// kind was chosen in: CSVs written and read share one, Anki's and the PDFs
// have theirs; a cancelled dialog keeps it, a folder gone gives way to the
// table's, and the next run remembers.
TEST_F(Layout, FileDialogsStartWhereTheLastFileOfTheirKindWas)
{
    writeRecords(ThreeVerbs);
    for (const char* sub : {"/csv", "/anki", "/pdf", "/csv2", "/gone"})
        std::filesystem::create_directories(dir + sub);
    start();
    QString offered;
    QString answer;
    ui::ExchangeCommands::setFolderChooser([&](Choice, QWidget*, const QString& folder) {
        offered = folder;
        return answer;
    });
    const FolderStep steps[] = {
        {Choice::SaveCsv, "", "/csv/table.csv"},
        {Choice::SaveCsv, "/csv", ""},
        {Choice::OpenCsv, "/csv", ""},
        {Choice::SaveAnki, "", "/anki/cards.txt"},
        {Choice::SavePdf, "", "/pdf/card.pdf"},
        {Choice::SaveAnki, "/anki", ""},
        {Choice::SaveCsv, "/csv", "/csv2/again.csv"},
        {Choice::OpenCsv, "/csv2", ""},
        {Choice::SavePdf, "/pdf", "/gone/card.pdf"},
    };
    auto act = [&](Choice choice) {
        ui::ExchangeCommands commands(*frame, *modRecord);
        // Whatever box follows (written, or the import's) is answered.
        guitest::BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::Ok});
        switch (choice) {
        case Choice::SaveCsv: commands.exportCsv(); break;
        case Choice::SaveAnki: commands.exportAnki(); break;
        case Choice::OpenCsv: commands.importCsv(); break;
        case Choice::SavePdf: commands.exportPdf(false); break;
        }
    };
    const QString table = QDir::currentPath();
    for (const FolderStep& step : steps) {
        SCOPED_TRACE(std::string(step.offered) + " then " + step.chosen);
        answer = *step.chosen ? QString::fromStdString(dir + step.chosen) : QString();
        offered.clear();
        act(step.choice);
        EXPECT_EQ(offered, *step.offered ? QString::fromStdString(dir + step.offered) : table);
    }
    // The folder of the last PDF removed: the table's, until another is chosen.
    std::filesystem::remove_all(dir + "/gone");
    answer.clear();
    act(Choice::SavePdf);
    EXPECT_EQ(offered, table);

    // The next run, and the real dialog: it opens in the CSVs' folder.
    frame.reset();
    modRecord.reset();
    start();
    ui::ExchangeCommands::setFileChooser({});
    QString shown;
    auto* timer = new QTimer(frame.get());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    timer->start(10);
    act(Choice::OpenCsv);
    delete timer;
    EXPECT_EQ(shown, QString::fromStdString(dir + "/csv2"));
}
