#include "host/os/poll_event_loop.h"

#include <poll.h>
#include <time.h>

namespace zemu::host {

namespace {
constexpr uint64_t kFrameUs = 16000;
// A full transmitter is waited for in steps, so that a break is seen
// while the host takes nothing.
constexpr int kTransmitterWaitMs = 100;
// While a program runs in the exec call, the lines are looked at this often.
constexpr int kExecWaitMs = 20;
// With nothing of the machine's to watch, a wait never sleeps for ever
// (the signal pipe alone would let it).
constexpr int kUnwatchedWaitMs = 1000;

// In microseconds: whole milliseconds would let two frames come 15.1 ms apart.
uint64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec / 1000);
}

int timeoutFor(pc::EventLoop::Wait kind) {
    switch (kind) {
    case pc::EventLoop::Wait::Glance: return 0;
    case pc::EventLoop::Wait::Idle: return -1;
    case pc::EventLoop::Wait::Transmitter: return kTransmitterWaitMs;
    case pc::EventLoop::Wait::Exec: return kExecWaitMs;
    }
    return 0;
}
}  // namespace

PollEventLoop::PollEventLoop() : lastFrameUs_(nowUs()) {}

void PollEventLoop::wait(Wait kind, const Wants& wants) {
    pollfd p[6];
    size_t n = 0;
    for (size_t i = 0; i < wants.lineCount; ++i) {
        const LineWant& w = wants.lines[i];
        int fd = w.line->pollFd();
        if (fd < 0) continue;
        p[n++] = pollfd{fd, short((w.receive ? POLLIN : 0) | (w.transmit ? POLLOUT : 0)), 0};
    }
    if (wants.keyboard && wants.keyboard->pollFd() >= 0) p[n++] = pollfd{wants.keyboard->pollFd(), POLLIN, 0};
    int timeoutMs = timeoutFor(kind);
    // A stream that paused gets its frame when one is due, not at every
    // pause: frames stay at most one every 16 ms however the host's output
    // comes (poll's timeout is rounded up to the next millisecond).
    if (kind == Wait::Glance) {
        uint64_t since = nowUs() - lastFrameUs_;
        timeoutMs = since >= kFrameUs ? 0 : int((kFrameUs - since + 999) / 1000);
    }
    if (n == 0 && timeoutMs < 0) timeoutMs = kUnwatchedWaitMs;
    if (signalFd >= 0) p[n++] = pollfd{signalFd, POLLIN, 0};
    ::poll(p, n, timeoutMs);
}

bool PollEventLoop::frameDue() { return nowUs() - lastFrameUs_ >= kFrameUs; }

void PollEventLoop::frameDrawn() { lastFrameUs_ = nowUs(); }

}  // namespace zemu::host
