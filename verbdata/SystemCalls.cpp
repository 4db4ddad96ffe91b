/*
 * Passes each virtual call to the operating system, leaving result and errno as they are, and
 * builds on these calls a rename that spares an existing name. moveUnlessThere tries renameat2,
 * then a hard link, then a check and plain rename, stepping down only when errno says the way
 * before is not supported. It goes through the object it is given, so an override takes effect at
 * each step.
 */
#include "SystemCalls.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace verbdata {

int SystemCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemCalls::openAt(int folder, const char* name, int flags, mode_t mode)
{
    return ::openat(folder, name, flags, mode);
}
int SystemCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SystemCalls::statAt(int folder, const char* name, struct stat* st, int flags)
{
    return ::fstatat(folder, name, st, flags);
}
int SystemCalls::setStatusFlags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }
ssize_t SystemCalls::pread(int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); }
ssize_t SystemCalls::pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    return ::pwrite(fd, buffer, count, offset);
}
int SystemCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::unlinkAt(int folder, const char* name) { return ::unlinkat(folder, name, 0); }

int SystemCalls::renameNoReplace(int folder, const char* from, const char* to)
{
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}
int SystemCalls::linkAt(int folder, const char* from, const char* to) { return ::linkat(folder, from, folder, to, 0); }
int SystemCalls::renameAt(int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); }
int SystemCalls::fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }

SystemCalls& SystemCalls::real()
{
    static SystemCalls calls;
    return calls;
}

int moveUnlessThere(SystemCalls& calls, int folder, const char* from, const char* to)
{
    if (calls.renameNoReplace(folder, from, to) == 0)
        return 0;
    // EEXIST returns here too, so a name already taken is not tried again by weaker means.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // Without the flag a hard link is refused over an existing name just the same.
    if (calls.linkAt(folder, from, to) == 0) {
        if (calls.unlinkAt(folder, from) == 0)
            return 0;
        // Kept before the next unlink, which takes the new name back and may overwrite errno.
        const int error = errno;
        calls.unlinkAt(folder, to);
        return error;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat st {};
    // A dangling link at `to` counts as there; followed, it would give ENOENT and the rename would
    // replace it.
    if (calls.statAt(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    // Only ENOENT shows the name to be free; after another error the rename might overwrite
    // something.
    if (errno != ENOENT)
        return errno;
    return calls.renameAt(folder, from, to) == 0 ? 0 : errno;
}

} // namespace verbdata
