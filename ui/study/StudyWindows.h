#pragma once

#include <string>

#include "ui/frame/ChildWindows.h"

namespace ui {

class frmDrill;
class frmHistory;

// The study windows, each made by its own unit as the card and the list
// are. Both use the study database beside `dataFile`, the table's file;
// neither opens it before its own Form_Load, so the program starts
// without touching it.
ChildWindow<frmDrill> makeDrill(toolkit::MdiFrame& frame, editing::ModRecord& modRecord, const std::string& dataFile);
ChildWindow<frmHistory> makeHistory(toolkit::MdiFrame& frame, const std::string& dataFile);

} // namespace ui
