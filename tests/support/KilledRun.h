#pragma once

#include <string>
#include <vector>

namespace support {

// What a program said before it was killed, and how it ended (wait status).
struct KilledRun {
    std::string output;
    int status = 0;
};

// When the kill's clock starts. From the start, a kill can land anywhere,
// the program's own start-up included (an open that finishes a journal,
// say). From ready, it lands after the program printed its first line,
// "ready", once started up: so a slow start (a loaded machine, a sanitizer)
// cannot use up the whole life before the work the test is about.
enum class KillClock { FromStart, FromReady };

// Starts `command` (its first word the program's path), takes its standard
// output for `lifeMicroseconds` on `clock`, kills it with SIGKILL, and
// returns all it printed but the "ready" line. The program never outlives
// the test, whatever happens to that.
KilledRun runAndKill(const std::vector<std::string>& command, long lifeMicroseconds, KillClock clock);

} // namespace support
