#pragma once

#include <string>

#include "verbdata/FileError.h"

namespace exchange {

// A failing step of writing an export or reading an import file. It is a
// verbdata::FileError on the target's name, so the windows say it as they
// say any file failure; step() tells which call failed.
class ExchangeFileError : public verbdata::FileError {
public:
    enum class Step { CreateTemporary, SetMode, Write, Sync, Close, Rename, Open, Read };

    ExchangeFileError(Step step, std::string fileName, int errorNumber);

    Step step() const { return step_; }

private:
    Step step_;
};

} // namespace exchange
