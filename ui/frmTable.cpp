#include "frmTable.h"

#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "toolkit/Application.h"
#include "toolkit/Colors.h"
#include "FieldCodec.h"
#include "FileFailure.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBox.h"
#include "frmCard.h"
#include "mdiMain.h"

namespace ui {

using namespace toolkit;
using verbdata::VerbRecord;

namespace {

constexpr quint32 LightGreen = 0x0080FF80;
constexpr quint32 White = 0x00FFFFFF;
constexpr quint32 WindowText = 0x80000008;
constexpr int Columns = 6;

QString fromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Filling characters measure as blanks, so a column never shrinks to nothing.
QString measurable(std::u16string_view text)
{
    QString s = fromU16(text);
    s.replace(QChar(u'\0'), QChar(u' '));
    return s;
}

} // namespace

frmTable::frmTable(mdiMain& mainWindow, editing::ModRecord& record)
    : ChildForm(&mainWindow, Border::Sizable)
    , main(mainWindow)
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
    grdTable->setCellColors(White, WindowText);
    connect(grdTable, &Grid::DblClick, this, [this] { grdTable_DblClick(); });
    connect(grdTable, &Grid::KeyPress, this, [this](int key) { grdTable_KeyPress(key); });
    setFocusProxy(grdTable);
    modRecord.attachList(this);
}

void frmTable::Form_Load()
{
    setTop(0);
    setLeft(0);
    setWidth(main.ScaleWidth());
    setHeight(main.ScaleHeight() * 3 / 4);

    for (int k = 1; k < Columns; ++k)
        grdTable->setColWidth(k, TextWidth(measurable(modRecord.WorkRecord.fieldView(k - 1))));

    static const char16_t* headings[Columns] = {u"番号", u"動詞（不定形）", u"過去分詞", u"現在分詞", u"", u""};
    for (int k = 0; k < Columns; ++k) {
        grdTable->setRow(0);
        grdTable->setCol(k);
        grdTable->setText(QString::fromUtf16(headings[k]));
    }
    grdTable->setRow(1);
    grdTable->setCol(1);
    grdTable->setText(QStringLiteral("[新規登録]"));

    runHandler([this] { fillRows(); });
}

void frmTable::fillRows()
{
    const std::int64_t count = modRecord.fileRecordCount();
    modRecord.RecordCount = static_cast<std::int16_t>(count);
    if (count == 0)
        return;

    // Every field keeps its own cell, whatever it holds; the rows go in as
    // one batch. Only the list's five fields are decoded, and the file is
    // read in large blocks.
    const int recordLength = modRecord.RecordLength;
    constexpr std::int64_t BlockRecords = 2048;
    std::vector<char> block(static_cast<std::size_t>(BlockRecords * recordLength));
    QList<QStringList> rows;
    rows.reserve(static_cast<qsizetype>(count));
    VerbRecord head;
    for (std::int64_t first = 1; first <= count; first += BlockRecords) {
        const std::int64_t n = std::min(BlockRecords, count - first + 1);
        const std::size_t got = modRecord.DataFile.readRaw(first, n, block.data());
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got),
                  block.begin() + static_cast<std::ptrdiff_t>(n * recordLength), ' ');
        for (std::int64_t i = 0; i < n; ++i) {
            const char* raw = block.data() + i * recordLength;
            QStringList cells;
            cells.reserve(Columns);
            cells.append(fromU16(editing::listForm(static_cast<int>(first + i))));
            for (int f = 0; f < 5; ++f) {
                verbdata::VerbFile::decodeField(raw, f, head);
                cells.append(fromU16(head.fieldView(f)));
            }
            rows.append(std::move(cells));
        }
    }
    // The list reads every record through the working record: it ends
    // holding the last one.
    modRecord.DataFile.read(count, modRecord.WorkRecord);
    grdTable->AddItems(rows, 1);
}

void frmTable::Form_Resize()
{
    grdTable->setGeometry(0, 0, width(), height());
}

void frmTable::Form_QueryUnload(bool& cancel)
{
    // The list lives as long as the program; closing it puts it away.
    cancel = true;
    setWindowState(ChildForm::vbMinimized);
}

void frmTable::grdTable_DblClick() { openCurrentRow(); }

void frmTable::grdTable_KeyPress(int keyAscii)
{
    if (keyAscii == 13)
        openCurrentRow();
}

void frmTable::openCurrentRow()
{
    runHandler([this] {
        const bool listWasCurrent = main.area()->currentSubWindow() == subWindow();
        const int r = grdTable->Row();
        if (modRecord.isBeyondStored(r)) {
            if (MsgBox(QStringLiteral("新しく活用形を追加します"), YesNo) != vbYes)
                return;
            if (!main.addRecordOrTell())
                return;
        } else {
            modRecord.CurrentRecord = static_cast<std::int16_t>(r);
            modRecord.LoadRecord();
        }
        main.card().setWindowState(ChildForm::vbNormal);
        main.lblRecordNumber->setCaption(QString::number(modRecord.CurrentRecord));
        main.hsbRecordNumber->setValue(modRecord.CurrentRecord);
        // Restoring the card activates it, which would take the focus into
        // it. The list keeps the focus, so Enter opens the next row at once,
        // and the card stays in front of it to be seen.
        if (listWasCurrent && !hasEnded()) {
            main.area()->setActiveSubWindow(subWindow());
            main.card().subWindow()->raise();
        }
    });
}

void frmTable::setCell(int row, int column, const std::u16string& text)
{
    grdTable->setRow(row);
    grdTable->setCol(column);
    grdTable->setText(fromU16(text));
}

void frmTable::insertRow(const std::u16string& text, int index)
{
    grdTable->AddItem(fromU16(text), index);
}

} // namespace ui
