#include "host/window/window_keyboard.h"

#include <sys/epoll.h>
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
    if (epoll_ < 0) throw std::runtime_error(std::string("cannot watch the window's keys: ") + std::strerror(errno));
    for (int fd : {windowFd, paceTimer_.fd()}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    }
}

WindowKeyboard::~WindowKeyboard() { ::close(epoll_); }

bool WindowKeyboard::readKey(pc::KeyCode& key) {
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
    takeEvents_();
    const bool b = break_ || also_.takeBreak();
    break_ = false;
    return b;
}

}  // namespace zemu::host::window
