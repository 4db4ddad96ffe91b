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
};

// Every key of the frame as it stands: the menus' access keys, each menu
// item's shortcuts (whoever added the item), the keys the windows and
// their fields take themselves, and any other shortcut or action found
// among the frame's windows. The menus are read, not listed here, so an
// item given a key later appears by itself.
QList<KeyRow> keyRows(QMainWindow& frame);

// キー一覧: the rows above in a table of a tool window of the frame's,
// read again each time the window is shown.
class frmKeys : public QWidget {
public:
    explicit frmKeys(QMainWindow& frame);

    QTableWidget* grdKeys = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    QMainWindow& frame;
};

} // namespace ui
