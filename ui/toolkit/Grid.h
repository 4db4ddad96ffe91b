#pragma once

#include <QList>
#include <QStringList>
#include <QTableView>
#include <QtGlobal>

#include <map>

#include "Accessible.h"

namespace toolkit {

class GridModel;
class GridRows;

// A grid with a fixed heading row 0 and heading column 0, addressed in grid terms.
// The headings are the view's header sections, so they stay in place while the
// body scrolls; the corner cell's text is painted on the corner button.
//
// Row and Col keep their numbers when rows are inserted: the current cell stays
// at the same row index, as row n always stands for the same place in the grid.
// Setting Row and Col moves the view's current cell once, when a text is set
// there or the grid next gets an event, not at each step: a row's six cells
// are set in a row's time, not in twelve moves of the view.
class Grid : public QTableView {
    Q_OBJECT
public:
    Grid(int cols, QWidget* parent = nullptr);

    GridModel* gridModel() const { return m_model; }

    int Rows() const;
    void setRows(int rows);
    int Cols() const;

    // Current cell; 0 addresses a heading, so Text can set the headings.
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);

    QString Text() const;
    void setText(const QString& text);
    QString TextMatrix(int row, int col) const;
    // Sets any cell's text; the current cell stays where it is.
    void setTextMatrix(int row, int col, const QString& text);

    void setColWidth(int col, int twips);
    int ColWidth(int col) const;

    // Inserts one row before grid row `index`; its cells are `text` split at tabs.
    void AddItem(const QString& text, int index);
    // Inserts many rows before grid row `index` in one go.
    void AddItems(const QList<QStringList>& rows, int index);
    void AddItems(GridRows&& rows, int index);

    void setCellColors(quint32 back, quint32 fore);

    // What a screen reader says for a blank heading of column `col`.
    void setColAccessibleName(int col, const QString& name);
    // The language a screen reader speaks column `col`'s cells in.
    void setColLanguage(int col, TextLanguage language);
    const TextLanguage* colLanguage(int col) const;

    // Scrolls the body only up or down while the program moves the current
    // cell, so the columns stay where the user left them.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void DblClick();
    // The character code: 13 for Return and Enter.
    void KeyPress(int keyAscii);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentMoved(const QModelIndex& current);
    void syncLater();
    void syncCurrent();
    void updateRowHeight();
    void followDesktop();
    void rowHeadingPressed(int row);

    // First, so that it is set before creating the model sends the grid its
    // first event.
    bool m_syncPending = false;
    GridModel* m_model;
    QWidget* m_corner = nullptr;
    int m_row = 1;
    int m_col = 1;
    // Set while the program moves the current cell (and, for a grid not yet
    // shown, until the view scrolls to it as it is shown).
    bool m_keepColumns = false;
    bool m_keepColumnsOnShow = false;
    std::map<int, TextLanguage> m_languages;
};

} // namespace toolkit
