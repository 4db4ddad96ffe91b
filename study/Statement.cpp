/*
 * Wraps SQLite's prepare, bind, step and reset calls, throwing StudyError when one of the first
 * three fails. A Statement owns the compiled SQL, and a Run borrows it for one execution: bind the
 * parameters in order, call step() and read columns while it returns true. Runs on one Statement
 * must not overlap, since they share its cursor and bindings. The path is held by reference, so
 * the caller's string must outlive the Statement.
 */
#include "Statement.h"

#include <sqlite3.h>

#include "StudyError.h"

namespace study {

Statement::Statement(sqlite3* db, const std::string& path, const char* sql)
    : db_(db)
    , path_(path)
{
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    // Throwing here skips the destructor, but SQLite leaves the handle null when preparing fails,
    // so nothing leaks.
    if (rc != SQLITE_OK)
        fail(db, path, rc);
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

void Statement::exec(sqlite3* db, const std::string& path, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, path, rc);
}

void Statement::fail(sqlite3* db, const std::string& path, int rc)
{
    const char* reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw StudyError(StudyError::kindOf(rc), path + ": " + (reason ? reason : sqlite3_errstr(rc)));
}

Statement::Run::Run(Statement& statement)
    : statement_(statement)
{
}

Statement::Run::~Run()
{
    sqlite3_reset(statement_.statement_);
    // A reset keeps the bound values, so they are cleared separately.
    sqlite3_clear_bindings(statement_.statement_);
}

Statement::Run& Statement::Run::bind(std::int64_t value)
{
    const int rc = sqlite3_bind_int64(statement_.statement_, next_++, value);
    if (rc != SQLITE_OK)
        fail(statement_.db_, statement_.path_, rc);
    return *this;
}

Statement::Run& Statement::Run::bind(std::u16string_view text)
{
    // A null pointer would bind SQL NULL, so an empty view passes u"" instead. SQLITE_TRANSIENT
    // makes SQLite copy the text, so the view need not outlive the call.
    const int rc = sqlite3_bind_text16(statement_.statement_, next_++, text.empty() ? u"" : text.data(),
        static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(statement_.db_, statement_.path_, rc);
    return *this;
}

Statement::Run& Statement::Run::bindReal(double value)
{
    const int rc = sqlite3_bind_double(statement_.statement_, next_++, value);
    if (rc != SQLITE_OK)
        fail(statement_.db_, statement_.path_, rc);
    return *this;
}

bool Statement::Run::step()
{
    const int rc = sqlite3_step(statement_.statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(statement_.db_, statement_.path_, rc);
}

std::int64_t Statement::Run::integer(int column) const
{
    return sqlite3_column_int64(statement_.statement_, column);
}

double Statement::Run::real(int column) const
{
    return sqlite3_column_double(statement_.statement_, column);
}

std::u16string Statement::Run::text(int column) const
{
    const void* data = sqlite3_column_text16(statement_.statement_, column);
    // Asked after the text, because fetching that may convert the value to UTF-16, which changes
    // its length.
    const int bytes = sqlite3_column_bytes16(statement_.statement_, column);
    if (!data)
        return {};
    return std::u16string(static_cast<const char16_t*>(data), static_cast<std::size_t>(bytes) / sizeof(char16_t));
}

} // namespace study
