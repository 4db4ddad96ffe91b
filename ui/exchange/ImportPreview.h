#pragma once

#include <QDialog>

#include "exchange/ImportPlan.h"

class QListWidget;
class QPushButton;

namespace ui {

// What an import would do, shown before anything is written: the summary,
// the encoding and separator the file was read with, and the cells that
// cannot be kept, by row and column name (the first ShownProblems of them,
// then how many more). The buttons
// are "すべて読み込む" when every row fits, "入る行だけ読み込む" when some
// rows do not (and at least one does), and "キャンセル".
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    enum Choice { Cancelled = 0, AllRows = 1, RowsThatFit = 2 };
    static constexpr std::size_t ShownProblems = 300;

    ImportPreview(const exchange::ImportPlan& plan, QWidget* parent);

    QListWidget* problems() const { return problems_; }
    // Null when the plan does not offer it.
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QListWidget* problems_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace ui
