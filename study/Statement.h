#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace study {

// A prepared SQLite statement, kept for reuse. Each use goes through a
// Run, which resets the statement when it ends, so no read stays open
// between calls (an open read would hold back WAL checkpoints and other
// programs' writes). Every failure throws StudyError.
class Statement {
public:
    Statement(sqlite3* db, const std::string& path, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    class Run {
    public:
        explicit Run(Statement& statement);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Parameters in order, from the first.
        Run& bind(std::int64_t value);
        Run& bind(std::u16string_view text);
        // Named apart so that an int never has two bind()s to choose from.
        Run& bindReal(double value);
        // True while there is a row.
        bool step();
        std::int64_t integer(int column) const;
        double real(int column) const;
        std::u16string text(int column) const;

    private:
        Statement& statement_;
        int next_ = 1;
    };

    // Runs SQL with no parameters and no rows wanted (pragmas, BEGIN, DDL).
    static void exec(sqlite3* db, const std::string& path, const char* sql);
    // Throws the StudyError for SQLite's result code `rc` on `db`.
    [[noreturn]] static void fail(sqlite3* db, const std::string& path, int rc);

private:
    sqlite3* db_;
    const std::string& path_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace study
