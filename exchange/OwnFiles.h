#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace exchange {

// The files the program keeps beside a table, which no export may write:
// the table itself, its journal, the journals set aside beside it, and the
// study database with the files SQLite keeps beside that. Each is known by
// its name beside the table as given and beside the file that name leads to
// (links resolved), so both places a journal may be kept are covered.
class OwnFiles {
public:
    enum class Role { Table, Journal, SetAsideJournal, StudyDatabase, StudyWorkFile };

    // None: every target is allowed.
    OwnFiles() = default;
    static OwnFiles beside(const std::string& table);

    // Which of them the file `base` in `folder` is. `folder` has its links
    // resolved already; `existing`, when given, is what stat says of the
    // file, so that another name for one of them (a hard link, a folder
    // reached another way) is caught by its device and inode too.
    std::optional<Role> roleOf(const std::string& folder, const std::string& base, const struct stat* existing) const;

private:
    struct Entry {
        Role role;
        std::string path;
        // Any name that begins with the entry's name (journals set aside).
        bool prefix = false;
    };
    void add(Role role, const std::string& path, bool prefix = false);

    std::vector<Entry> entries_;
};

} // namespace exchange
