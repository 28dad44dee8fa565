// Signals as events for the main loop: the handlers only write the signal
// number into a pipe that the loop waits on with everything else.
// SIGINT, SIGTERM and SIGHUP stand for Ctrl-Break, SIGWINCH for a new
// window size, SIGTSTP for a stop request, SIGCONT for a continue; SIGCHLD
// only wakes the loop (a program on a line may have ended).
#pragma once
#include <csignal>
#include <functional>

#include "pc/peripherals.h"

namespace zemu::host {

class SignalEvents {
public:
    // Installs the handlers (one instance per process); the destructor puts
    // the previous dispositions back.
    SignalEvents();
    ~SignalEvents();
    SignalEvents(const SignalEvents&) = delete;
    SignalEvents& operator=(const SignalEvents&) = delete;

    int fd() const { return readFd_; }
    struct Pending {
        bool breakRequested = false;
        bool resized = false;
        bool stopRequested = false;
        bool continued = false;
    };
    // What arrived since the last call; never blocks.
    Pending take();

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE, SIGCHLD};
    static constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

private:
    struct sigaction previous_[kSignalCount]{};
    int readFd_ = -1;
    int writeFd_ = -1;
};

// A keyboard that also reports the break signals as Ctrl-Break and passes
// the other signal events to the binding.
class SignalKeyboard : public pc::Keyboard {
public:
    SignalKeyboard(pc::Keyboard& inner, SignalEvents& signals) : inner_(inner), signals_(signals) {}
    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override;
    void scan() override { inner_.scan(); }
    int pollFd() const override { return inner_.pollFd(); }
    bool finished() const override { return inner_.finished(); }
    bool waitsForQuietLines() const override { return inner_.waitsForQuietLines(); }

    std::function<void()> onResize;
    std::function<void()> onStop;      // default: stop the process
    std::function<void()> onContinue;

private:
    void pump();
    pc::Keyboard& inner_;
    SignalEvents& signals_;
    bool break_ = false;
};

}  // namespace zemu::host
