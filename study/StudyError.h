#pragma once

#include <stdexcept>
#include <string>

namespace study {

// The study database could not be used. The drill goes on without
// recording; the table is never touched either way.
class StudyError : public std::runtime_error {
public:
    enum class Kind {
        CannotOpen,  // missing folder, no permission, any other open failure
        Busy,        // another program holds the database
        Damaged,     // not a database, or a corrupt one
        NotWritable, // read-only, disk full, write failure
        TooNew,      // made by a later Tavorin, whose layout this one does not know
        Foreign,     // another program's SQLite file
        Linked,      // the file has another name too (a hard link)
        Replaced,    // the name no longer leads to the file opened: deleted, moved or replaced
    };

    // `detail` is for logs and the box's second line: SQLite's own words,
    // the file's name.
    StudyError(Kind kind, std::string detail);

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    // What the learner is told, in Japanese (UTF-8), ending with the
    // fact that the drill goes on without recording.
    std::string message() const;

    // The kind for an SQLite result code (primary or extended).
    static Kind kindOf(int sqliteCode);

private:
    Kind kind_;
    std::string detail_;
};

} // namespace study
