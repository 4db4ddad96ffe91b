#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace services {

// The copies a file synchroniser leaves beside the table when both machines
// changed it before either heard of the other's change:
//   Syncthing:         esp_verb.sync-conflict-20261221-093015-ABCDEF2.dat
//                      (older versions: no device part after the time)
//   Nextcloud/ownCloud: esp_verb (conflicted copy 2026-12-21 093015).dat
//                      (some versions name the user before the date)
// Whether `entry`, a name in the table's folder, is one of the table
// named `table` (its file name, "esp_verb.dat").
bool isConflictCopyName(std::string_view entry, std::string_view table);

// The conflict copies beside the table at `tableFileName` (a path, or a
// name in the working folder), as paths in the table's folder, by name.
// Regular files only; a folder that cannot be read has none.
std::vector<std::string> findConflictCopies(const std::string& tableFileName);

// The name a merged copy is set aside under: its own with
// ".merged-YYYYMMDD-HHMMSS" after it, the local time given. It no longer
// ends in ".dat", so it is never found as a copy again, and it keeps the
// synchroniser's name so the user can tell which copy it was.
std::string mergedNameOf(const std::string& copy, const std::string& stamp);

// Renames the merged copy to mergedNameOf, the time now, with "-2", "-3" …
// after it rather than over an earlier one; never deletes it. Returns the
// new path; a failure throws verbdata::FileError (of the copy's name).
std::string setAsideMerged(const std::string& copy);

} // namespace services
