#pragma once

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

// A file held open by its inode, so its bytes can still be read once its
// name is gone or leads elsewhere: what a program that kept it open would
// still be writing to.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~HeldFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return fd_ >= 0; }

    // All its bytes now ("" when it could not be opened).
    std::string bytes() const
    {
        std::string bytes;
        struct stat file {};
        if (fd_ < 0 || ::fstat(fd_, &file) != 0)
            return bytes;
        bytes.resize(static_cast<std::size_t>(file.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }

private:
    int fd_;
};

} // namespace support
