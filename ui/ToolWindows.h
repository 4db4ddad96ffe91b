#pragma once

class QWidget;

namespace ui {

// The character palette, made by its own unit so the frame needs only
// this: a tool window of the frame's, owned by it, hidden until shown.
QWidget* makePalette(QWidget& frame);

} // namespace ui
