#pragma once

#include <string>

#include "OwnFiles.h"
#include "verbdata/FileError.h"

namespace exchange {

// A failing step of writing an export or reading an import file. It is a
// verbdata::FileError on the target's name, so the windows say it as they
// say any file failure; step() tells which call failed.
class ExchangeFileError : public verbdata::FileError {
public:
    // NotAFile: an import named something other than a regular file (kind()
    // says what); TooLarge: a file larger than an import reads (EFBIG);
    // Refused: an export's target that must not be written (RefusedTarget).
    enum class Step { CreateTemporary, SetMode, Write, Sync, Close, Rename, Open, Read, NotAFile, TooLarge, Refused };

    ExchangeFileError(Step step, std::string fileName, int errorNumber);
    ExchangeFileError(Step step, std::string fileName, Kind kind);

    Step step() const { return step_; }

private:
    Step step_;
};

// An export's target refused before anything is written: one of the
// program's own files, or no file of its own (a pipe, a device, a socket).
// Its text() says so in Japanese; seen as a plain FileError it is NotAFile.
class RefusedTarget : public ExchangeFileError {
public:
    RefusedTarget(std::string fileName, OwnFiles::Role role);
    RefusedTarget(std::string fileName, Kind kind);

    const std::optional<OwnFiles::Role>& role() const { return role_; }
    // "<name> には書き出せません" and why, UTF-8.
    std::string text() const;

private:
    std::optional<OwnFiles::Role> role_;
};

} // namespace exchange
