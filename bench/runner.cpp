// bench_runner [--cwd DIR] [--out FILE] -- command args...
// Runs the command in a fresh process and prints its wall time and peak
// resident memory, from wait4's accounting of that child alone:
//   wall_ms=12.34 maxrss_kib=45678 status=0
// The command's own output goes to FILE when given (for iconv, /dev/null),
// else to this process's stdout, before the figures.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double seconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s [--cwd DIR] [--out FILE] -- command args...\n", self);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string cwd;
    std::string out;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if ((arg == "--cwd" || arg == "--out") && i + 1 < argc)
            (arg == "--cwd" ? cwd : out) = argv[++i];
        else
            return usage(argv[0]);
    }
    if (i >= argc)
        return usage(argv[0]);
    std::fflush(stdout);

    const double start = seconds();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            std::perror(cwd.c_str());
            _exit(127);
        }
        if (!out.empty()) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
                std::perror(out.c_str());
                _exit(127);
            }
            close(fd);
        }
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 1;
        }
    }
    const double wall = seconds() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("wall_ms=%.2f maxrss_kib=%ld status=%d\n", wall * 1e3, usage.ru_maxrss, code);
    return code;
}
