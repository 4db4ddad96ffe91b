/*
 * Runs a command with its stdout on a pipe, collects the output until a deadline or end of file,
 * then kills and reaps it. The deadline counts from the fork or from the first complete line, as
 * the clock chooses. Output left in the pipe is drained after the death, so the result holds what
 * was written up to the kill.
 */
#include "KilledRun.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

namespace {

// Carries whole seconds out of the nanoseconds: 1,500,000 microseconds after 10 s 900,000,000 ns
// gives 12 s 400,000,000 ns.
timespec after(long microseconds)
{
    timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_nsec += (microseconds % 1000000) * 1000;
    at.tv_sec += microseconds / 1000000 + at.tv_nsec / 1000000000;
    at.tv_nsec %= 1000000000;
    return at;
}

long long nanosecondsUntil(const timespec& at)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (at.tv_sec - now.tv_sec) * 1000000000LL + (at.tv_nsec - now.tv_nsec);
}

constexpr std::string_view ReadyLine = "ready\n";
// However loaded the machine, a start-up takes less than this.
constexpr long LongestStartMicroseconds = 60L * 1000000;

} // namespace

KilledRun runAndKill(const std::vector<std::string>& command, long life, KillClock clock)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        // Has the kernel kill the child if the parent dies first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeFds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held this write end, read() could not report end of file.
    close(pipeFds[1]);

    KilledRun run;
    char buffer[4096];
    bool ready = false;
    timespec deadline = after(clock == KillClock::FromStart ? life : LongestStartMicroseconds);
    for (;;) {
        if (clock == KillClock::FromReady && !ready && run.output.find('\n') != std::string::npos) {
            ready = true;
            deadline = after(life);
        }
        // Recomputed on each pass, so partial output or an interrupted ppoll does not extend the
        // deadline.
        const long long left = nanosecondsUntil(deadline);
        if (left <= 0)
            break;
        timespec wait{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        pollfd p{pipeFds[0], POLLIN, 0};
        if (ppoll(&p, 1, &wait, nullptr) > 0) {
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            run.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Until waitpid reaps it the pid stays taken, so a child that already exited is signalled
    // harmlessly and keeps its own exit status.
    kill(pid, SIGKILL);
    waitpid(pid, &run.status, 0);
    // What it printed before it died is still in the pipe.
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    // One write of six bytes: the line is there whole or not at all.
    if (run.output.starts_with(ReadyLine))
        run.output.erase(0, ReadyLine.size());
    return run;
}

} // namespace support
