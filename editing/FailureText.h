#pragma once

#include <string>

#include "verbdata/FileError.h"

namespace editing {

// What the user is told when the data file fails, in Japanese (UTF-8):
// the same sentences in a message box and on the command line.
std::string failureText(const verbdata::FileError& error);

// What the user is told at start when the journal found beside the file
// was not used but kept under another name.
std::string journalSetAsideText(const std::string& journal, const std::string& keptAs);

} // namespace editing
