#pragma once

#include <string>

#include <sys/types.h>

#include "support/TempDir.h"

namespace speechtest {

// A speech-dispatcher of the test's own: its configuration, socket, logs
// and home in a private folder, reached through a Unix socket only, its
// sound to libao's null driver, stopped by its own pid. Its log at the
// highest level tells what reached the voice module: the text, the
// language and the voice.
class SpeechDaemon {
public:
    // `spanish`: with espeak-ng's module; without, a generic module with
    // one English voice alone.
    explicit SpeechDaemon(bool spanish = true);
    ~SpeechDaemon();
    SpeechDaemon(const SpeechDaemon&) = delete;
    SpeechDaemon& operator=(const SpeechDaemon&) = delete;

    // Starts it and waits (bounded) for its socket; false with error() set
    // when it did not come up.
    bool start();
    const std::string& error() const { return error_; }
    // For SPEECHD_ADDRESS.
    std::string address() const;
    void stop();

    // What the voice module was last given for a text beginning with `text`:
    // the language and voice set before it; empty when it never got it.
    struct Spoken {
        std::string language;
        std::string voice;
        bool found = false;
    };
    Spoken spoken(const std::string& text) const;
    // How many texts reached the module since the start, and the last one.
    int textsSpoken() const;
    std::string lastSpoken() const;

private:
    std::string log() const;

    support::TempDir dir_;
    bool spanish_;
    pid_t pid_ = -1;
    std::string error_;
};

} // namespace speechtest
