/*
 * Derives the study paths from the data file's parent folder by joining names, and touches the
 * disk only to list, test or resolve them. Those lookups use error codes, so a missing folder or
 * file reads as nothing there.
 */
#include "StudyDatabase.h"

// The names of the study files beside a table, apart from the database
// itself: the command line refuses them as export targets without loading
// SQLite, which it otherwise never needs.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace study {

bool StudyDatabase::validMachine(std::string_view machine)
{
    // With neither '.' nor a separator allowed, the name cannot lead out of the folder it is
    // joined to.
    return !machine.empty() && machine.size() <= 64 && std::all_of(machine.begin(), machine.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string StudyDatabase::folderBeside(const std::string& dataFile)
{
    // A bare "esp_verb.dat" has an empty parent, so the result is the relative "esp_verb.study".
    return (std::filesystem::path(dataFile).parent_path() / FolderName).string();
}

std::string StudyDatabase::pathBeside(const std::string& dataFile, std::string_view machine)
{
    if (!validMachine(machine))
        throw std::invalid_argument("study: not a machine id: " + std::string(machine));
    return (std::filesystem::path(folderBeside(dataFile)) / (std::string(machine) + Extension)).string();
}

std::string StudyDatabase::earlierPathBeside(const std::string& dataFile)
{
    return (std::filesystem::path(dataFile).parent_path() / FileName).string();
}

std::vector<std::string> StudyDatabase::othersBeside(const std::string& dataFile, std::string_view machine)
{
    const std::string own = std::string(machine) + Extension;
    std::vector<std::string> others;
    std::error_code error;
    // A missing folder sets error at construction and the list stays empty; an error while
    // advancing ends the loop with the names found so far.
    for (std::filesystem::directory_iterator it(folderBeside(dataFile), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // The length test drops a file named just ".sqlite", which has no machine part.
        if (name != own && name.size() > std::strlen(Extension) && name.ends_with(Extension)
            && it->is_regular_file(ignored))
            others.push_back(it->path().string());
    }
    // Directory iteration has no defined order.
    std::sort(others.begin(), others.end());
    return others;
}

bool StudyDatabase::anyBeside(const std::string& dataFile)
{
    std::error_code ignored;
    // An empty machine makes the excluded name plain ".sqlite", already dropped by the length
    // test, so every machine's database counts.
    return std::filesystem::exists(earlierPathBeside(dataFile), ignored)
        || !othersBeside(dataFile, std::string_view{}).empty();
}

std::vector<std::string> StudyDatabase::filesBeside(const std::string& dataFile)
{
    std::vector<std::string> databases{earlierPathBeside(dataFile)};
    std::error_code error;
    // A dangling link makes canonical fail, leaving four names; a link that resolves gives eight.
    if (std::filesystem::is_symlink(databases[0], error))
        if (const auto real = std::filesystem::canonical(databases[0], error); !error)
            databases.push_back(real.string());
    std::vector<std::string> files;
    for (const std::string& database : databases)
        files.insert(files.end(), {database, database + "-wal", database + "-shm", database + "-journal"});
    return files;
}

} // namespace study
