#pragma once

namespace ui {

// What the card and the list ask of the main window: all they know of it,
// and of each other. The main window implements it.
class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The record indicator shows record n: the label, then the scroll bar,
    // whose change handling reads record n once more.
    virtual void showRecordNumber(int n) = 0;
    // The card, shown normal.
    virtual void showCard() = 0;
    // The card in front of the other windows, without making it active.
    virtual void raiseCard() = 0;
    // The list, shown normal.
    virtual void showList() = 0;
    // The list made the active window, with the focus in its grid.
    virtual void activateList() = 0;
    // Adds a record after the last, or tells the user that the file holds
    // as many as it may; true when one was added.
    virtual bool addRecordOrTell() = 0;
    // Before a move that reads another record over the card: when the card
    // holds edits not yet stored, asks whether to store them. はい stores
    // them, いいえ leaves them for the move to discard; false for キャンセル,
    // when the caller stays where it is. True at once without edits.
    virtual bool settleCardEdits() = 0;
    // Row n made the list's current row and scrolled into view.
    virtual void showListRow(int n) = 0;
    // Row n opened on the card as a double-click on it does.
    virtual void openListRow(int n) = 0;
};

} // namespace ui
