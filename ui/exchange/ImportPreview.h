#pragma once

#include <QDialog>

#include "exchange/ImportPlan.h"

class QListWidget;
class QPushButton;

namespace ui {

// What an import would do, shown before anything is written: the summary,
// the encoding and separator the file was read with, and the cells that
// cannot be kept, by row, 不定法 and column name (the first ShownProblems
// of them, then how many more). The buttons are "すべて読み込む" when every
// row fits; when some do not, "入る行だけ読み込む" (when at least one fits)
// and "入らない項目を空にして読み込む" (when the table has room for every
// row), with a line saying what the latter does; and "キャンセル".
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    enum Choice { Cancelled = 0, AllRows = 1, RowsThatFit = 2, EmptyingCells = 3 };
    static constexpr std::size_t ShownProblems = 300;

    ImportPreview(const exchange::ImportPlan& plan, QWidget* parent);

    QListWidget* problems() const { return problems_; }
    // "すべて読み込む" or "入る行だけ読み込む"; null when the plan offers neither.
    QPushButton* importButton() const { return import_; }
    // "入らない項目を空にして読み込む"; null when the plan does not offer it.
    QPushButton* emptyingButton() const { return emptying_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QListWidget* problems_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* emptying_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace ui
