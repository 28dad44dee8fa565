// Signals as events for the main loop: the handlers only write the signal
// number into a pipe that the loop waits on with everything else.
// Every signal that would end the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time ones, ...) stands for
// Ctrl-Break, so zemu ends through its end path and gives the terminal and
// the serial devices back; the faults (SIGSEGV, SIGABRT, ...) are the
// terminal rescue's. SIGWINCH is a new window size, SIGTSTP a stop
// request, SIGCONT a continue; SIGCHLD only wakes the loop (a program on a
// line may have ended), and SIGPIPE only makes the write to a closed pipe
// fail (a print command that stopped reading must not end zemu).
#pragma once
#include <csignal>
#include <functional>
#include <stdexcept>
#include <vector>

#include "pc/peripherals.h"

namespace zemu::host {

// What lets a break signal cut a wait short (connecting, writing the dump):
// the wait polls fd with its own descriptors and, once fd is readable,
// asks requested().
struct BreakWatch {
    int fd = -1;
    std::function<bool()> requested;
    bool fired() const { return requested && requested(); }
};

// Thrown when a break signal ends a wait before the program runs.
struct Interrupted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
    // For waits outside the program's loop, where only a break counts.
    BreakWatch breakWatch() {
        return {readFd_, [this] { return take().breakRequested; }};
    }

    // The signals caught, and whether one stands for Ctrl-Break.
    static std::vector<int> caughtSignals();
    static bool isBreak(int signo);

private:
    std::vector<int> caught_;
    struct sigaction previous_[NSIG]{};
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
