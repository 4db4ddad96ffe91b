#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "verbdata/SystemCalls.h"

namespace faults {

// The calls of the verb file's seam that a test can make fail.
enum class Call {
    Open, Flock, Fstat, Stat, Lstat, SetStatusFlags, Pread, Pwrite, Fdatasync, Close, Ftruncate, Fsync, Unlink,
    // renameat2 with RENAME_NOREPLACE; a hard link; a plain rename.
    Rename, Link, PlainRename, Statfs,
};

// What a call works on: a fault can be aimed at one of them.
enum class On { Any, DataFile, Journal, Folder };

// Real system calls, except for one armed fault. A failing call fails as
// the system would: nothing is opened, locked, read or written, and errno
// is set; a failing close still releases the descriptor, as Linux does.
// The fault fires once and the calls are real again afterwards, so that a
// write made after a failure would show in the file.
class FaultyCalls : public verbdata::SystemCalls {
public:
    // The use of `call` on `on` after `skip` more such uses from now fails
    // with `error`.
    void failNext(Call call, int error, int skip = 0, On on = On::Any)
    {
        armed_ = call;
        armedOn_ = on;
        error_ = error;
        skip_ = skip;
        halfFirst_ = false;
        sticky_ = false;
        isArmed_ = true;
        fired_ = false;
    }

    // Every use of `call` on `on` from now on fails with `error`, as a
    // disk that has gone bad does.
    void failFromNow(Call call, int error, On on)
    {
        failNext(call, error, 0, on);
        sticky_ = true;
    }

    // The next pwrite on `on` writes only the first half of its bytes and
    // returns that count; the pwrite on it after that fails with `error`.
    void failAfterHalfWrite(int error, On on = On::Any)
    {
        failNext(Call::Pwrite, error, 0, on);
        halfFirst_ = true;
    }

    // Every use of `call` fails with `error`, besides any armed fault: a
    // file system without it (renameat2's flag, hard links).
    void lacks(Call call, int error) { lacking_[call] = error; }

    // What a disk plugged in again shows: every file's device and inode
    // number shifted, and the file system's type as statfs tells it (0:
    // the real one).
    void remount(std::uint64_t deviceShift, std::uint64_t inodeShift, long fileSystem = 0)
    {
        deviceShift_ = deviceShift;
        inodeShift_ = inodeShift;
        fileSystem_ = fileSystem;
    }

    bool fired() const { return fired_; }
    int uses(Call call, On on = On::Any) const
    {
        auto it = uses_.find({call, on});
        return it == uses_.end() ? 0 : it->second;
    }
    // Descriptors opened through this seam and not yet closed.
    int openDescriptors() const { return openDescriptors_; }

    int open(const char* path, int flags, mode_t mode) override
    {
        return opened(path, flags, [&] { return verbdata::SystemCalls::open(path, flags, mode); });
    }
    int openAt(int folder, const char* name, int flags, mode_t mode) override
    {
        return opened(name, flags, [&] { return verbdata::SystemCalls::openAt(folder, name, flags, mode); });
    }
    int flock(int fd, int operation) override
    {
        return fails(Call::Flock, of(fd)) ? -1 : verbdata::SystemCalls::flock(fd, operation);
    }
    int fstat(int fd, struct stat* st) override
    {
        return fails(Call::Fstat, of(fd)) ? -1 : shifted(verbdata::SystemCalls::fstat(fd, st), st);
    }
    // Stat follows a link, Lstat does not.
    int statAt(int folder, const char* name, struct stat* st, int flags) override
    {
        const Call call = (flags & AT_SYMLINK_NOFOLLOW) ? Call::Lstat : Call::Stat;
        return fails(call, onPath(name)) ? -1 : shifted(verbdata::SystemCalls::statAt(folder, name, st, flags), st);
    }
    int setStatusFlags(int fd, int flags) override
    {
        return fails(Call::SetStatusFlags, of(fd)) ? -1 : verbdata::SystemCalls::setStatusFlags(fd, flags);
    }
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        return fails(Call::Pread, of(fd)) ? -1 : verbdata::SystemCalls::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (halfFirst_ && (armedOn_ == On::Any || armedOn_ == of(fd))) {
            halfFirst_ = false;
            countUse(Call::Pwrite, of(fd));
            return verbdata::SystemCalls::pwrite(fd, buffer, count / 2, offset);
        }
        return fails(Call::Pwrite, of(fd)) ? -1 : verbdata::SystemCalls::pwrite(fd, buffer, count, offset);
    }
    int fdatasync(int fd) override
    {
        return fails(Call::Fdatasync, of(fd)) ? -1 : verbdata::SystemCalls::fdatasync(fd);
    }
    int fsync(int fd) override
    {
        return fails(Call::Fsync, of(fd)) ? -1 : verbdata::SystemCalls::fsync(fd);
    }
    int close(int fd) override
    {
        const bool failing = fails(Call::Close, of(fd));
        int r = verbdata::SystemCalls::close(fd);
        if (r == 0) {
            --openDescriptors_;
            opened_.erase(fd);
        }
        if (failing) {
            errno = error_;
            return -1;
        }
        return r;
    }
    int ftruncate(int fd, off_t length) override
    {
        return fails(Call::Ftruncate, of(fd)) ? -1 : verbdata::SystemCalls::ftruncate(fd, length);
    }
    int unlinkAt(int folder, const char* name) override
    {
        return fails(Call::Unlink, onPath(name)) ? -1 : verbdata::SystemCalls::unlinkAt(folder, name);
    }
    int renameNoReplace(int folder, const char* from, const char* to) override
    {
        return fails(Call::Rename, onPath(from)) ? -1 : verbdata::SystemCalls::renameNoReplace(folder, from, to);
    }
    int linkAt(int folder, const char* from, const char* to) override
    {
        return fails(Call::Link, onPath(from)) ? -1 : verbdata::SystemCalls::linkAt(folder, from, to);
    }
    int renameAt(int folder, const char* from, const char* to) override
    {
        return fails(Call::PlainRename, onPath(from)) ? -1 : verbdata::SystemCalls::renameAt(folder, from, to);
    }
    int fstatfs(int fd, struct statfs* st) override
    {
        if (fails(Call::Statfs, of(fd)) || verbdata::SystemCalls::fstatfs(fd, st) != 0)
            return -1;
        if (fileSystem_ != 0)
            st->f_type = fileSystem_;
        return 0;
    }

private:
    static bool isJournal(const std::string& path)
    {
        const std::string suffix = "-journal";
        return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    template <typename Real>
    int opened(const char* path, int flags, Real real)
    {
        const On on = (flags & O_DIRECTORY) ? On::Folder : isJournal(path) ? On::Journal : On::DataFile;
        if (fails(Call::Open, on))
            return -1;
        int fd = real();
        if (fd >= 0) {
            ++openDescriptors_;
            opened_[fd] = on;
        }
        return fd;
    }
    static On onPath(const char* path) { return isJournal(path) ? On::Journal : On::DataFile; }
    On of(int fd) const
    {
        auto it = opened_.find(fd);
        return it == opened_.end() ? On::DataFile : it->second;
    }
    void countUse(Call call, On on)
    {
        ++uses_[{call, On::Any}];
        ++uses_[{call, on}];
    }

    int shifted(int result, struct stat* st) const
    {
        if (result == 0) {
            st->st_dev += deviceShift_;
            st->st_ino += inodeShift_;
        }
        return result;
    }

    // Counts the use; true, with errno set, when it is the armed one or one lacking.
    bool fails(Call call, On on)
    {
        countUse(call, on);
        if (auto lacking = lacking_.find(call); lacking != lacking_.end()) {
            errno = lacking->second;
            return true;
        }
        if (!isArmed_ || armed_ != call || (armedOn_ != On::Any && armedOn_ != on))
            return false;
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        isArmed_ = sticky_;
        fired_ = true;
        errno = error_;
        return true;
    }

    Call armed_ = Call::Open;
    On armedOn_ = On::Any;
    int error_ = 0;
    int skip_ = 0;
    bool halfFirst_ = false;
    bool sticky_ = false;
    bool isArmed_ = false;
    bool fired_ = false;
    int openDescriptors_ = 0;
    std::map<std::pair<Call, On>, int> uses_;
    std::map<int, On> opened_;
    std::map<Call, int> lacking_;
    std::uint64_t deviceShift_ = 0;
    std::uint64_t inodeShift_ = 0;
    long fileSystem_ = 0;
};

} // namespace faults
