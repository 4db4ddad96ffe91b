#pragma once

class QWidget;

namespace toolkit {
class MdiFrame;
}

namespace ui {

// The frame's place, size and maximised state from one run to the next, in
// the user's own settings for the program (QSettings under its organisation
// and application name), never in the table or beside it.
class FramePlace {
public:
    // Before the frame is first shown: the place it was left at. The first
    // run, and a place that no screen holds now, keep the forms' place.
    static void restore(toolkit::MdiFrame& frame);
    // As the program ends.
    static void save(const QWidget& frame);
};

} // namespace ui
