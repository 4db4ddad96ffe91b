#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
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
    // Renames `from` to `to` in the folder unless `to` exists (EEXIST
    // then): renameat2's RENAME_NOREPLACE, which some file systems lack
    // (EINVAL or ENOSYS then).
    virtual int renameNoReplace(int folder, const char* from, const char* to);
    // A second name `to` for `from` (linkat), refused over an existing name;
    // FAT and many FUSE file systems have no hard links (EPERM).
    virtual int linkAt(int folder, const char* from, const char* to);
    // A plain rename, over whatever `to` is.
    virtual int renameAt(int folder, const char* from, const char* to);
    // The file system the open file is on.
    virtual int fstatfs(int fd, struct statfs* st);

    static SystemCalls& real();
};

// Renames `from` to `to` in the folder unless `to` exists: 0, or the errno
// of the failure (EEXIST when `to` is there). Where the file system lacks
// the no-replace rename, a hard link and the old name's removal; lacking
// that too (FAT), a plain rename to a name seen not to be there, which is
// safe only for names that the table's lock holder alone makes.
int moveUnlessThere(SystemCalls& calls, int folder, const char* from, const char* to);

} // namespace verbdata
