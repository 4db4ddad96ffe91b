#include "SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace verbdata {

int SystemCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
ssize_t SystemCalls::pread(int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); }
ssize_t SystemCalls::pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    return ::pwrite(fd, buffer, count, offset);
}
int SystemCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::unlink(const char* path) { return ::unlink(path); }

SystemCalls& SystemCalls::real()
{
    static SystemCalls calls;
    return calls;
}

} // namespace verbdata
