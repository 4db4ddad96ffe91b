#pragma once

#include <string>

class QApplication;

namespace ui {

// What the whole application needs before its first window, the same for the
// program, its benchmarks and the GUI tests: the names the user's settings
// are kept under, the desktop file name that ties the windows to the menu
// entry, the window icon, Qt's Japanese strings and the font substitutes.
void setUpApplication(QApplication& app);

} // namespace ui

namespace ui {

// The table the windows show: "esp_verb.dat" in the working folder unless
// the command line named another. Its journal, lock and study database are
// found beside it, so naming it is all it takes to work in another folder.
const std::string& tableFile();
void setTableFile(const std::string& fileName);

} // namespace ui
