#include "host/window/window_keyboard.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zemu::host::window {

WindowKeyboard::WindowKeyboard(pc::Keyboard& also, int windowFd, std::function<void()> takeEvents, PastePace pace)
    : also_(also), takeEvents_(std::move(takeEvents)), queue_(pace) {
    // One descriptor for the machine's waits: the window's events and the
    // next key of a paced paste.
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    keysWaiting_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || keysWaiting_ < 0) {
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

namespace {
void takeCount(int fd) {
    uint64_t n = 0;
    if (::read(fd, &n, sizeof n) < 0) {
        // nothing was counted
    }
}
}  // namespace

bool WindowKeyboard::readKey(pc::KeyCode& key) {
    takeCount(keysWaiting_);
    takeEvents_();
    const uint64_t now = steadyMs();
    paceTimer_.clear();
    if (queue_.empty()) return also_.readKey(key);
    bool got = queue_.take(key, now);
    if (auto due = queue_.waitsUntil(now)) paceTimer_.armAt(*due);
    else paceTimer_.disarm();
    return got;
}

bool WindowKeyboard::takeBreak() {
    takeCount(keysWaiting_);
    const size_t held = queue_.typedCount() + queue_.pastedCount();
    takeEvents_();
    if (queue_.typedCount() + queue_.pastedCount() > held) {
        const uint64_t one = 1;
        if (::write(keysWaiting_, &one, sizeof one) < 0) {
            // already readable
        }
    }
    const bool b = break_ || also_.takeBreak();
    break_ = false;
    return b;
}

}  // namespace zemu::host::window
