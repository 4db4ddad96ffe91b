#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QDialog>
#include <QString>

#include "editing/TableMerge.h"

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTableWidget;

namespace editing {
class ModRecord;
}

namespace ui {

// 活用表を統合: another version of the table (a synchroniser's conflict
// copy beside it, or any table file the user chooses) merged into the open
// one. Every field the two tables hold differently in the records they
// share is listed with both values and a choice (both where they fit, this
// machine's, the other's); the counts of records each side added are
// above. 統合する writes the result in one batch; a conflict copy is then
// set aside under a name that says it was merged, never deleted.
//
// Modal over the frame: the table must stay as compared until it is written.
class frmMerge : public QDialog {
    Q_OBJECT
public:
    // The choice column's entries, in this order.
    enum ChoiceItem { BothItem, OursItem, TheirsItem };

    frmMerge(editing::ModRecord& modRecord, QWidget* parent);
    ~frmMerge() override;

    // ファイル → 活用表を統合…: the card stored if edited, then the first
    // conflict copy beside the table, or the file dialog when there is none.
    static void run(QWidget& frame, editing::ModRecord& modRecord);

    // Loads `path` as the other table; a copy that is torn, foreign, no file
    // or the open table itself is refused in a box: false then.
    bool load(const QString& path);
    // The merge as now chosen, once loaded.
    const editing::TableMerge* merge() const { return merge_.get(); }

    // The file dialog by default; tests give the file themselves.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    QComboBox* copies() const { return copies_; }
    QTableWidget* differences() const { return differences_; }
    QPushButton* mergeButton() const { return merge_button_; }

private:
    void chooseFile();
    void fill();
    // Writes the merge and sets a conflict copy aside, each told in a box.
    void store();

    editing::ModRecord& modRecord_;
    QString path_;
    std::unique_ptr<editing::TableMerge> merge_;
    QLabel* summary_ = nullptr;
    QComboBox* copies_ = nullptr;
    QTableWidget* differences_ = nullptr;
    QPushButton* merge_button_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Tells the user of conflict copies beside the table: at start, and each
// time a new one appears in the table's folder (a watch on it), once for
// each copy, in a box that names them and the menu item that merges them.
class ConflictCopyNotice : public QObject {
    Q_OBJECT
public:
    ConflictCopyNotice(QWidget& frame, std::string tableFileName);
    ~ConflictCopyNotice() override;

    // Looks now; the box when a copy not told of yet is there.
    void check();

private:
    std::string table_;
    QFileSystemWatcher* watch_ = nullptr;
    std::set<std::string> told_;
    bool pending_ = false;
};

} // namespace ui
