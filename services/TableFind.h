#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editing/ModRecord.h"
#include "editing/RecordSearch.h"

namespace services {

// Every field of the open table that `search` finds, as `tavorin --find`
// prints it: one line a hit, in record and field order,
//   record TAB field name TAB text LF
// the text as the file reads it, without its filling, with what the check
// reads as a blank (tab, line end, U+0000) written as one. The records are
// read in blocks and searched on several threads, each block's lines made
// on its thread and handed to `write` on the caller's thread, in record
// order, in pieces of 64 KiB or more but for the last. A read failure
// throws verbdata::FileError once the threads have stopped; the lines of
// the blocks before it have been handed on. `threads` 0: as many as the
// processor has, up to eight. Returns the number of hits.
std::int64_t findInTable(editing::ModRecord& rec, const editing::RecordSearch& search,
                         const std::function<void(std::string_view)>& write, int threads = 0);

// One field's text as a line's cell, from its 20 bytes in the file: what
// the lines above hold (appended to `out`).
void appendFieldText(std::string& out, const char* slot);

} // namespace services
