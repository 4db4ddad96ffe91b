#include "PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace guitest {

namespace {

constexpr int StartTimeoutMs = 20000;

} // namespace

PrivateXServer::PrivateXServer() = default;

namespace {

// Runs `argv` with its output thrown away, going with the test program.
pid_t spawn(const char* const argv[], int keepFd = -1)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    if (keepFd >= 0)
        dup2(keepFd, 3);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
}

// Whether a window manager has put up its check window on the root
// (_NET_SUPPORTING_WM_CHECK), as xprop tells.
bool managerRunning()
{
    const char* const argv[] = {"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'", nullptr};
    const pid_t pid = spawn(argv);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

PrivateXServer::~PrivateXServer()
{
    if (manager_ > 0) {
        kill(manager_, SIGTERM);
        int status = 0;
        waitpid(manager_, &status, 0);
    }
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

bool PrivateXServer::wanted()
{
    const char* value = std::getenv("TAVORIN_TEST_XVFB");
    return value && std::strcmp(value, "1") == 0;
}

bool PrivateXServer::start()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The server goes with the test program, however that ends.
    const char* const server[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-dpi", "96",
        "-nolisten", "tcp", nullptr};
    pid_ = spawn(server, fds[1]);
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        if (poll(&wait, 1, StartTimeoutMs) <= 0)
            break;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb gave no display number (script/setup installs xvfb)";
        return false;
    }
    display_.assign(1, ':').append(number, 0, number.find('\n'));
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    const char* manager = std::getenv("TAVORIN_TEST_WM");
    return !manager || !*manager || startWindowManager(manager);
}

bool PrivateXServer::startWindowManager(const char* program)
{
    const char* const argv[] = {program, nullptr};
    // On a loaded machine openbox now and then ends at once on a new
    // server; a fresh start of it then comes up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        manager_ = spawn(argv);
        if (manager_ < 0) {
            error_ = std::string("fork: ") + std::strerror(errno);
            return false;
        }
        // Ready once it manages the screen; a window mapped before would go unframed.
        for (int waited = 0; waited < StartTimeoutMs; waited += 50) {
            if (managerRunning())
                return true;
            int status = 0;
            if (waitpid(manager_, &status, WNOHANG) == manager_) {
                manager_ = -1;
                break;
            }
            usleep(50 * 1000);
        }
        if (manager_ >= 0)
            break; // still running, yet managing nothing: no second try
    }
    error_ = std::string("the window manager ") + program + " did not start";
    return false;
}

} // namespace guitest
