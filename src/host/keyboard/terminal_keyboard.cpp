/*
 * Reads the user's terminal and turns its bytes into a queue of PC keys, with a one-shot timer
 * that settles sequences left half finished. readKey and scan both call readTerminal and then
 * decodeBuffered, which moves complete sequences out of bytes_ and into keys_, break_ or
 * onLineBreak. The epoll descriptor watches terminal and timer together, so the main loop needs
 * only one.
 */
#include "host/keyboard/terminal_keyboard.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zemu::host {

namespace {
constexpr size_t kReadChunk = 256;
}

TerminalKeyboard::TerminalKeyboard(int fd, KeyDecoder decoder) : fd_(fd), decoder_(std::move(decoder)) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (epoll_ < 0 || timer_ < 0) {
        if (epoll_ >= 0) ::close(epoll_);
        if (timer_ >= 0) ::close(timer_);
        throw std::runtime_error(std::string("cannot watch the keyboard: ") + std::strerror(errno));
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_, &ev);
    ev.data.fd = timer_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev);
}

TerminalKeyboard::~TerminalKeyboard() {
    ::close(epoll_);
    ::close(timer_);
}

void TerminalKeyboard::readTerminal() {
    if (closed_) return;
    pollfd p{fd_, POLLIN, 0};
    // The terminal is left blocking, so without this zero-timeout poll the read would stall the
    // caller whenever nothing was typed.
    if (::poll(&p, 1, 0) <= 0) return;
    uint8_t buf[kReadChunk];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        bytes_.insert(bytes_.end(), buf, buf + n);
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal is gone: stop watching it (it would stay readable for
    // ever) and end as after Ctrl-Break.
    closed_ = true;
    break_ = true;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_, nullptr);
}

void TerminalKeyboard::armTimer(bool on) {
    // A running timer is left alone. Setting it again on each call would keep moving the deadline,
    // and a lone Esc might never be settled.
    if (on == timerArmed_) return;
    itimerspec spec{};
    if (on) spec.it_value.tv_nsec = long(kEscapeDelayMs) * 1000000L;
    timerfd_settime(timer_, 0, &spec, nullptr);
    timerArmed_ = on;
}

void TerminalKeyboard::decodeBuffered() {
    uint64_t expirations = 0;
    // The timer is non-blocking: the read succeeds only once the delay has passed and fails at
    // once otherwise.
    bool expired = timerArmed_ && ::read(timer_, &expirations, sizeof expirations) == sizeof expirations;
    size_t pos = 0;
    while (pos < bytes_.size()) {
        DecodedKey d = decoder_.decode(bytes_.data() + pos, bytes_.size() - pos, expired);
        if (d.event == KeyEvent::Incomplete) break;
        pos += d.length;
        expired = false;  // the delay belonged to the sequence just taken
        armTimer(false);
        if (d.event == KeyEvent::Key) keys_.push_back(d.key);
        else if (d.event == KeyEvent::Break) break_ = true;
        else if (d.event == KeyEvent::LineBreak && onLineBreak) onLineBreak();
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + long(pos));
    if (bytes_.empty()) armTimer(false);
    else armTimer(true);
}

bool TerminalKeyboard::readKey(pc::KeyCode& key) {
    // Only read more once the decoded keys are taken: the kernel holds the
    // rest of a long paste.
    if (keys_.empty()) {
        // This may add nothing, yet decoding still follows when bytes are held, because the
        // expired delay alone can complete a key.
        readTerminal();
        if (!bytes_.empty()) decodeBuffered();
    }
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
}

void TerminalKeyboard::scan() {
    // The limit is checked before reading, so one read can take the queue past it.
    if (keys_.size() >= kHeldKeys) return;
    readTerminal();
    if (!bytes_.empty()) decodeBuffered();
}

bool TerminalKeyboard::takeBreak() {
    bool b = break_;
    break_ = false;
    return b;
}

}  // namespace zemu::host
