/*
 * Wraps a timerfd for poll(): armAt() sets an absolute deadline on the clock steadyMs() reads, and
 * armedAt_ remembers it so that repeating a deadline costs no system call. After an expiry,
 * clear() or disarm() must run before that same time can be armed again.
 */
#include "host/os/one_shot_timer.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zemu::host {

uint64_t steadyMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec / 1000000);
}

OneShotTimer::OneShotTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error(std::string("cannot make a timer: ") + std::strerror(errno));
}

OneShotTimer::~OneShotTimer() { ::close(fd_); }

void OneShotTimer::armAt(uint64_t ms) {
    if (ms == armedAt_) return;
    // 0 would disarm: a time already past fires at once.
    itimerspec spec{};
    // tv_nsec must stay below one second: 12345 ms becomes 12 s and 345000000 ns.
    spec.it_value.tv_sec = time_t(ms / 1000);
    spec.it_value.tv_nsec = long(ms % 1000) * 1000000L;
    if (ms == 0) spec.it_value.tv_nsec = 1;
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
    armedAt_ = ms;
}

void OneShotTimer::disarm() {
    if (armedAt_ == 0) return;
    itimerspec spec{};
    timerfd_settime(fd_, 0, &spec, nullptr);
    armedAt_ = 0;
}

void OneShotTimer::clear() {
    uint64_t expirations = 0;
    // Before expiry the non-blocking read fails, and a pending deadline stays armed.
    if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations) armedAt_ = 0;
}

}  // namespace zemu::host
