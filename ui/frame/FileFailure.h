#pragma once

#include <functional>
#include <string>

#include <QString>

#include "verbdata/FileError.h"

namespace ui {

// What the user is told when the data file fails, in Japanese.
QString failureMessage(const verbdata::FileError& error);

// What the user is told at start when the journal found beside the file
// was not used but kept under another name.
QString journalSetAsideNotice(const std::string& journal, const std::string& keptAs);

// Runs one event handler. A file failure anywhere inside it is shown in a
// message box and ends the program; nested handlers (the scroll bar's
// change handling run from inside another handler) leave that to the
// outermost one, so nothing after the failure runs. After the end no
// handler runs at all.
void runHandler(const std::function<void()>& handler);

// Shows the failure and ends the program.
void reportFailureAndEnd(const verbdata::FileError& error);

// Whether the program ended on a file failure (its exit status tells so).
bool failureReported();

} // namespace ui
