#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QMainWindow;
class QTableWidget;

namespace ui {

// One line of キー一覧: the keys, what they do, and where they do it.
struct KeyRow {
    QString keys;
    QString action;
    QString place;
    bool operator==(const KeyRow&) const = default;
};

// Every key of the frame as it stands: the menus' access keys, each menu
// item's shortcuts (whoever added the item), the keys the windows and
// their fields take themselves, and any other shortcut or action found
// among the frame's windows. The menus are read, not listed here, so an
// item given a key later appears by itself.
QList<KeyRow> keyRows(QMainWindow& frame);

// キー一覧: the rows above in a table of a tool window of the frame's,
// read again each time the window is shown or chosen again.
class frmKeys : public QWidget {
public:
    explicit frmKeys(QMainWindow& frame);

    // Fills the table, unless the rows are those it shows: the place in
    // the list stays while nothing changed.
    void fill();

    QTableWidget* grdKeys = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QMainWindow& frame;
    QList<KeyRow> shown_;
};

} // namespace ui
