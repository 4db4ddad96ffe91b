#pragma once

#include <string>

struct sqlite3;

namespace study {

// BEGIN IMMEDIATE on construction, so a writer elsewhere shows up as Busy
// at once rather than part way through; ROLLBACK unless committed.
class Transaction {
public:
    Transaction(sqlite3* db, const std::string& path);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    sqlite3* db_;
    const std::string& path_;
    bool open_ = false;
};

} // namespace study
