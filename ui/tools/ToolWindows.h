#pragma once

class QWidget;

namespace editing {
class ModRecord;
} // namespace editing

namespace ui {

class FrameServices;

// The character palette, made by its own unit so the frame needs only
// this: a tool window of the frame's, owned by it, hidden until shown.
QWidget* makePalette(QWidget& frame);

// The find window, the same way; its focus goes to its text box.
QWidget* makeFind(QWidget& frame, FrameServices& services, editing::ModRecord& modRecord);

} // namespace ui
