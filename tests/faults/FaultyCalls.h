#pragma once

#include <cerrno>
#include <cstddef>
#include <map>

#include <fcntl.h>
#include <unistd.h>

#include "SystemCalls.h"

namespace faults {

// The calls of the verb file's seam that a test can make fail.
enum class Call { Open, Flock, Fstat, Pread, Pwrite, Fdatasync, Close, Ftruncate };

// Real system calls, except for one armed fault. A failing call fails as
// the system would: nothing is opened, locked, read or written, and errno
// is set; a failing close still releases the descriptor, as Linux does.
// The fault fires once and the calls are real again afterwards, so that a
// write made after a failure would show in the file.
class FaultyCalls : public verbdata::SystemCalls {
public:
    // The use of `call` after `skip` more uses from now fails with `error`.
    void failNext(Call call, int error, int skip = 0)
    {
        armed_ = call;
        error_ = error;
        skip_ = skip;
        halfFirst_ = false;
        isArmed_ = true;
        fired_ = false;
    }

    // The next pwrite writes only the first half of its bytes and returns
    // that count; the pwrite after it fails with `error`.
    void failAfterHalfWrite(int error)
    {
        failNext(Call::Pwrite, error);
        halfFirst_ = true;
    }

    bool fired() const { return fired_; }
    int uses(Call call) const
    {
        auto it = uses_.find(call);
        return it == uses_.end() ? 0 : it->second;
    }
    // Descriptors opened through this seam and not yet closed.
    int openDescriptors() const { return openDescriptors_; }

    int open(const char* path, int flags, mode_t mode) override
    {
        if (fails(Call::Open))
            return -1;
        int fd = verbdata::SystemCalls::open(path, flags, mode);
        if (fd >= 0)
            ++openDescriptors_;
        return fd;
    }
    int flock(int fd, int operation) override
    {
        return fails(Call::Flock) ? -1 : verbdata::SystemCalls::flock(fd, operation);
    }
    int fstat(int fd, struct stat* st) override
    {
        return fails(Call::Fstat) ? -1 : verbdata::SystemCalls::fstat(fd, st);
    }
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        return fails(Call::Pread) ? -1 : verbdata::SystemCalls::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (halfFirst_) {
            halfFirst_ = false;
            ++uses_[Call::Pwrite];
            return verbdata::SystemCalls::pwrite(fd, buffer, count / 2, offset);
        }
        return fails(Call::Pwrite) ? -1 : verbdata::SystemCalls::pwrite(fd, buffer, count, offset);
    }
    int fdatasync(int fd) override
    {
        return fails(Call::Fdatasync) ? -1 : verbdata::SystemCalls::fdatasync(fd);
    }
    int close(int fd) override
    {
        const bool failing = fails(Call::Close);
        int r = verbdata::SystemCalls::close(fd);
        if (r == 0)
            --openDescriptors_;
        if (failing) {
            errno = error_;
            return -1;
        }
        return r;
    }
    int ftruncate(int fd, off_t length) override
    {
        return fails(Call::Ftruncate) ? -1 : verbdata::SystemCalls::ftruncate(fd, length);
    }

private:
    // Counts the use; true, with errno set, when it is the armed one.
    bool fails(Call call)
    {
        ++uses_[call];
        if (!isArmed_ || armed_ != call)
            return false;
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        isArmed_ = false;
        fired_ = true;
        errno = error_;
        return true;
    }

    Call armed_ = Call::Open;
    int error_ = 0;
    int skip_ = 0;
    bool halfFirst_ = false;
    bool isArmed_ = false;
    bool fired_ = false;
    int openDescriptors_ = 0;
    std::map<Call, int> uses_;
};

} // namespace faults
