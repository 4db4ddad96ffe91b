/*
 * Ties a transaction to a scope, so an early return or exception undoes its writes.
 */
#include "Transaction.h"

#include <sqlite3.h>

#include "Statement.h"

namespace study {

Transaction::Transaction(sqlite3* db, const std::string& path)
    : db_(db)
    , path_(path)
{
    Statement::exec(db_, path_, "BEGIN IMMEDIATE");
    open_ = true;
}

Transaction::~Transaction()
{
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // If this throws, open_ stays true and the destructor rolls back.
    Statement::exec(db_, path_, "COMMIT");
    open_ = false;
}

} // namespace study
