#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace exchange {

// The system calls of an export's file writing and an import's reading, one
// virtual each, so that tests can make any one of them fail.
class WriteCalls {
public:
    virtual ~WriteCalls() = default;
    virtual int mkstemp(char* pattern);
    virtual int open(const char* path, int flags, mode_t mode);
    virtual int fstat(int fd, struct stat* st);
    virtual int stat(const char* path, struct stat* st);
    virtual int fchmod(int fd, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, size_t count);
    virtual ssize_t write(int fd, const void* buffer, size_t count);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);

    static WriteCalls& real();
};

} // namespace exchange
