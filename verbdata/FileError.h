#pragma once

#include <stdexcept>
#include <string>

namespace verbdata {

// A failing operation on the data file or its journal: which file, what
// was being done, and the system's reason.
class FileError : public std::runtime_error {
public:
    enum class Operation {
        Open,
        Lock,
        Length,
        Read,
        Write,
        Sync,
        Close,
        // The name leads to something that is not a file of its own (see kind()).
        NotAFile,
        // The file's name no longer leads to the open file: renamed over or deleted.
        Replaced,
        // A store cut short is still in the file, which only an open for
        // writing puts back: a reader does not read the torn record.
        TornStore,
    };

    // What was found at the name, for NotAFile; TooManyRecords for a file
    // that opened but holds more records than record numbers can reach.
    enum class Kind { None, SymbolicLink, HardLink, SameAsDataFile, Pipe, Device, Socket, Folder, Other, TooManyRecords };

    FileError(Operation operation, std::string fileName, int errorNumber);
    FileError(Operation operation, std::string fileName, Kind kind);

    Operation operation() const { return operation_; }
    const std::string& fileName() const { return fileName_; }
    int errorNumber() const { return errorNumber_; }
    Kind kind() const { return kind_; }
    // The system's own text for errorNumber (empty when there is none).
    std::string reason() const;
    // True when another process holds the file.
    bool isLocked() const;

    // The kind of thing a mode from stat describes (None for a regular file).
    static Kind kindOfMode(unsigned mode);

private:
    Operation operation_;
    std::string fileName_;
    int errorNumber_;
    Kind kind_ = Kind::None;
};

} // namespace verbdata
