/*
 * Passes each virtual straight to its system call, so results and errno reach the caller as the
 * system left them.
 */
#include "WriteCalls.h"

#include <cstdlib>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace exchange {

// With O_CLOEXEC set from the start, no program started meanwhile by another thread inherits the
// descriptor. The pattern is overwritten with the name made.
int WriteCalls::mkstemp(char* pattern) { return ::mkostemp(pattern, O_CLOEXEC); }
int WriteCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int WriteCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int WriteCalls::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int WriteCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
ssize_t WriteCalls::read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
ssize_t WriteCalls::write(int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); }
int WriteCalls::fsync(int fd) { return ::fsync(fd); }
int WriteCalls::close(int fd) { return ::close(fd); }
int WriteCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int WriteCalls::unlink(const char* path) { return ::unlink(path); }

WriteCalls& WriteCalls::real()
{
    // Built once, on first use, and shared by all who ask.
    static WriteCalls calls;
    return calls;
}

} // namespace exchange
