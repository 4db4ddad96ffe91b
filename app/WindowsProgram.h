#pragma once

namespace app {

// Replaces this process with the windows program, given `argv` as it is
// (its first word too, so Qt names the application as before) and the
// environment unchanged: the same process, so its status is the windows'.
// The program is looked for beside this one (the build tree), then in its
// installed folder; found nowhere, or not started, a line says so and the
// status is 2.
int startWindows(char* argv[]);

} // namespace app
