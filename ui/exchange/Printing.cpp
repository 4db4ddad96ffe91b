#include "Printing.h"

#include <algorithm>
#include <functional>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "ui/common/Texts.h"
#include "toolkit/Fonts.h"
#include "vocabulary/Names.h"

namespace ui {

namespace {

using verbdata::VerbRecord;
using namespace vocabulary;

QString text(const VerbRecord& record, int field) { return fromU16(verbdata::withoutFilling(record.fieldView(field))); }
QString name(std::u16string_view n) { return fromU16(n); }

QFont font(QPaintDevice& device, double points, bool bold = false)
{
    QFont f = toolkit::formFont(toolkit::MsMincho, points);
    f.setBold(bold);
    // Sizes in points of the page, whatever the device's resolution.
    f.setPointSizeF(points);
    (void)device;
    return f;
}

void setUpPdf(QPdfWriter& writer, const QString& title)
{
    writer.setPageLayout(Printing::pageLayout());
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tavorin"));
}

QByteArray pdfOf(const QString& title, const std::function<void(QPagedPaintDevice&)>& paint, const QPageLayout* layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setUpPdf(writer, title);
        if (layout)
            writer.setPageLayout(*layout);
        paint(writer);
    }
    buffer.close();
    return bytes;
}

} // namespace

QPageLayout Printing::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

void Printing::paintRecord(QPagedPaintDevice& device, const VerbRecord& record, int number)
{
    QPainter painter(&device);
    const double width = device.width();
    const double dpi = device.logicalDpiY();
    const double mm = dpi / 25.4;

    const QFont titleFont = font(device, 16, true);
    const QFont headFont = font(device, 11, true);
    const QFont bodyFont = font(device, 11);
    const double line = QFontMetricsF(bodyFont, &device).height() * 1.35;

    double y = 0;
    painter.setFont(titleFont);
    const double titleHeight = QFontMetricsF(titleFont, &device).height();
    painter.drawText(QRectF(0, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("活用表 %1　%2").arg(number).arg(text(record, 0)));
    y += titleHeight + 4 * mm;

    // The infinitive, the participles and the free fields, a name and a value each.
    const double nameWidth = 40 * mm;
    for (int field = 0; field < VerbRecord::FirstForm; ++field) {
        painter.setFont(headFont);
        painter.drawText(QRectF(0, y, nameWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                         name(fieldName(field)));
        painter.setFont(bodyFont);
        painter.drawText(QRectF(nameWidth, y, width - nameWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                         text(record, field));
        y += line;
    }
    y += 4 * mm;

    // The tenses two to a row, as the card sets them side by side.
    const double columnWidth = width / 2;
    // The forms start past the widest person, ellos/ellas/ustedes.
    double personWidth = 28 * mm;
    for (const std::u16string_view person : PersonNames)
        personWidth = std::max(personWidth, QFontMetricsF(bodyFont, &device).horizontalAdvance(name(person)) + 3 * mm);
    const double blockHeight = line * (1 + PersonCount) + 4 * mm;
    for (int tense = 0; tense < TenseCount; ++tense) {
        const double x = (tense % 2) * columnWidth;
        double by = y + (tense / 2) * blockHeight;
        painter.setFont(headFont);
        painter.drawText(QRectF(x, by, columnWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                         name(TenseNames[static_cast<std::size_t>(tense)]));
        painter.drawLine(QPointF(x, by + line), QPointF(x + columnWidth - 6 * mm, by + line));
        by += line;
        painter.setFont(bodyFont);
        for (int person = 0; person < PersonCount; ++person) {
            painter.drawText(QRectF(x, by, personWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                             name(vocabulary::personName(tense, person)));
            painter.drawText(QRectF(x + personWidth, by, columnWidth - personWidth, line),
                             Qt::AlignLeft | Qt::AlignVCenter, text(record, fieldOf(tense, person)));
            by += line;
        }
    }
}

void Printing::paintList(QPagedPaintDevice& device, std::span<const VerbRecord> records)
{
    QPainter painter(&device);
    const double width = device.width();
    const double height = device.height();
    const double mm = device.logicalDpiY() / 25.4;

    const QFont headFont = font(device, 9, true);
    const QFont bodyFont = font(device, 9);
    const double line = QFontMetricsF(bodyFont, &device).height() * 1.3;
    const double footer = line * 1.5;
    const int perPage = std::max(1, static_cast<int>((height - footer) / line) - 1);
    const int pages = std::max<int>(1, static_cast<int>((records.size() + perPage - 1) / perPage));

    // 番号 narrow, the five fields sharing the rest.
    const double numberWidth = 14 * mm;
    const double fieldWidth = (width - numberWidth) / 5;
    auto cell = [&](int column, double y, const QString& value, Qt::Alignment align) {
        const double x = column == 0 ? 0 : numberWidth + (column - 1) * fieldWidth;
        const double w = column == 0 ? numberWidth - 2 * mm : fieldWidth - 1 * mm;
        painter.drawText(QRectF(x, y, w, line), align | Qt::AlignVCenter, value);
    };

    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        double y = 0;
        painter.setFont(headFont);
        cell(0, y, QStringLiteral("番号"), Qt::AlignRight);
        for (int field = 0; field < VerbRecord::FirstForm; ++field)
            cell(field + 1, y, name(fieldName(field)), Qt::AlignLeft);
        y += line;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        painter.setFont(bodyFont);
        const std::size_t first = static_cast<std::size_t>(page) * static_cast<std::size_t>(perPage);
        const std::size_t end = std::min(records.size(), first + static_cast<std::size_t>(perPage));
        for (std::size_t i = first; i < end; ++i) {
            cell(0, y, QString::number(i + 1), Qt::AlignRight);
            for (int field = 0; field < VerbRecord::FirstForm; ++field)
                cell(field + 1, y, text(records[i], field), Qt::AlignLeft);
            y += line;
        }
        painter.drawText(QRectF(0, height - line, width, line), Qt::AlignHCenter | Qt::AlignVCenter,
                         QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
    }
}

QByteArray Printing::recordPdf(const VerbRecord& record, int number, const QPageLayout* layout)
{
    return pdfOf(QStringLiteral("活用表 %1").arg(number),
                 [&](QPagedPaintDevice& device) { paintRecord(device, record, number); }, layout);
}

QByteArray Printing::listPdf(std::span<const VerbRecord> records, const QPageLayout* layout)
{
    return pdfOf(QStringLiteral("活用形一覧"), [&](QPagedPaintDevice& device) { paintList(device, records); }, layout);
}

} // namespace ui
