#pragma once

#include "toolkit/ChildForm.h"
#include "toolkit/Grid.h"
#include "editing/ListView.h"
#include "editing/ModRecord.h"

namespace ui {

class FrameServices;

// The conjugation list: one row per record, and the new-entry row.
class frmTable : public toolkit::ChildForm, public editing::ListView {
public:
    frmTable(toolkit::MdiFrame& frame, FrameServices& main, editing::ModRecord& modRecord);

    void grdTable_DblClick();
    void grdTable_KeyPress(int keyAscii);
    // Row r made the current row, scrolled into view; and opened on the
    // card as a double-click on it does.
    void showRow(int r);
    void openRow(int r);

    // List view operations of record editing.
    void setCell(int row, int column, const std::u16string& text) override;
    void insertRow(const std::u16string& text, int index) override;
    void removeLastRow(int index) override;

    toolkit::Grid* grdTable = nullptr;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(bool& cancel) override;

private:
    void openCurrentRow();
    void fillRows();

    FrameServices& main;
    editing::ModRecord& modRecord;
};

} // namespace ui
