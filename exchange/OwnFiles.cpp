#include "OwnFiles.h"

#include <filesystem>
#include <memory>

#include <dirent.h>
#include <fcntl.h>

#include "PathNames.h"
#include "study/StudyDatabase.h"
#include "verbdata/Journal.h"
#include "verbdata/VerbFile.h"

namespace exchange {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameFolder(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sameFile(sa, sb);
}

// Whether a file in `folder` whose name begins with `prefix` is `file`.
bool anyWithPrefixIs(const std::string& folder, const std::string& prefix, const struct stat& file)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat st {};
        if (std::string_view(entry->d_name).starts_with(prefix) &&
            ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && sameFile(st, file))
            return true;
    }
    return false;
}

} // namespace

OwnFiles OwnFiles::beside(const std::string& table)
{
    OwnFiles own;
    std::vector<std::string> names{table};
    const std::string folder = realPath(folderOf(table));
    // The file the table's name leads to, which may be elsewhere.
    if (std::string real = realPath(table); !real.empty())
        names.push_back(real);
    else if (!folder.empty())
        names.push_back(joined(folder, baseOf(table)));
    for (const std::string& name : names) {
        own.add(Role::Table, name);
        const std::string journal = verbdata::VerbFile::journalNameOf(name);
        own.add(Role::Journal, journal);
        own.add(Role::SetAsideJournal, verbdata::Journal::setAsidePrefixOf(journal), true);
        const std::vector<std::string> study = study::StudyDatabase::filesBeside(name);
        for (std::size_t i = 0; i < study.size(); ++i)
            own.add(i % 4 == 0 ? Role::StudyDatabase : Role::StudyWorkFile, study[i]);
        // Every machine's study records, and whatever SQLite keeps beside
        // them: the folder is the program's, a file that comes later too.
        const std::string records = study::StudyDatabase::folderBeside(name);
        std::error_code error;
        for (std::filesystem::directory_iterator it(records, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".sqlite")
                own.add(Role::StudyDatabase, it->path().string());
        own.add(Role::StudyWorkFile, records + "/", true);
    }
    return own;
}

void OwnFiles::add(Role role, const std::string& path, bool prefix) { entries_.push_back({role, path, prefix}); }

std::optional<OwnFiles::Role> OwnFiles::roleOf(const std::string& folder, const std::string& base,
                                               const struct stat* existing) const
{
    for (const Entry& entry : entries_) {
        const std::string entryFolder = realPath(folderOf(entry.path));
        const std::string entryBase = baseOf(entry.path);
        const bool named = entry.prefix ? base.starts_with(entryBase) : base == entryBase;
        if (named && !entryFolder.empty() && sameFolder(folder, entryFolder))
            return entry.role;
        if (!existing || entryFolder.empty())
            continue;
        struct stat st {};
        if (entry.prefix ? anyWithPrefixIs(entryFolder, entryBase, *existing)
                         : ::stat(entry.path.c_str(), &st) == 0 && sameFile(st, *existing))
            return entry.role;
    }
    return std::nullopt;
}

} // namespace exchange
