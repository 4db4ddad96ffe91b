#pragma once

#include <QIcon>
#include <QImage>

namespace ui {

// The program's icon: a row of standing books, drawn at any size.
QImage drawProgramIcon(int size);
// The flag of Spain: red, yellow, red bands of 1:2:1.
QImage drawSpainFlag(int size);

// Each with its 16 x 16 and 32 x 32 versions.
QIcon programIcon();
QIcon spainFlagIcon();

} // namespace ui
