#include "FileError.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace verbdata {

namespace {

const char* operationName(FileError::Operation operation)
{
    switch (operation) {
    case FileError::Operation::Open: return "open";
    case FileError::Operation::Lock: return "lock";
    case FileError::Operation::Length: return "length";
    case FileError::Operation::Read: return "read";
    case FileError::Operation::Write: return "write";
    case FileError::Operation::Sync: return "sync";
    case FileError::Operation::Close: return "close";
    case FileError::Operation::NotAFile: return "not a file of its own";
    case FileError::Operation::Replaced: return "replaced or removed";
    case FileError::Operation::TornStore: return "a store cut short is not yet put back";
    }
    return "?";
}

const char* kindName(FileError::Kind kind)
{
    switch (kind) {
    case FileError::Kind::None: return "";
    case FileError::Kind::SymbolicLink: return "symbolic link";
    case FileError::Kind::HardLink: return "has other links";
    case FileError::Kind::SameAsDataFile: return "the data file itself";
    case FileError::Kind::Pipe: return "pipe";
    case FileError::Kind::Device: return "device";
    case FileError::Kind::Socket: return "socket";
    case FileError::Kind::Folder: return "folder";
    case FileError::Kind::Other: return "not a regular file";
    case FileError::Kind::TooManyRecords: return "more records than record numbers reach";
    }
    return "?";
}

std::string describe(FileError::Operation operation, const std::string& fileName, int errorNumber,
                     FileError::Kind kind)
{
    std::string text = fileName + ": " + operationName(operation);
    if (kind != FileError::Kind::None)
        text += std::string(": ") + kindName(kind);
    if (errorNumber != 0)
        text += std::string(": ") + std::strerror(errorNumber);
    return text;
}

} // namespace

FileError::FileError(Operation operation, std::string fileName, int errorNumber)
    : std::runtime_error(describe(operation, fileName, errorNumber, Kind::None))
    , operation_(operation)
    , fileName_(std::move(fileName))
    , errorNumber_(errorNumber)
{
}

FileError::FileError(Operation operation, std::string fileName, Kind kind)
    : std::runtime_error(describe(operation, fileName, 0, kind))
    , operation_(operation)
    , fileName_(std::move(fileName))
    , errorNumber_(0)
    , kind_(kind)
{
}

std::string FileError::reason() const
{
    return errorNumber_ != 0 ? std::string(std::strerror(errorNumber_)) : std::string();
}

bool FileError::isLocked() const
{
    return operation_ == Operation::Lock && (errorNumber_ == EWOULDBLOCK || errorNumber_ == EAGAIN);
}

FileError::Kind FileError::kindOfMode(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return Kind::None;
    case S_IFLNK: return Kind::SymbolicLink;
    case S_IFIFO: return Kind::Pipe;
    case S_IFCHR:
    case S_IFBLK: return Kind::Device;
    case S_IFSOCK: return Kind::Socket;
    case S_IFDIR: return Kind::Folder;
    default: return Kind::Other;
    }
}

} // namespace verbdata
