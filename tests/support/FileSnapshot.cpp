/*
 * Captures a path's lstat fields and a regular file's contents, then compares snapshots field by
 * field.
 */
#include "FileSnapshot.h"

#include "FileBytes.h"

namespace support {

FileSnapshot FileSnapshot::of(const std::string& path)
{
    FileSnapshot s;
    struct stat st {};
    // Any lstat failure leaves the defaults, so two such snapshots compare equal.
    if (::lstat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.mode = st.st_mode;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    if (S_ISREG(st.st_mode))
        s.bytes = readBytes(path);
    return s;
}

bool FileSnapshot::operator==(const FileSnapshot& other) const
{
    return exists == other.exists && mode == other.mode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
        && bytes == other.bytes;
}

} // namespace support
