#pragma once

#include <cstdint>
#include <string>

#include "editing/ModRecord.h"

namespace services {

// What opening the table for the windows leaves to tell the user; each face
// tells it in its own way.
struct OpenNotices {
    // A journal that did not belong to the table, set aside rather than
    // replayed: its name and the name it is kept under (both empty if none).
    std::string journal;
    std::string journalKeptAs;
    // The table holds no record yet: the window starts it with a new card.
    bool noRecords = false;
};

// Opens `fileName` for the windows into `rec` (ModRecord::OpenDataFile),
// journal and all. A failure throws verbdata::FileError.
OpenNotices openForWindows(editing::ModRecord& rec, const std::string& fileName);

// Whether `fileName` is there to open, asked before anything is opened so
// that its absence is told in a sentence of its own; any other failure to
// look throws verbdata::FileError (of kind Open).
bool tableIsThere(const std::string& fileName);

// The table opened only to read, for what reads it whole (the command
// line's check, search and exports): beside other readers, no journal made,
// nothing written. A failure throws verbdata::FileError.
class ReadOnlyTable {
public:
    explicit ReadOnlyTable(const std::string& fileName);

    editing::ModRecord& record() { return rec_; }
    std::int64_t count() const { return rec_.recordCount(); }
    // Closed before anything else is written (an export's file).
    void close() { rec_.CloseDataFile(); }

private:
    editing::ModRecord rec_;
};

} // namespace services
