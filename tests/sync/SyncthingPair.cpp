#include "SyncthingPair.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileBytes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace synctest {

namespace {

constexpr const char* FolderId = "tavorin";

// A port on 127.0.0.1 free now: the kernel's pick for a socket bound to 0.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Runs a command to its end with its output read; empty on a failure.
std::string output(const std::vector<std::string>& command)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The number after "key": in a JSON reply; -1 when there is none.
double numberAfter(const std::string& json, const std::string& key)
{
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return -1;
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

} // namespace

std::string SyncthingPair::program()
{
#ifdef TAVORIN_SYNCTHING
    if (::access(TAVORIN_SYNCTHING, X_OK) == 0)
        return TAVORIN_SYNCTHING;
#endif
    return {};
}

SyncthingPair::SyncthingPair(const std::string& root, const std::string& ignores)
{
    const std::string syncthing = program();
    if (syncthing.empty()) {
        error_ = "syncthing is not installed";
        return;
    }
    std::random_device random;
    for (int i = 0; i < 32; ++i)
        apiKey_ += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    for (int s = 0; s < 2; ++s) {
        Side& side = side_[s];
        const std::string name = s == 0 ? "a" : "b";
        side.home = root + "/home-" + name;
        side.folder = root + "/folder-" + name;
        fs::create_directories(side.folder + "/.stfolder");
        support::writeBytes(side.folder + "/.stignore", ignores);
        if (output({syncthing, "generate", "--home=" + side.home, "--no-default-folder", "--skip-port-probing"})
                .empty()) {
            error_ = "syncthing generate failed";
            return;
        }
        side.id = trimmed(output({syncthing, "serve", "--home=" + side.home, "--device-id"}));
        side.guiPort = freePort();
        side.syncPort = freePort();
        if (side.id.empty() || !side.guiPort || !side.syncPort) {
            error_ = "no device id or no free port";
            return;
        }
    }
    for (int s = 0; s < 2; ++s) {
        const Side& self = side_[s];
        const Side& peer = side_[1 - s];
        std::ostringstream config;
        config << "<configuration version=\"36\">\n"
               << "  <folder id=\"" << FolderId << "\" label=\"Tavorin\" path=\"" << self.folder
               << "\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
               << "    <filesystemType>basic</filesystemType>\n"
               << "    <device id=\"" << self.id << "\"></device>\n"
               << "    <device id=\"" << peer.id << "\"></device>\n"
               << "    <markerName>.stfolder</markerName>\n"
               // A folder written here gets none of the defaults the GUI
               // gives a new one: with no maxConflicts Syncthing keeps no
               // conflict copy and drops the losing version.
               << "    <maxConflicts>10</maxConflicts>\n"
               << "  </folder>\n"
               << "  <device id=\"" << self.id << "\" name=\"self\"><address>dynamic</address></device>\n"
               << "  <device id=\"" << peer.id << "\" name=\"peer\"><address>tcp://127.0.0.1:" << peer.syncPort
               << "</address></device>\n"
               << "  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:" << self.guiPort << "</address><apikey>"
               << apiKey_ << "</apikey></gui>\n"
               << "  <options>\n"
               << "    <listenAddress>tcp://127.0.0.1:" << self.syncPort << "</listenAddress>\n"
               << "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
               << "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
               << "    <relaysEnabled>false</relaysEnabled>\n"
               << "    <natEnabled>false</natEnabled>\n"
               << "    <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
               << "    <startBrowser>false</startBrowser>\n"
               << "    <urAccepted>-1</urAccepted>\n"
               << "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
               << "    <crashReportingEnabled>false</crashReportingEnabled>\n"
               << "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
               << "  </options>\n"
               << "</configuration>\n";
        support::writeBytes(self.home + "/config.xml", config.str());
    }
    for (Side& side : side_) {
        side.pid = ::fork();
        if (side.pid == 0) {
            const std::string home = "--home=" + side.home;
            const std::string log = "--logfile=" + side.home + "/syncthing.log";
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("STNOUPGRADE", "1", 1);
            ::setenv("STNORESTART", "1", 1);
            ::execl(syncthing.c_str(), syncthing.c_str(), "serve", home.c_str(), log.c_str(), "--no-browser",
                "--no-restart", "--no-upgrade", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Up when each says it is connected to the other.
    if (bothConnected(true))
        started_ = true;
    else
        error_ = "the two instances did not connect within 30 s";
}

bool SyncthingPair::connected(const Side& side, const Side& other) const
{
    const std::string connections = rest(side, "GET", "/rest/system/connections");
    const std::size_t at = connections.find("\"" + other.id + "\"");
    const std::string yes = "\"connected\": true";
    const std::size_t flag = at == std::string::npos ? at : connections.find("\"connected\":", at);
    return flag != std::string::npos && connections.compare(flag, yes.size(), yes) == 0;
}

bool SyncthingPair::bothConnected(bool wanted) const
{
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        const bool a = connected(side_[0], side_[1]);
        const bool b = connected(side_[1], side_[0]);
        if (wanted ? a && b : !a && !b)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A alone pauses B: had both paused and resumed at once, both would dial
// and the two connections cross, which costs Syncthing a Hello timeout.
bool SyncthingPair::pause()
{
    rest(side_[0], "POST", "/rest/system/pause?device=" + side_[1].id);
    return bothConnected(false);
}

bool SyncthingPair::resume()
{
    rest(side_[0], "POST", "/rest/system/resume?device=" + side_[1].id);
    return bothConnected(true);
}

SyncthingPair::~SyncthingPair()
{
    for (Side& side : side_)
        stop(side);
}

void SyncthingPair::stop(Side& side)
{
    if (side.pid <= 0)
        return;
    // Its own process only, by its id: asked to end, then made to.
    ::kill(side.pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(side.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(side.pid, SIGKILL);
            ::waitpid(side.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    side.pid = -1;
}

std::string SyncthingPair::rest(const Side& side, const char* method, const std::string& path) const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(side.guiPort));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = std::string(method) + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-API-Key: "
            + apiKey_ + "\r\nContent-Length: 0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[8192];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    const std::size_t body = reply.find("\r\n\r\n");
    if (reply.compare(0, 12, "HTTP/1.0 200") != 0 && reply.compare(0, 12, "HTTP/1.1 200") != 0)
        return {};
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

void SyncthingPair::scan()
{
    for (const Side& side : side_)
        rest(side, "POST", std::string("/rest/db/scan?folder=") + FolderId);
}

bool SyncthingPair::completeFor(const Side& side, const Side& other) const
{
    // What `other` has of the folder as `side` knows it, and what `side`
    // itself still needs.
    const std::string remote
        = rest(side, "GET", std::string("/rest/db/completion?folder=") + FolderId + "&device=" + other.id);
    const std::string local = rest(side, "GET", std::string("/rest/db/status?folder=") + FolderId);
    return numberAfter(remote, "completion") == 100 && numberAfter(remote, "needItems") == 0
        && numberAfter(local, "needFiles") == 0 && local.find("\"state\": \"idle\"") != std::string::npos;
}

bool SyncthingPair::settle(const std::function<bool()>& until, std::chrono::seconds timeout)
{
    scan();
    const auto end = std::chrono::steady_clock::now() + timeout;
    int polls = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (completeFor(side_[0], side_[1]) && completeFor(side_[1], side_[0]) && until())
            return true;
        // A change the watchers missed is found by the next scan.
        if (++polls % 20 == 0)
            scan();
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::string SyncthingPair::logs() const
{
    std::string text;
    for (const Side& side : side_)
        text += "--- " + side.home + "/syncthing.log\n" + support::readBytes(side.home + "/syncthing.log");
    return text;
}

} // namespace synctest
