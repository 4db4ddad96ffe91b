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
// The same with `why` on a line of its own after the failure.
void reportFailureAndEnd(const verbdata::FileError& error, const QString& why);

// What a handler's store refused because the table's name leads to
// another file now is offered to first, once the handler has stopped:
// true when it dealt with it (read the new table, or told the refusal and
// ended). None (the default) leaves it to the failure's report.
void setReplacedTableHandler(std::function<bool(const verbdata::FileError&)> handler);
// Whether a handler is running: one of its boxes may be waiting.
bool handlerRunning();

// Whether the program ended on a file failure (its exit status tells so).
bool failureReported();

} // namespace ui
