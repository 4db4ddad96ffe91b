#include "ConflictCopies.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include "verbdata/FileError.h"
#include "verbdata/Paths.h"
#include "verbdata/SystemCalls.h"

namespace services {

namespace {

bool digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + count),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// "20261221-093015" then, in Syncthing from 0.14 on, "-" and the first
// seven letters of the device's id (base32: A-Z and 2-7).
bool syncthingTail(std::string_view tail)
{
    if (tail.size() < 15 || !digitsAt(tail, 0, 8) || tail[8] != '-' || !digitsAt(tail, 9, 6))
        return false;
    tail.remove_prefix(15);
    if (tail.empty())
        return true;
    if (tail.size() != 8 || tail[0] != '-')
        return false;
    return std::all_of(tail.begin() + 1, tail.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); });
}

// " (conflicted copy 2026-12-21 093015)", a user's name possibly before the date.
bool nextcloudTail(std::string_view tail)
{
    constexpr std::string_view Opening = " (conflicted copy ";
    if (!tail.starts_with(Opening) || !tail.ends_with(")"))
        return false;
    tail.remove_prefix(Opening.size());
    tail.remove_suffix(1);
    // The date and time are the last 17 characters.
    if (tail.size() < 17)
        return false;
    const std::string_view stamp = tail.substr(tail.size() - 17);
    return digitsAt(stamp, 0, 4) && stamp[4] == '-' && digitsAt(stamp, 5, 2) && stamp[7] == '-'
        && digitsAt(stamp, 8, 2) && stamp[10] == ' ' && digitsAt(stamp, 11, 6)
        && (tail.size() == 17 || tail[tail.size() - 18] == ' ');
}

// Renames `from` to `to` unless `to` exists: the errno of a failure
// (EEXIST when it exists), or 0; set aside as the journal is.
int moveUnlessThere(const std::string& from, const std::string& to)
{
    return verbdata::moveUnlessThere(verbdata::SystemCalls::real(), AT_FDCWD, from.c_str(), to.c_str());
}

} // namespace

bool isConflictCopyName(std::string_view entry, std::string_view table)
{
    const std::size_t dot = table.rfind('.');
    const std::string_view stem = table.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : table.substr(dot);
    if (entry.size() <= table.size() || !entry.starts_with(stem) || !entry.ends_with(extension))
        return false;
    std::string_view tail = entry.substr(stem.size(), entry.size() - stem.size() - extension.size());
    constexpr std::string_view Syncthing = ".sync-conflict-";
    if (tail.starts_with(Syncthing))
        return syncthingTail(tail.substr(Syncthing.size()));
    return nextcloudTail(tail);
}

std::vector<std::string> findConflictCopies(const std::string& tableFileName)
{
    const std::string folder = verbdata::folderOf(tableFileName);
    const std::string table = verbdata::baseOf(tableFileName);
    std::vector<std::string> copies;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (isConflictCopyName(name, table) && it->is_regular_file(typeError))
            copies.push_back(folder == "." && tableFileName.find('/') == std::string::npos
                                 ? name
                                 : (std::filesystem::path(folder) / name).string());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string mergedNameOf(const std::string& copy, const std::string& stamp) { return copy + ".merged-" + stamp; }

std::string setAsideMerged(const std::string& copy)
{
    const std::string first = mergedNameOf(copy, verbdata::timeStampNow());
    std::string aside = first;
    for (int k = 2;; ++k) {
        const int error = moveUnlessThere(copy, aside);
        if (error == 0)
            return aside;
        if (error != EEXIST || k > 999)
            throw verbdata::FileError(verbdata::FileError::Operation::Write, copy, error);
        aside = first + "-" + std::to_string(k);
    }
}

} // namespace services
