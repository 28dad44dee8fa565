/*
 * Joins the window's queued keys and a second keyboard behind one epoll descriptor that the
 * machine can sleep on. readKey and takeBreak both run the takeEvents callback before they look at
 * the queue or the break flag. The second keyboard is read only once the queue is empty.
 */
#include "host/window/window_keyboard.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/os/wake_counter.h"

namespace zemu::host::window {

WindowKeyboard::WindowKeyboard(pc::Keyboard& also, int windowFd, std::function<void()> takeEvents, PastePace pace)
    : also_(also), takeEvents_(std::move(takeEvents)), queue_(pace) {
    // One descriptor for the machine's waits: the window's events, the
    // next key of a paced paste, and keys a break check brought in.
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    keysWaiting_ = makeWakeCounter();
    if (epoll_ < 0 || keysWaiting_ < 0) {
        // The message is built first, because the closes below may change errno.
        const std::string why = std::string("cannot watch the window's keys: ") + std::strerror(errno);
        if (epoll_ >= 0) ::close(epoll_);
        if (keysWaiting_ >= 0) ::close(keysWaiting_);
        throw std::runtime_error(why);
    }
    for (int fd : {windowFd, paceTimer_.fd(), keysWaiting_}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    }
}

WindowKeyboard::~WindowKeyboard() {
    ::close(epoll_);
    ::close(keysWaiting_);
}

bool WindowKeyboard::readKey(pc::KeyCode& key) {
    takeWakeCounter(keysWaiting_);
    takeEvents_();
    const uint64_t now = steadyMs();
    paceTimer_.clear();
    if (queue_.empty()) return also_.readKey(key);
    bool got = queue_.take(key, now);
    // A paced paste can hold its next key back, so got may be false while the queue is not empty;
    // the timer then ends the wait.
    if (auto due = queue_.waitsUntil(now)) paceTimer_.armAt(*due);
    else paceTimer_.disarm();
    return got;
}

bool WindowKeyboard::takeBreak() {
    takeWakeCounter(keysWaiting_);
    const size_t held = queue_.typedCount() + queue_.pastedCount();
    takeEvents_();
    if (queue_.typedCount() + queue_.pastedCount() > held) raiseWakeCounter(keysWaiting_);
    // When break_ is set, also_ is not asked, so this call does not use up a break of its own.
    const bool b = break_ || also_.takeBreak();
    break_ = false;
    return b;
}

}  // namespace zemu::host::window
