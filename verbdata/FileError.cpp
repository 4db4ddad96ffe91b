#include "FileError.h"

#include <cerrno>
#include <cstring>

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
    case FileError::Operation::TooManyRecords: return "count";
    }
    return "?";
}

std::string describe(FileError::Operation operation, const std::string& fileName, int errorNumber)
{
    std::string text = fileName + ": " + operationName(operation);
    if (errorNumber != 0)
        text += std::string(": ") + std::strerror(errorNumber);
    return text;
}

} // namespace

FileError::FileError(Operation operation, std::string fileName, int errorNumber)
    : std::runtime_error(describe(operation, fileName, errorNumber))
    , operation_(operation)
    , fileName_(std::move(fileName))
    , errorNumber_(errorNumber)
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

} // namespace verbdata
