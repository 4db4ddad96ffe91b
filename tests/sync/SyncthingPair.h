#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <sys/types.h>

// Two Syncthing instances on this machine's loopback address sharing one
// folder: each with a private home, its own free ports for the GUI/REST
// and the sync connection, discovery, relays, NAT, upgrades, usage and
// crash reports off, and the other introduced by its device id in the
// configuration. Folder A (a()) is shared with folder B (b()). Both are
// stopped by their own process ids when the pair goes.
namespace synctest {

class SyncthingPair {
public:
    // The program, as found when the tests were built; empty when it was
    // not installed.
    static std::string program();

    // Makes the homes and folders under `root` and starts both; started()
    // says whether they came up and see each other, error() why not.
    // `ignores` becomes each folder's .stignore.
    SyncthingPair(const std::string& root, const std::string& ignores);
    ~SyncthingPair();
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    const std::string& a() const { return side_[0].folder; }
    const std::string& b() const { return side_[1].folder; }

    // Asks both to look at their folders now rather than when their
    // watchers do.
    void scan();
    // Each stops talking to the other (REST /rest/system/pause), or talks
    // again; both wait, at most 30 s, until the two are apart or connected
    // again. False on a timeout.
    bool pause();
    bool resume();
    // Scans, then waits until each has every file of the other's (REST
    // /rest/db/completion at 100 both ways, nothing needed locally) and
    // `until` holds, polling, at most `timeout`. False on a timeout.
    bool settle(const std::function<bool()>& until, std::chrono::seconds timeout = std::chrono::seconds(45));
    // Both logs, for a failure's message.
    std::string logs() const;

private:
    struct Side {
        std::string home;
        std::string folder;
        std::string id;
        int guiPort = 0;
        int syncPort = 0;
        pid_t pid = -1;
    };
    // A REST call to one side: the reply's body, or empty on a failure.
    std::string rest(const Side& side, const char* method, const std::string& path) const;
    bool connected(const Side& side, const Side& other) const;
    bool bothConnected(bool wanted) const;
    bool completeFor(const Side& side, const Side& other) const;
    void stop(Side& side);

    Side side_[2];
    std::string apiKey_;
    bool started_ = false;
    std::string error_;
};

} // namespace synctest
