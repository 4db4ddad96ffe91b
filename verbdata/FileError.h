#pragma once

#include <stdexcept>
#include <string>

namespace verbdata {

// A failing operation on the data file: which file, what was being done,
// and the system's reason.
class FileError : public std::runtime_error {
public:
    enum class Operation { Open, Lock, Length, Read, Write, Sync, Close, TooManyRecords };

    FileError(Operation operation, std::string fileName, int errorNumber);

    Operation operation() const { return operation_; }
    const std::string& fileName() const { return fileName_; }
    int errorNumber() const { return errorNumber_; }
    // The system's own text for errorNumber (empty when there is none).
    std::string reason() const;
    // True when another process holds the file.
    bool isLocked() const;

private:
    Operation operation_;
    std::string fileName_;
    int errorNumber_;
};

} // namespace verbdata
