#pragma once

#include <functional>

#include <QString>

#include "editing/ModRecord.h"
#include "exchange/ImportPlan.h"
#include "exchange/OwnFiles.h"
#include "services/TableExport.h"

class QPageLayout;
class QWidget;

namespace ui {

// The File menu's exchange commands: the table written out as CSV or as an
// Anki text file, and a CSV read in as records appended after the last.
// An export writes the table as stored and leaves the card's edits on the
// card, unstored (元に戻す still takes them back); the import first stores
// the card when its text differs from the record as read, as the other
// storing commands do. No export writes over the program's own files (the
// table, its journals, the study database): that target is refused in a
// box. A failing export or a file that cannot be read is told in a box and
// changes nothing; a failing append is a data file failure, told and
// ended as every other (the file as before the import). The box after an
// import names the rows left out or the cells left empty (the first
// ShownLeft, then a count) and offers the full list as a text file beside
// the CSV.
class ExchangeCommands {
public:
    enum class Choice { SaveCsv, SaveAnki, OpenCsv, SavePdf };
    static constexpr std::size_t ShownLeft = 10;
    // Asks for the file to write or read; empty when the user cancels.
    using FileChooser = std::function<QString(Choice, QWidget* parent)>;
    // The same, told the folder the dialog opens in: the one a file of that
    // kind was last chosen in (kept in the settings), else the table's.
    using FolderChooser = std::function<QString(Choice, QWidget* parent, const QString& folder)>;

    ExchangeCommands(QWidget& frame, editing::ModRecord& modRecord);

    void exportCsv();
    void exportAnki();
    void importCsv();
    // The card's record as the card shows it, or the whole list as the file
    // holds it: through the print dialog, or to a PDF file.
    void print(bool wholeList);
    void exportPdf(bool wholeList);

    // The file dialog by default; tests give the file themselves. An empty
    // chooser puts the dialog back.
    static void setFileChooser(FileChooser chooser);
    static void setFolderChooser(FolderChooser chooser);

private:
    void storeCardIfEdited();
    // The program's own files beside the open table, which no export writes.
    exchange::OwnFiles ownFiles() const;
    // Runs one write of an export; a refused target or a failure of the
    // export's own file is told in a box (the table is as it was): false then.
    static bool writtenOrTold(const std::function<void()>& write);
    // The chooser's answer for `choice`, or empty when the user cancelled
    // or the target is refused (told in a box).
    QString chooseTarget(Choice choice);
    // The chooser asked, in the folder last used for the kind of file;
    // the folder of what it chose kept for the next time.
    QString chooseFile(Choice choice);
    // The card's record or the list as a PDF file at `path`, on `layout`'s
    // page (A4 when none); a refused target or a failure told in a box, and
    // success too when `tellDone`.
    void writePdf(const QString& path, bool wholeList, const QPageLayout* layout, bool tellDone);
    void exportTo(Choice choice, services::ExportFormat format);
    // The box after an import taken with `choice` from the CSV at `csvPath`.
    void tellImported(const exchange::ImportPlan& plan, exchange::ImportChoice choice, const QString& csvPath);

    QWidget& frame_;
    editing::ModRecord& modRecord_;
};

} // namespace ui
