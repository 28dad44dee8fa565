#include "host/keyboard/terminal_keyboard.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/text/cp437.h"
#include "host/text/paste_text.h"

namespace zemu::host {

namespace {
constexpr size_t kReadChunk = 256;
// A long paste is queued in pieces of about this size, at a line end or
// another plain character, so that it never waits whole in memory twice.
constexpr size_t kPastePiece = 64 * 1024;
}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, KeyDecoder decoder, PastePace pace)
    : fd_(fd), decoder_(std::move(decoder)), queue_(pace) {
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
    ev.data.fd = paceTimer_.fd();
    epoll_ctl(epoll_, EPOLL_CTL_ADD, paceTimer_.fd(), &ev);
}

TerminalKeyboard::~TerminalKeyboard() {
    ::close(epoll_);
    ::close(timer_);
}

void TerminalKeyboard::watchTerminal() {
    // Not watched while it holds as many keys as it keeps, so that a wait
    // does not wake for bytes it will not read.
    bool room = queue_.typedCount() < kHeldKeys && queue_.pastedCount() < kHeldPaste;
    if (closed_ || room == watching_) return;
    epoll_event ev{};
    ev.events = room ? uint32_t(EPOLLIN) : 0u;
    ev.data.fd = fd_;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, fd_, &ev);
    watching_ = room;
}

void TerminalKeyboard::readTerminal() {
    if (closed_ || !watching_) return;
    pollfd p{fd_, POLLIN, 0};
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
    if (on == timerArmed_) return;
    itimerspec spec{};
    if (on) spec.it_value.tv_nsec = long(kEscapeDelayMs) * 1000000L;
    timerfd_settime(timer_, 0, &spec, nullptr);
    timerArmed_ = on;
}

void TerminalKeyboard::flushPaste(bool all) {
    size_t cut = paste_.size();
    if (!all) {
        // Never inside a character, nor between the CR and LF of one line end.
        while (cut > 0 && (uint8_t(paste_[cut - 1]) >= 0x80 || paste_[cut - 1] == '\r')) --cut;
        if (cut == 0) return;
    }
    std::string text = paste_.substr(0, cut);
    paste_.erase(0, cut);
    if (!decoder_.utf8Input()) {
        std::string latin;
        for (char c : text) latin += utf8(char32_t(uint8_t(c)));
        text.swap(latin);
    }
    queue_.pasted(pasteCodes(text));
}

size_t TerminalKeyboard::takePaste(size_t pos) {
    auto begin = bytes_.begin() + long(pos);
    auto end = std::search(begin, bytes_.end(), kPasteEndSequence.begin(), kPasteEndSequence.end());
    if (end != bytes_.end()) {
        paste_.append(begin, end);
        flushPaste(true);
        inPaste_ = false;
        return size_t(end - bytes_.begin()) + kPasteEndSequence.size();
    }
    // What could be the start of the end sequence waits for the next read.
    size_t keep = std::min(bytes_.size() - pos, kPasteEndSequence.size() - 1);
    auto stop = bytes_.end() - long(keep);
    paste_.append(begin, stop);
    if (paste_.size() >= kPastePiece) flushPaste(false);
    return size_t(stop - bytes_.begin());
}

void TerminalKeyboard::decodeBuffered() {
    uint64_t expirations = 0;
    bool expired = timerArmed_ && ::read(timer_, &expirations, sizeof expirations) == sizeof expirations;
    size_t pos = 0;
    while (pos < bytes_.size()) {
        if (inPaste_) {
            size_t next = takePaste(pos);
            if (next == pos) break;
            pos = next;
            continue;
        }
        DecodedKey d = decoder_.decode(bytes_.data() + pos, bytes_.size() - pos, expired);
        if (d.event == KeyEvent::Incomplete) break;
        pos += d.length;
        expired = false;  // the delay belonged to the sequence just taken
        armTimer(false);
        switch (d.event) {
        case KeyEvent::Key: queue_.typed(d.key); break;
        case KeyEvent::Break: break_ = true; break;
        case KeyEvent::LineBreak:
            if (onLineBreak) onLineBreak();
            break;
        case KeyEvent::SendFile: queue_.request(HostRequest::SendFile); break;
        case KeyEvent::ReceiveFile: queue_.request(HostRequest::ReceiveFile); break;
        case KeyEvent::PasteStart: inPaste_ = true; break;
        default: break;
        }
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + long(pos));
    // Inside a paste the rest is text, which waits for more without a delay.
    armTimer(!bytes_.empty() && !inPaste_);
    watchTerminal();
}

bool TerminalKeyboard::readKey(pc::KeyCode& key) {
    const uint64_t now = steadyMs();
    paceTimer_.clear();
    // Only read more once the decoded keys are taken (the kernel holds the
    // rest of a long paste), or while the next one waits for its time.
    if (queue_.empty() || queue_.waitsUntil(now)) {
        readTerminal();
        if (!bytes_.empty()) decodeBuffered();
    }
    bool got = queue_.take(key, now);
    if (auto due = queue_.waitsUntil(now)) paceTimer_.armAt(*due);
    else paceTimer_.disarm();
    watchTerminal();
    return got;
}

void TerminalKeyboard::takeRequest() {
    queue_.dropRequest();
    watchTerminal();
}

void TerminalKeyboard::scan() {
    readTerminal();
    if (!bytes_.empty()) decodeBuffered();
}

bool TerminalKeyboard::takeBreak() {
    bool b = break_;
    break_ = false;
    return b;
}

}  // namespace zemu::host
