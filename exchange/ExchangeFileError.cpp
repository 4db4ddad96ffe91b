/*
 * Describes a failed file exchange in the terms of verbdata::FileError while keeping the finer
 * step in step_. operationOf() folds the steps into the base class's operations, so code that
 * knows only the base can still report them. RefusedTarget is the case where the target itself is
 * turned down, and it words its own message from a role or a kind.
 */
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
    case ExchangeFileError::Step::Refused: return Operation::NotAFile;
    // These steps leave the switch and share the Write result below it. With no default label, a
    // compiler can warn when a new step has no case.
    case ExchangeFileError::Step::SetMode:
    case ExchangeFileError::Step::Write:
    case ExchangeFileError::Step::Rename: break;
    }
    return Operation::Write;
}

} // namespace

// The base is built before step_ is set, so the operation is worked out from the parameter.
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

// Each role gets the same kind, SameAsDataFile, even the study database, so only role_ tells these
// files apart.
RefusedTarget::RefusedTarget(std::string fileName, OwnFiles::Role role)
    : ExchangeFileError(Step::Refused, std::move(fileName), Kind::SameAsDataFile)
    , role_(role)
{
}

RefusedTarget::RefusedTarget(std::string fileName, Kind kind)
    : ExchangeFileError(Step::Refused, std::move(fileName), kind)
{
}

std::string RefusedTarget::text() const
{
    std::string why;
    // The role is asked first, since the kind would say the same for all of them. A new role needs
    // its own case here, or the reason would consist of the bracketed remark alone.
    if (role_) {
        switch (*role_) {
        case OwnFiles::Role::Table: why = "活用表のファイルそのものです"; break;
        case OwnFiles::Role::Journal: why = "活用表の保存に使うジャーナルです"; break;
        case OwnFiles::Role::SetAsideJournal: why = "使われずに残された活用表のジャーナルです"; break;
        case OwnFiles::Role::StudyDatabase: why = "学習記録のデータベースです"; break;
        case OwnFiles::Role::StudyWorkFile: why = "学習記録のデータベースの作業ファイルです"; break;
        }
        why += " (このプログラムが使うファイルには書き出しません)";
    } else {
        switch (kind()) {
        case Kind::Pipe: why = "名前付きパイプです"; break;
        case Kind::Device: why = "デバイスです"; break;
        case Kind::Socket: why = "ソケットです"; break;
        default: why = "通常のファイルではありません"; break;
        }
    }
    return fileName() + " には書き出せません\n理由: " + why + "\n何も書き出していません。別の名前を選んでください。";
}

} // namespace exchange
