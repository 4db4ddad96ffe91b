#pragma once

#include <string>
#include <vector>

namespace support {

// What a program said before it was killed, and how it ended (wait status).
struct KilledRun {
    std::string output;
    int status = 0;
};

// Starts `command` (its first word the program's path), takes its standard
// output for `lifeMicroseconds`, kills it with SIGKILL, and returns all it
// printed. The program never outlives the test, whatever happens to that.
KilledRun runAndKill(const std::vector<std::string>& command, long lifeMicroseconds);

} // namespace support
