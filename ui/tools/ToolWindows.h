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

// 活用の解説, the same way; it shows the card's verb.
QWidget* makeExplain(QWidget& frame, editing::ModRecord& modRecord);
// The card showed another record or a new infinitive: the window made by
// makeExplain shows its verb, if it is another.
void followCard(QWidget& explain);

} // namespace ui
