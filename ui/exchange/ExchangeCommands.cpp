#include "ExchangeCommands.h"

#include <cerrno>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "ui/common/Settings.h"
#include "ui/frame/FileFailure.h"
#include "ImportPreview.h"
#include "Printing.h"
#include "exchange/ExchangeFileError.h"
#include "exchange/Export.h"
#include "exchange/FileAccess.h"
#include "services/TableExport.h"
#include "toolkit/MessageBox.h"
#include "vocabulary/Names.h"

namespace ui {

using exchange::ImportPlan;
using toolkit::MsgBox;

namespace {

QString chooseInDialog(ExchangeCommands::Choice choice, QWidget* parent, const QString& folder)
{
    switch (choice) {
    case ExchangeCommands::Choice::SaveCsv:
        return QFileDialog::getSaveFileName(parent, QStringLiteral("CSV に書き出す"), folder + QStringLiteral("/esp_verb.csv"),
                                            QStringLiteral("CSV (*.csv);;すべてのファイル (*)"));
    case ExchangeCommands::Choice::SaveAnki:
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Anki 用に書き出す"),
                                            folder + QStringLiteral("/esp_verb-anki.txt"),
                                            QStringLiteral("テキスト (*.txt);;すべてのファイル (*)"));
    case ExchangeCommands::Choice::SavePdf:
        return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF に書き出す"), folder + QStringLiteral("/esp_verb.pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    case ExchangeCommands::Choice::OpenCsv:
        return QFileDialog::getOpenFileName(parent, QStringLiteral("CSV から読み込む"), folder,
                                            QStringLiteral("CSV (*.csv *.txt *.tsv);;すべてのファイル (*)"));
    }
    return {};
}

ExchangeCommands::FolderChooser& chooser()
{
    static ExchangeCommands::FolderChooser chosen = chooseInDialog;
    return chosen;
}

// The kinds of file whose folders are kept apart: a CSV read in comes from
// where the CSVs are, wherever the PDFs go.
QString kindOf(ExchangeCommands::Choice choice)
{
    switch (choice) {
    case ExchangeCommands::Choice::SaveCsv:
    case ExchangeCommands::Choice::OpenCsv:
        return QStringLiteral("csv");
    case ExchangeCommands::Choice::SaveAnki:
        return QStringLiteral("anki");
    case ExchangeCommands::Choice::SavePdf:
        return QStringLiteral("pdf");
    }
    return {};
}

// The box after an import that left something, with a button that saves
// the full list: true when that button was clicked. A 不定法 may hold
// anything, "<b>" too: the box's text is never markup.
bool boxOfferingTheList(const QString& text)
{
    return toolkit::MsgBoxOffering(text, QStringLiteral("一覧を保存"), QStringLiteral("saveList"));
}

// Writes `bytes` to a new file beside the CSV at `csvPath`, named after it
// ("in.csv" gives "in-import-list.txt", then "in-import-list-2.txt" ...),
// never over a file that is there; its path. FileError on a failure, with
// nothing left behind.
QString saveBeside(const QString& csvPath, std::string_view bytes)
{
    const QFileInfo csv(csvPath);
    const QString stem = csv.absolutePath() + QLatin1Char('/') + csv.completeBaseName() + QStringLiteral("-import-list");
    for (int n = 1;; ++n) {
        const QString path = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".txt");
        const std::string name = path.toStdString();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST && n < 1000)
                continue;
            throw verbdata::FileError(verbdata::FileError::Operation::Open, name, errno);
        }
        const auto fail = [&](verbdata::FileError::Operation operation) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            throw verbdata::FileError(operation, name, error);
        };
        for (std::string_view rest = bytes; !rest.empty();) {
            const ssize_t written = ::write(fd, rest.data(), rest.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                if (written == 0)
                    errno = EIO;
                fail(verbdata::FileError::Operation::Write);
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        if (::fsync(fd) != 0)
            fail(verbdata::FileError::Operation::Sync);
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            throw verbdata::FileError(verbdata::FileError::Operation::Close, name, error);
        }
        return path;
    }
}

} // namespace

void ExchangeCommands::setFileChooser(FileChooser chosen)
{
    if (!chosen) {
        chooser() = chooseInDialog;
        return;
    }
    chooser() = [chosen = std::move(chosen)](Choice choice, QWidget* parent, const QString&) {
        return chosen(choice, parent);
    };
}

void ExchangeCommands::setFolderChooser(FolderChooser chosen)
{
    chooser() = chosen ? std::move(chosen) : chooseInDialog;
}

QString ExchangeCommands::chooseFile(Choice choice)
{
    const QString kind = kindOf(choice);
    // A folder since removed or unplugged gives way to the table's.
    QString folder = Settings::lastFolder(kind);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::currentPath();
    const QString path = chooser()(choice, &frame_, folder);
    if (!path.isEmpty())
        Settings::setLastFolder(kind, QFileInfo(path).absolutePath());
    return path;
}

ExchangeCommands::ExchangeCommands(QWidget& frame, editing::ModRecord& modRecord)
    : frame_(frame)
    , modRecord_(modRecord)
{
}

void ExchangeCommands::storeCardIfEdited()
{
    if (modRecord_.currentRecord() < 1)
        return;
    modRecord_.GatherCard();
    if (modRecord_.workRecord() != modRecord_.savedRecord())
        modRecord_.StoreRecord();
}

exchange::OwnFiles ExchangeCommands::ownFiles() const
{
    return exchange::OwnFiles::beside(modRecord_.dataFile().fileName());
}

bool ExchangeCommands::writtenOrTold(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const exchange::RefusedTarget& e) {
        MsgBox(QString::fromStdString(e.text()));
    } catch (const verbdata::FileError& e) {
        // Only the export's own file failed: the table is as it was.
        MsgBox(failureMessage(e));
    }
    return false;
}

QString ExchangeCommands::chooseTarget(Choice choice)
{
    const QString path = chooseFile(choice);
    if (path.isEmpty())
        return {};
    try {
        exchange::checkTarget(path.toStdString(), ownFiles());
    } catch (const exchange::RefusedTarget& e) {
        MsgBox(QString::fromStdString(e.text()));
        return {};
    }
    return path;
}

void ExchangeCommands::exportTo(Choice choice, services::ExportFormat format)
{
    const QString path = chooseTarget(choice);
    if (path.isEmpty())
        return;
    // Read from the file in blocks as they are written.
    std::int64_t written = 0;
    if (!writtenOrTold([&] { written = services::exportStored(format, modRecord_, path.toStdString(), ownFiles()); }))
        return;
    MsgBox(QStringLiteral("%1 件の活用表を書き出しました。").arg(written));
}

void ExchangeCommands::exportCsv()
{
    exportTo(Choice::SaveCsv, services::ExportFormat::Csv);
}

void ExchangeCommands::exportAnki()
{
    exportTo(Choice::SaveAnki, services::ExportFormat::Anki);
}

void ExchangeCommands::importCsv()
{
    storeCardIfEdited();
    const QString path = chooseFile(Choice::OpenCsv);
    if (path.isEmpty())
        return;
    ImportPlan plan;
    try {
        plan = exchange::planImportFile(path.toStdString(), modRecord_.fileRecordCount());
    } catch (const exchange::ExchangeFileError& e) {
        QString text = failureMessage(e);
        if (e.step() == exchange::ExchangeFileError::Step::TooLarge)
            text += QStringLiteral("\n読み込める CSV は %1 MB までです").arg(exchange::MaxImportBytes >> 20);
        MsgBox(text);
        return;
    } catch (const verbdata::FileError& e) {
        MsgBox(failureMessage(e));
        return;
    } catch (const std::bad_alloc&) {
        // What was planned is let go: the table is as it was.
        MsgBox(QStringLiteral("メモリが足りないため、%1 を読み込めません").arg(path));
        return;
    }
    const ImportPlan::Outcome outcome = plan.outcome();
    if (outcome != ImportPlan::Outcome::Ready && outcome != ImportPlan::Outcome::SomeRowsDoNotFit) {
        // The summary already says where an unreadable file stops.
        MsgBox(QString::fromStdString(plan.summaryText()));
        return;
    }
    ImportPreview preview(plan, &frame_);
    exchange::ImportChoice choice = exchange::ImportChoice::AllRows;
    switch (preview.exec()) {
    case ImportPreview::RowsThatFit: choice = exchange::ImportChoice::RowsThatFit; break;
    case ImportPreview::EmptyingCells: choice = exchange::ImportChoice::EmptyingCells; break;
    case ImportPreview::AllRows: break;
    default: return;
    }
    const auto records = plan.recordsToAppend(choice);
    if (!modRecord_.AppendRecords(records)) {
        MsgBox(QString::fromUtf8(vocabulary::TableFullText));
        return;
    }
    tellImported(plan, choice, path);
}

void ExchangeCommands::tellImported(const ImportPlan& plan, exchange::ImportChoice choice, const QString& csvPath)
{
    const QString done = QString::fromStdString(exchange::doneText(plan, choice, ShownLeft));
    if (exchange::leftTexts(plan, choice, 0).empty()) {
        MsgBox(done);
        return;
    }
    // What was left is offered as a list to keep, until it is saved or the
    // box is closed; a failure to save is said in the box, which offers it again.
    QString said;
    while (boxOfferingTheList(said.isEmpty() ? done : done + QStringLiteral("\n\n") + said)) {
        const std::string text = exchange::leftListText(plan, choice, csvPath.toStdString());
        try {
            const QString saved = saveBeside(csvPath, text);
            MsgBox(done + QStringLiteral("\n\n一覧を %1 に保存しました。").arg(saved));
            return;
        } catch (const verbdata::FileError& e) {
            said = QStringLiteral("一覧を保存できませんでした。\n") + failureMessage(e);
        }
    }
}

void ExchangeCommands::print(bool wholeList)
{
    QPrinter printer(QPrinter::HighResolution);
    // The PDF export's page and margins; the printer's own would start the
    // text a few millimetres from the paper's edge.
    printer.setPageLayout(Printing::pageLayout());
    QPrintDialog dialog(&printer, &frame_);
    dialog.setWindowTitle(QStringLiteral("印刷"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Printed to a file, the PDF goes the export's way: the program's own
    // files refused, the file replaced whole, a pipe not waited on.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QPageLayout layout = printer.pageLayout();
        writePdf(printer.outputFileName(), wholeList, &layout, false);
        return;
    }
    if (wholeList) {
        Printing::paintList(printer, services::storedRecords(modRecord_));
    } else {
        modRecord_.GatherCard();
        Printing::paintRecord(printer, modRecord_.workRecord(), modRecord_.currentRecord());
    }
}

void ExchangeCommands::exportPdf(bool wholeList)
{
    const QString path = chooseTarget(Choice::SavePdf);
    if (path.isEmpty())
        return;
    writePdf(path, wholeList, nullptr, true);
}

void ExchangeCommands::writePdf(const QString& path, bool wholeList, const QPageLayout* layout, bool tellDone)
{
    try {
        exchange::checkTarget(path.toStdString(), ownFiles());
    } catch (const exchange::RefusedTarget& e) {
        MsgBox(QString::fromStdString(e.text()));
        return;
    }
    QByteArray pdf;
    if (wholeList) {
        pdf = Printing::listPdf(services::storedRecords(modRecord_), layout);
    } else {
        modRecord_.GatherCard();
        pdf = Printing::recordPdf(modRecord_.workRecord(), modRecord_.currentRecord(), layout);
    }
    const std::string_view bytes(pdf.constData(), static_cast<std::size_t>(pdf.size()));
    if (!writtenOrTold([&] { exchange::replaceFile(path.toStdString(), bytes, ownFiles()); }))
        return;
    if (tellDone)
        MsgBox(QStringLiteral("PDF に書き出しました。"));
}

} // namespace ui
