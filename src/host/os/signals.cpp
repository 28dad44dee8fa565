#include "host/os/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <stdexcept>

namespace zemu::host {

namespace {
// Signals whose default ends the process and that nothing else handles.
constexpr int kBreakSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSTKFLT};
constexpr int kEventSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE, SIGCHLD};

// A handler can reach nothing but process-wide storage: the write end of
// the pipe, set while a SignalEvents exists.
std::atomic<int> gSignalPipe{-1};
// Set after a byte went into the pipe: take() is asked on every pass of the
// program's loop and reads the pipe only when something came.
std::atomic<bool> gSignalArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onSignal(int signo) {
    int saved = errno;
    int fd = gSignalPipe.load(std::memory_order_relaxed);
    unsigned char b = static_cast<unsigned char>(signo);
    if (fd >= 0 && ::write(fd, &b, 1) < 0) {
        // a full pipe already holds enough to wake the loop
    }
    gSignalArrived.store(true);
    errno = saved;
}
}  // namespace

std::vector<int> SignalEvents::caughtSignals() {
    std::vector<int> s(std::begin(kBreakSignals), std::end(kBreakSignals));
    s.insert(s.end(), std::begin(kEventSignals), std::end(kEventSignals));
    for (int r = SIGRTMIN; r <= SIGRTMAX; ++r) s.push_back(r);
    return s;
}

bool SignalEvents::isBreak(int signo) {
    if (signo >= SIGRTMIN && signo <= SIGRTMAX) return true;
    for (int b : kBreakSignals)
        if (b == signo) return true;
    return false;
}

SignalEvents::SignalEvents() : caught_(caughtSignals()) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
    readFd_ = p[0];
    writeFd_ = p[1];
    gSignalPipe.store(writeFd_);
    // A caught SIGPIPE makes a write to a closed peer fail with EPIPE
    // instead of ending zemu, and is reset to the default for programs zemu
    // starts (an ignored one would be inherited).
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : caught_) sigaction(s, &sa, &previous_[s]);
}

SignalEvents::~SignalEvents() {
    for (int s : caught_) sigaction(s, &previous_[s], nullptr);
    gSignalPipe.store(-1);
    ::close(readFd_);
    ::close(writeFd_);
}

SignalEvents::Pending SignalEvents::take() {
    Pending p;
    if (!gSignalArrived.exchange(false)) return p;
    unsigned char buf[64];
    for (;;) {
        ssize_t n = ::read(readFd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (isBreak(buf[i])) p.breakRequested = true;
            switch (buf[i]) {
            case SIGWINCH: p.resized = true; break;
            case SIGTSTP: p.stopRequested = true; break;
            case SIGCONT: p.continued = true; break;
            default: break;
            }
        }
    }
    return p;
}

void SignalKeyboard::pump() {
    SignalEvents::Pending p = signals_.take();
    if (p.breakRequested) break_ = true;
    if (p.stopRequested) {
        if (onStop) onStop();
        else ::raise(SIGSTOP);
    }
    if (p.resized && onResize) onResize();
    if (p.continued && onContinue) onContinue();
}

bool SignalKeyboard::readKey(pc::KeyCode& key) {
    pump();
    return inner_.readKey(key);
}

bool SignalKeyboard::takeBreak() {
    pump();
    bool b = inner_.takeBreak() || break_;
    break_ = false;
    return b;
}

}  // namespace zemu::host
