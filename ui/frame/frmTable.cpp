#include "frmTable.h"

#include <cstdio>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/Colors.h"
#include "FileFailure.h"
#include "toolkit/Fonts.h"
#include "toolkit/GridModel.h"
#include "toolkit/MessageBox.h"
#include "toolkit/MdiFrame.h"
#include "ChildWindows.h"
#include "FrameServices.h"
#include "ui/common/Texts.h"
#include "verbdata/FieldCodec.h"
#include "vocabulary/Names.h"

namespace ui {

using namespace toolkit;

namespace {

constexpr int Columns = 6;

// " n", as editing::listForm writes it, into `out` (room for 8 units).
QStringView listNumber(int n, char16_t* out)
{
    char digits[8];
    const int size = std::snprintf(digits, sizeof digits, " %d", n);
    for (int k = 0; k < size; ++k)
        out[k] = static_cast<char16_t>(digits[k]);
    return QStringView(out, size);
}

// A field's half-width cells are its bytes in the file: one for each
// single-byte character (a blank or a filling zero as much as a letter),
// two for each double-byte one.
int halfWidthCells(std::u16string_view field)
{
    return static_cast<int>(verbdata::FieldCodec::local().encodedLength(field));
}

} // namespace

frmTable::frmTable(toolkit::MdiFrame& frame, FrameServices& services, editing::ModRecord& record)
    : ChildForm(&frame, Border::Sizable)
    , main(services)
    , modRecord(record)
{
    setFormName(QStringLiteral("frmTable"));
    setCaption(QStringLiteral("活用一覧表"));
    setBackColor(LightGreen);
    setFont(formFont(MsMincho, 9));

    grdTable = new Grid(Columns, this);
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->setRows(2);
    grdTable->setFont(formFont(MsMincho, 9));
    grdTable->setCellColors(White, SystemWindowText);
    grdTable->setAccessibleName(QStringLiteral("活用一覧表"));
    // The infinitive and the participles are read in Spanish; the free
    // fields' blank headings by the fields' names.
    for (int k = 1; k <= 3; ++k)
        grdTable->setColLanguage(k, toolkit::TextLanguage::Spanish);
    grdTable->setColAccessibleName(4, fromU16(vocabulary::HeadNames[vocabulary::field::Extra1]));
    grdTable->setColAccessibleName(5, fromU16(vocabulary::HeadNames[vocabulary::field::Extra2]));
    connect(grdTable, &Grid::DblClick, this, [this] { grdTable_DblClick(); });
    connect(grdTable, &Grid::KeyPress, this, [this](int key) { grdTable_KeyPress(key); });
    setFocusProxy(grdTable);
    modRecord.attachList(this);
}

void frmTable::Form_Load()
{
    // By the client area the frame has once on the screen: this runs
    // before the window system has framed (or maximised) it.
    placeByClientArea([this] {
        SetTopTwips(0);
        SetLeftTwips(0);
        SetWidthTwips(frame()->ScaleWidth());
        SetHeightTwips(frame()->ScaleHeight() * 3 / 4);
    });

    for (int k = 1; k < Columns; ++k)
        grdTable->setColWidth(k, CellsWidth(halfWidthCells(modRecord.workRecord().fieldView(k - 1))));

    using vocabulary::HeadNames;
    namespace field = vocabulary::field;
    static constexpr std::u16string_view headings[Columns] = {
        u"番号", u"動詞（不定形）", HeadNames[field::PastParticiple], HeadNames[field::PresentParticiple], u"", u""};
    for (int k = 0; k < Columns; ++k) {
        grdTable->setRow(0);
        grdTable->setCol(k);
        grdTable->setText(fromU16(headings[k]));
    }
    grdTable->setRow(1);
    grdTable->setCol(1);
    grdTable->setText(QStringLiteral("[新規登録]"));

    runHandler([this] { fillRows(); });
}

void frmTable::fillRows()
{
    // Every field keeps its own cell, whatever it holds; the rows go in as
    // one batch, built in the form the grid keeps them.
    constexpr int Width = editing::ModRecord::ListFieldWidth;
    toolkit::GridRows rows(Columns);
    char16_t number[8];
    QStringView cells[Columns];
    modRecord.ReadListRows([&](int first, int count, const char16_t* fields) {
        if (first == 1)
            rows.reserve(static_cast<std::size_t>(modRecord.recordCount()));
        for (int i = 0; i < count; ++i) {
            cells[0] = listNumber(first + i, number);
            for (int f = 0; f < editing::ModRecord::ListFields; ++f)
                cells[f + 1] = QStringView(fields + (i * editing::ModRecord::ListFields + f) * Width, Width);
            rows.append(cells, Columns);
        }
    });
    if (rows.size() != 0)
        grdTable->AddItems(std::move(rows), 1);
}

void frmTable::Form_Resize()
{
    grdTable->setGeometry(0, 0, width(), height());
}

void frmTable::Form_QueryUnload(bool& cancel)
{
    // The list lives as long as the program; closing it puts it away.
    cancel = true;
    SetFormState(ChildForm::vbMinimized);
}

void frmTable::grdTable_DblClick() { openCurrentRow(); }

void frmTable::grdTable_KeyPress(int keyAscii)
{
    if (keyAscii == 13)
        openCurrentRow();
}

void frmTable::showRow(int r)
{
    // The view follows the current cell.
    grdTable->setRow(r);
}

void frmTable::openRow(int r)
{
    grdTable->setRow(r);
    openCurrentRow();
}

void frmTable::openCurrentRow()
{
    runHandler([this] {
        const bool listWasCurrent = isActiveChild();
        // Read before a store, which leaves the current cell on its own row.
        const int r = grdTable->Row();
        if (!main.settleCardEdits())
            return;
        // The row opened stays the current one, whatever a store moved.
        grdTable->setRow(r);
        if (modRecord.isBeyondStored(r)) {
            if (MsgBox(QStringLiteral("新しく活用形を追加します"), YesNo) != vbYes)
                return;
            if (!main.addRecordOrTell())
                return;
        } else {
            modRecord.GoToRecord(r);
        }
        main.showCard();
        main.showRecordNumber(modRecord.currentRecord());
        // Restoring the card activates it, which would take the focus into
        // it. The list keeps the focus, so Enter opens the next row at once,
        // and the card stays in front of it to be seen.
        if (listWasCurrent && !hasEnded()) {
            activate();
            main.raiseCard();
        }
    });
}

void frmTable::setCell(int row, int column, const std::u16string& text)
{
    // The current cell ends on the last cell set, as with Row, Col and Text;
    // the view follows once for the whole row, not once a cell.
    grdTable->setRow(row);
    grdTable->setCol(column);
    grdTable->setTextMatrix(row, column, fromU16(text));
}

void frmTable::insertRow(const std::u16string& text, int index)
{
    grdTable->AddItem(fromU16(text), index);
}

void frmTable::removeLastRow(int index)
{
    // The new-entry row goes, and this row becomes it.
    grdTable->setRows(index + 1);
    for (int column = 0; column < Columns; ++column)
        grdTable->setTextMatrix(index, column, column == 1 ? QStringLiteral("[新規登録]") : QString());
}

ChildWindow<frmTable> makeList(toolkit::MdiFrame& frame, FrameServices& services, editing::ModRecord& modRecord)
{
    auto window = std::make_unique<frmTable>(frame, services, modRecord);
    frmTable* made = window.get();
    return {std::move(window), made};
}

void showListRow(frmTable& list, int row) { list.showRow(row); }
void openListRow(frmTable& list, int row) { list.openRow(row); }

} // namespace ui
