#include "SpeechDaemon.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

namespace speechtest {

namespace {

// What the module is sent before each text, one "name=value" a line.
constexpr const char* Sent = "Command sent to output module: |<speak>";

void write(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

std::string lastValue(const std::string& log, std::size_t before, const std::string& name)
{
    const std::size_t at = log.rfind("\n" + name + "=", before);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size() + 2;
    return log.substr(start, log.find('\n', start) - start);
}

} // namespace

SpeechDaemon::SpeechDaemon(bool spanish)
    : spanish_(spanish)
{
}

SpeechDaemon::~SpeechDaemon() { stop(); }

std::string SpeechDaemon::address() const { return "unix_socket:" + dir_.file("speechd.sock"); }

bool SpeechDaemon::start()
{
    const std::string conf = dir_.file("conf");
    std::filesystem::create_directories(conf + "/modules");
    std::filesystem::create_directories(dir_.file("log"));
    std::filesystem::create_directories(dir_.file("home"));
    std::ostringstream settings;
    settings << "CommunicationMethod \"unix_socket\"\n"
             << "SocketPath \"" << dir_.file("speechd.sock") << "\"\n"
             << "LogLevel 5\n"
             << "LogDir \"" << dir_.file("log") << "\"\n"
             << "AudioOutputMethod \"libao\"\n";
    if (spanish_) {
        settings << "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                 << "DefaultModule espeak-ng\n";
        std::filesystem::copy_file("/etc/speech-dispatcher/modules/espeak-ng.conf", conf + "/modules/espeak-ng.conf");
    } else {
        // A module whose one voice is English: a machine with voices, none
        // of them Spanish.
        settings << "AddModule \"english\" \"sd_generic\" \"english.conf\"\n"
                 << "DefaultModule english\n";
        write(conf + "/modules/english.conf",
              "GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"english\"\nDefaultVoice \"english\"\n");
    }
    write(conf + "/speechd.conf", settings.str());
    // libao's own setting, from the daemon's home: no sound card is used.
    write(dir_.file("home/.libao"), "default_driver=null\n");

    const std::string home = "HOME=" + dir_.file("home");
    const std::string output = dir_.file("daemon.out");
    pid_ = fork();
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        const std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        const std::string configHome = "XDG_CONFIG_HOME=" + dir_.file("home");
        const std::string runtime = "XDG_RUNTIME_DIR=" + dir_.path();
        char* const env[] = {const_cast<char*>(home.c_str()), const_cast<char*>(path.c_str()),
                             const_cast<char*>(configHome.c_str()), const_cast<char*>(runtime.c_str()), nullptr};
        // Single, not a daemon of its own: this pid is the server's. It
        // ends by itself a minute after its last client, should the test
        // die before stopping it.
        char* const argv[] = {const_cast<char*>("speech-dispatcher"), const_cast<char*>("-s"),
                              const_cast<char*>("-t"), const_cast<char*>("60"),
                              const_cast<char*>("-C"), const_cast<char*>(conf.c_str()), nullptr};
        execve("/usr/bin/speech-dispatcher", argv, env);
        _exit(127);
    }
    const std::string socket = dir_.file("speechd.sock");
    const bool up = QTest::qWaitFor(
        [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            return std::filesystem::exists(socket);
        },
        20000);
    if (pid_ < 0 || !up) {
        std::ifstream in(output);
        error_ = "speech-dispatcher did not start: " + std::string(std::istreambuf_iterator<char>(in), {});
        return false;
    }
    return true;
}

void SpeechDaemon::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    const pid_t pid = pid_;
    const bool ended = QTest::qWaitFor([pid] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 10000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid_ = -1;
}

std::string SpeechDaemon::log() const
{
    std::ifstream in(dir_.file("log/speech-dispatcher.log"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SpeechDaemon::Spoken SpeechDaemon::spoken(const std::string& text) const
{
    const std::string all = log();
    const std::size_t at = all.rfind(std::string(Sent) + text);
    Spoken result;
    if (at == std::string::npos)
        return result;
    result.found = true;
    result.language = lastValue(all, at, "language");
    result.voice = lastValue(all, at, "synthesis_voice");
    return result;
}

int SpeechDaemon::textsSpoken() const
{
    const std::string all = log();
    int count = 0;
    for (std::size_t at = all.find(Sent); at != std::string::npos; at = all.find(Sent, at + 1))
        ++count;
    return count;
}

} // namespace speechtest

namespace speechtest {

std::string SpeechDaemon::lastSpoken() const
{
    const std::string all = log();
    const std::size_t at = all.rfind(Sent);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + std::strlen(Sent);
    return all.substr(start, all.find("</speak>", start) - start);
}

} // namespace speechtest
