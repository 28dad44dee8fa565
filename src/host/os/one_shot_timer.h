// A timer descriptor that becomes readable once, at a time on the
// monotonic clock, for a poll() to wake on.
#pragma once
#include <cstdint>

namespace zemu::host {

// Milliseconds on the monotonic clock.
uint64_t steadyMs();

class OneShotTimer {
public:
    // Throws std::runtime_error when the descriptor cannot be made.
    OneShotTimer();
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    int fd() const { return fd_; }
    void armAt(uint64_t ms);
    void disarm();
    // Takes the expiry, so that the descriptor is no longer readable.
    void clear();

private:
    int fd_ = -1;
    uint64_t armedAt_ = 0;  // 0: not armed
};

}  // namespace zemu::host
