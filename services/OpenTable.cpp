/*
 * Opens the verb table for the windows, turning what the opening left to tell into notices, or
 * just for reading, and tells an absent file from one that cannot be looked at.
 */
#include "OpenTable.h"

#include <cerrno>

#include <sys/stat.h>

#include "verbdata/FileError.h"

namespace services {

OpenNotices openForWindows(editing::ModRecord& rec, const std::string& fileName)
{
    rec.OpenDataFile(fileName);
    OpenNotices notices;
    if (!rec.dataFile().setAsideJournal().empty()) {
        notices.journal = rec.dataFile().journalName();
        notices.journalKeptAs = rec.dataFile().setAsideJournal();
    }
    notices.noRecords = rec.recordCount() == 0;
    return notices;
}

bool tableIsThere(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0)
        return true;
    // Only ENOENT counts as absence; a refused permission, say, throws with its errno.
    if (errno == ENOENT)
        return false;
    throw verbdata::FileError(verbdata::FileError::Operation::Open, fileName, errno);
}

ReadOnlyTable::ReadOnlyTable(const std::string& fileName)
{
    rec_.OpenDataFileToRead(fileName);
}

} // namespace services
