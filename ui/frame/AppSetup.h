#pragma once

class QApplication;

namespace ui {

// What the whole application needs before its first window, the same for the
// program, its benchmarks and the GUI tests: the names the user's settings
// are kept under, the desktop file name that ties the windows to the menu
// entry, the window icon, Qt's Japanese strings and the font substitutes.
void setUpApplication(QApplication& app);

} // namespace ui
