/*
 * Pairs each failure kind with a fixed Japanese sentence and sorts SQLite result codes into those
 * kinds. That sentence opens both what(), which appends the detail, and message(), which leaves it
 * out.
 */
#include "StudyError.h"

#include <sqlite3.h>

namespace study {

namespace {

const char* summary(StudyError::Kind kind)
{
    switch (kind) {
    case StudyError::Kind::CannotOpen: return "学習記録を開けません。";
    case StudyError::Kind::Busy: return "学習記録は別のプログラムが使用中です。";
    case StudyError::Kind::Damaged: return "学習記録が壊れています。";
    case StudyError::Kind::NotWritable: return "学習記録に書き込めません。";
    case StudyError::Kind::TooNew: return "学習記録はこの版より新しい Tavorin で作られたため、使えません。";
    case StudyError::Kind::Foreign: return "学習記録の名前のファイルは Tavorin のものではないため、使えません。";
    case StudyError::Kind::Linked: return "学習記録のファイルには別の名前（ハードリンク）もあるため、使えません。";
    case StudyError::Kind::Replaced: return "学習記録のファイルが削除されたか、置き換えられました。";
    }
    return "学習記録を開けません。";
}

} // namespace

// The base class is initialised first, so detail is still whole when what() is composed; only
// afterwards is it moved into detail_.
StudyError::StudyError(Kind kind, std::string detail)
    : std::runtime_error(std::string(summary(kind)) + " " + detail)
    , kind_(kind)
    , detail_(std::move(detail))
{
}

std::string StudyError::message() const
{
    return std::string(summary(kind_)) + "練習は記録せずに続けます。";
}

StudyError::Kind StudyError::kindOf(int sqliteCode)
{
    // An extended code keeps its primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xFF is 10, SQLITE_IOERR, hence NotWritable.
    switch (sqliteCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Kind::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return Kind::Damaged;
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PERM: return Kind::NotWritable;
    default: return Kind::CannotOpen;
    }
}

} // namespace study
