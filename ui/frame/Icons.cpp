#include "Icons.h"

#include <QPainter>
#include <QPixmap>

#include <cstddef>

namespace ui {

namespace {

// Colours of the classic 16-colour palette, so the icons keep that look.
const QColor Black(0, 0, 0);
const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);
const QColor Green(0, 128, 0);
const QColor Olive(128, 128, 0);
const QColor Teal(0, 128, 128);
const QColor Purple(128, 0, 128);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Lime(0, 255, 0);
const QColor Cyan(0, 255, 255);
const QColor Fuchsia(255, 0, 255);
const QColor Yellow(255, 255, 0);
const QColor Silver(192, 192, 192);

// Icons are drawn pixel by pixel on a grid of 16 or 32: scaled lines and
// anti-aliased edges blur into mud at these sizes. Other sizes (the desktop
// menu's) scale the grid, keeping its pixels sharp at whole multiples.
QImage onGrid(int size, int grid, void (*draw)(QPainter&))
{
    QImage image(grid, grid, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    draw(p);
    p.end();
    if (size == grid)
        return image;
    return image.scaled(size, size, Qt::IgnoreAspectRatio,
        size % grid == 0 ? Qt::FastTransformation : Qt::SmoothTransformation);
}

struct Book {
    int left; // outline column; the next book shares it as its right one
    int right;
    int top;
    QColor cover;
    QColor light; // a lit strip down the spine's left side
};

struct Shelf {
    int bottom;     // last row of the books
    int headBand;   // rows from a book's top to its gold band
    int bandHeight; // of the gold and the silver band
    int footBand;   // row of the silver band at the foot; 0 for none
    int board;      // height of the board under the books
};

// Books standing side by side on a shelf: black outlines, a gold band under
// the head of each spine and, where there is room, a silver one at the foot.
template <std::size_t N>
void drawBooks(QPainter& p, const Book (&books)[N], const Shelf& shelf, int width)
{
    for (const Book& b : books) {
        const QRect outline(QPoint(b.left, b.top), QPoint(b.right, shelf.bottom));
        p.fillRect(outline, Black);
        const QRect cover = outline.adjusted(1, 1, -1, -1);
        p.fillRect(cover, b.cover);
        p.fillRect(QRect(cover.left(), cover.top(), 1, cover.height()), b.light);
        p.fillRect(QRect(cover.left(), b.top + shelf.headBand, cover.width(), shelf.bandHeight), Yellow);
        if (shelf.footBand > 0)
            p.fillRect(QRect(cover.left(), shelf.footBand, cover.width(), shelf.bandHeight), Silver);
    }
    // The board, with a dark edge below it.
    p.fillRect(QRect(0, shelf.bottom + 1, width, shelf.board), Olive);
    p.fillRect(QRect(0, shelf.bottom + 1 + shelf.board, width, 1), Black);
}

void drawBooks32(QPainter& p)
{
    static const Book books[] = {
        {2, 8, 7, Maroon, Red}, {8, 13, 10, Navy, Blue}, {13, 20, 4, Green, Lime}, {20, 25, 9, Teal, Cyan},
        {25, 29, 6, Purple, Fuchsia},
    };
    drawBooks(p, books, Shelf{26, 3, 2, 22, 3}, 32);
}

void drawBooks16(QPainter& p)
{
    static const Book books[] = {
        // Spines of two pixels have no room for light.
        {1, 4, 4, Maroon, Maroon}, {4, 7, 6, Navy, Navy}, {7, 11, 2, Green, Green}, {11, 14, 5, Red, Red},
    };
    drawBooks(p, books, Shelf{13, 2, 1, 0, 1}, 16);
}

// A 3:2 flag with a one-pixel dark outline, so that its yellow band still
// reads on the yellow bar it stands on; bands red, yellow, red as 1:2:1.
void drawFlag(QPainter& p, const QRect& inside)
{
    p.fillRect(inside.adjusted(-1, -1, 1, 1), Black);
    const int band = inside.height() / 4;
    p.fillRect(inside, Red);
    p.fillRect(QRect(inside.left(), inside.top() + band, inside.width(), 2 * band), Yellow);
}

void drawFlag32(QPainter& p) { drawFlag(p, QRect(1, 6, 30, 20)); }
void drawFlag16(QPainter& p) { drawFlag(p, QRect(2, 4, 12, 8)); }

} // namespace

QImage drawProgramIcon(int size)
{
    return size <= 16 ? onGrid(size, 16, drawBooks16) : onGrid(size, 32, drawBooks32);
}

QImage drawSpainFlag(int size)
{
    return size <= 16 ? onGrid(size, 16, drawFlag16) : onGrid(size, 32, drawFlag32);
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
