#pragma once

#include <memory>

namespace toolkit {
class ChildForm;
class MdiFrame;
} // namespace toolkit

namespace editing {
class ModRecord;
} // namespace editing

namespace ui {

class FrameServices;
class frmCard;
class frmTable;

// A child window as the frame holds it: the form it owns, and the window
// itself, which the frame hands out without knowing more of it.
template <typename Window>
struct ChildWindow {
    std::unique_ptr<toolkit::ChildForm> form;
    Window* window = nullptr;
};

// Each made by the window's own unit, so the frame includes neither
// window's header.
ChildWindow<frmCard> makeCard(toolkit::MdiFrame& frame, FrameServices& services, editing::ModRecord& modRecord);
ChildWindow<frmTable> makeList(toolkit::MdiFrame& frame, FrameServices& services, editing::ModRecord& modRecord);
// What the find window asks of the list through the frame, the same way.
void showListRow(frmTable& list, int row);
void openListRow(frmTable& list, int row);

} // namespace ui
