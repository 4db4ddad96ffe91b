#pragma once

class QRect;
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
    // run, and a place that no screen holds now, take the forms' place,
    // which makeRoomFor may enlarge.
    static void restore(toolkit::MdiFrame& frame);
    // As the program ends.
    static void save(const QWidget& frame);

    // A child window made at the start, at `place` in the frame's client
    // area: on a first run (no place restored) the frame grows from the
    // forms' size until the area holds it whole, as far as the screen's
    // free area allows. A place the user left stands as it was.
    static void makeRoomFor(toolkit::MdiFrame& frame, const QRect& place);

    // Just before a tool window of the frame's (palette, find) shows: a
    // place beside the card, or beside the client area while the card is
    // put away, on the screen and clear of the frame's menu bar and button
    // bar and of the other tool windows shown. Only where no such place
    // is left does it go over the card, in the area's lower right corner.
    static void besideCard(QWidget& tool);
};

} // namespace ui
