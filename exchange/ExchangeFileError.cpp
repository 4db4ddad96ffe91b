#include "ExchangeFileError.h"

namespace exchange {

namespace {

verbdata::FileError::Operation operationOf(ExchangeFileError::Step step)
{
    using Operation = verbdata::FileError::Operation;
    switch (step) {
    case ExchangeFileError::Step::CreateTemporary:
    case ExchangeFileError::Step::Open: return Operation::Open;
    case ExchangeFileError::Step::Read:
    case ExchangeFileError::Step::TooLarge: return Operation::Read;
    case ExchangeFileError::Step::NotAFile: return Operation::NotAFile;
    case ExchangeFileError::Step::Sync: return Operation::Sync;
    case ExchangeFileError::Step::Close: return Operation::Close;
    case ExchangeFileError::Step::SetMode:
    case ExchangeFileError::Step::Write:
    case ExchangeFileError::Step::Rename: break;
    }
    return Operation::Write;
}

} // namespace

ExchangeFileError::ExchangeFileError(Step step, std::string fileName, int errorNumber)
    : FileError(operationOf(step), std::move(fileName), errorNumber)
    , step_(step)
{
}

ExchangeFileError::ExchangeFileError(Step step, std::string fileName, Kind kind)
    : FileError(operationOf(step), std::move(fileName), kind)
    , step_(step)
{
}

} // namespace exchange
