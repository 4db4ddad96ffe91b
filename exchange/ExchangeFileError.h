#pragma once

#include <string>

#include "verbdata/FileError.h"

namespace exchange {

// A failing step of writing an export or reading an import file. It is a
// verbdata::FileError on the target's name, so the windows say it as they
// say any file failure; step() tells which call failed.
class ExchangeFileError : public verbdata::FileError {
public:
    // NotAFile: an import named something other than a regular file (kind()
    // says what); TooLarge: a file larger than an import reads (EFBIG).
    enum class Step { CreateTemporary, SetMode, Write, Sync, Close, Rename, Open, Read, NotAFile, TooLarge };

    ExchangeFileError(Step step, std::string fileName, int errorNumber);
    ExchangeFileError(Step step, std::string fileName, Kind kind);

    Step step() const { return step_; }

private:
    Step step_;
};

} // namespace exchange
