#pragma once

// The .stignore the README gives: each machine's own working files, which
// mean something only beside the files they were made for on that
// machine.
namespace synctest {

inline constexpr const char* StIgnore = "// Tavorin: files that belong to one machine only\n"
                                        "esp_verb.dat-journal\n"
                                        "esp_verb.dat-journal.invalid-*\n"
                                        "*.sqlite-journal\n"
                                        "*.sqlite-wal\n"
                                        "*.sqlite-shm\n"
                                        ".*.tavorin-*\n";

} // namespace synctest
