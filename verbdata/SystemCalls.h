#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace verbdata {

// The system calls the verb file makes, one virtual each, so that tests
// can make any one of them fail.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    // Names in a folder held open: what the data file's name and its
    // journal's lead to stays the same whatever the working folder becomes.
    virtual int openAt(int folder, const char* name, int flags, mode_t mode);
    virtual int flock(int fd, int operation);
    virtual int fstat(int fd, struct stat* st);
    // AT_SYMLINK_NOFOLLOW in flags: the link itself (lstat); else as open follows it (stat).
    virtual int statAt(int folder, const char* name, struct stat* st, int flags);
    // F_SETFL only: the status flags of an open file.
    virtual int setStatusFlags(int fd, int flags);
    virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    virtual ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
    virtual int fdatasync(int fd);
    // For a folder, whose entries fdatasync need not carry to the disk.
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, off_t length);
    virtual int close(int fd);
    virtual int unlinkAt(int folder, const char* name);
    // Renames `from` to `to` in the folder unless `to` exists (EEXIST then).
    virtual int renameNoReplace(int folder, const char* from, const char* to);

    static SystemCalls& real();
};

} // namespace verbdata
