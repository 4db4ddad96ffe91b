#include "Icons.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

namespace {

// Colours of the classic 16-colour palette, so the icon keeps that look.
const QColor Black(0, 0, 0);
const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);
const QColor Green(0, 128, 0);
const QColor Olive(128, 128, 0);
const QColor Teal(0, 128, 128);
const QColor Red(255, 0, 0);
const QColor Yellow(255, 255, 0);
const QColor Silver(192, 192, 192);

} // namespace

QImage drawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    // Shelf.
    p.fillRect(QRectF(1, 28, 30, 3), Olive);
    // Books of different heights and widths, the last one leaning.
    struct Book {
        double left, width, top;
        QColor cover;
    };
    const Book books[] = {
        {2, 5, 6, Maroon}, {7, 4, 9, Navy}, {11, 6, 4, Green}, {17, 4, 8, Teal}, {21, 5, 6, Red},
    };
    for (const Book& b : books) {
        p.fillRect(QRectF(b.left, b.top, b.width, 28 - b.top), b.cover);
        // Bands on the spine.
        p.fillRect(QRectF(b.left + 1, b.top + 3, b.width - 2, 1.5), Yellow);
        p.fillRect(QRectF(b.left + 1, 24, b.width - 2, 1.5), Silver);
    }
    p.save();
    p.translate(27, 28);
    p.rotate(-18);
    p.fillRect(QRectF(0, -20, 4, 20), Navy);
    p.fillRect(QRectF(1, -17, 2, 1.5), Yellow);
    p.restore();
    // Outline the spines so they read as separate books at 16 x 16 too.
    p.setPen(QPen(Black, 0.8));
    p.setBrush(Qt::NoBrush);
    for (const Book& b : books)
        p.drawRect(QRectF(b.left, b.top, b.width, 28 - b.top));
    return image;
}

QImage drawSpainFlag(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // A 3:2 flag centred in the square.
    const double width = size;
    const double height = size * 2.0 / 3.0;
    const double top = (size - height) / 2.0;
    p.fillRect(QRectF(0, top, width, height / 4.0), Red);
    p.fillRect(QRectF(0, top + height / 4.0, width, height / 2.0), Yellow);
    p.fillRect(QRectF(0, top + height * 3.0 / 4.0, width, height / 4.0), Red);
    return image;
}

namespace {

QIcon iconOf(QImage (*draw)(int))
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(draw(size)));
    return icon;
}

} // namespace

QIcon programIcon() { return iconOf(drawProgramIcon); }
QIcon spainFlagIcon() { return iconOf(drawSpainFlag); }

} // namespace ui
