#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace support {

// What is under a name, to see afterwards that nothing touched it: whether
// something is there, its kind and mode, size and modification time, and a
// regular file's bytes.
struct FileSnapshot {
    bool exists = false;
    mode_t mode = 0;
    off_t size = 0;
    timespec modified{};
    std::string bytes;

    // The name itself: a link is not followed, and only a regular file is
    // read (a pipe would wait for a writer, /dev/zero never end).
    static FileSnapshot of(const std::string& path);

    bool operator==(const FileSnapshot& other) const;
};

} // namespace support
