#pragma once

#include <string>

namespace verbdata {

// The folder of a path as open() takes it: "a/b/c" -> "a/b", "c" -> ".",
// "/c" -> "/".
std::string folderOf(const std::string& path);

// The last part of a path, its name within its folder: "a/b/c" -> "c".
std::string baseOf(const std::string& path);

// The local date and time as a file name part, "20261221-134502": what a
// file set aside (a journal, a merged conflict copy) is named by.
std::string timeStampNow();

} // namespace verbdata
