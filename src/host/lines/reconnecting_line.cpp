/*
 * Keeps a line usable across losses of its connection by replacing the line underneath. While
 * line_ is set, calls go to it; when it has finished, lose() drops it and starts a delay. From
 * then on receive() drives the work: moveOn() starts a try or continues one, and handle() installs
 * the new line, waits on a socket or sets the next delay. One timer serves both the delay and the
 * limit on a dial, told apart by dialFd_, so receive() must keep being called while the line is
 * down.
 */
#include "host/lines/reconnecting_line.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/lines/read_pacing.h"
#include "host/os/one_shot_timer.h"

namespace zemu::host {

namespace {
// A connection that stayed up this long starts the back-off afresh.
constexpr uint64_t kSteadyMs = 30000;

std::string seconds(int s) { return std::to_string(s) + " s"; }

// Dials without blocking, over several steps. Each step returns a line, a descriptor to wait on,
// or a failure; dialing_ lives from the beginning of a try until its line or failure.
class SocketRedial : public Redial {
public:
    SocketRedial(std::vector<TcpAddress> addresses, std::function<std::unique_ptr<pc::Line>(int)> make)
        : addresses_(std::move(addresses)), make_(std::move(make)) {}
    Step step(bool begin) override {
        Step s;
        // A new dialing replaces one left over from a try that timed out, and starts again with
        // the whole address list.
        if (begin) dialing_ = std::make_unique<TcpDialing>(addresses_);
        else if (int fd = dialing_ ? dialing_->step() : -1; fd >= 0) {
            dialing_.reset();
            s.line = make_(fd);
            return s;
        }
        if (dialing_ && dialing_->fd() >= 0) {
            s.waitFd = dialing_->fd();
            return s;
        }
        // A step with no dialing under way has no error of its own, so it reports a refused
        // connection.
        s.failure = std::strerror(dialing_ ? dialing_->error() : ECONNREFUSED);
        dialing_.reset();
        return s;
    }

private:
    std::vector<TcpAddress> addresses_;
    std::function<std::unique_ptr<pc::Line>(int)> make_;
    std::unique_ptr<TcpDialing> dialing_;
};

// Opens in a single step and never asks for a wait. A std::runtime_error becomes the failure text,
// which leads to another try; other exceptions pass through to the caller.
class OpenRedial : public Redial {
public:
    explicit OpenRedial(std::function<std::unique_ptr<pc::Line>()> open) : open_(std::move(open)) {}
    Step step(bool) override {
        Step s;
        try {
            s.line = open_();
        } catch (const std::runtime_error& e) {
            s.failure = e.what();
        }
        return s;
    }

private:
    std::function<std::unique_ptr<pc::Line>()> open_;
};
}  // namespace

std::unique_ptr<Redial> redialSocket(std::vector<TcpAddress> addresses,
                                     std::function<std::unique_ptr<pc::Line>(int socket)> make) {
    return std::make_unique<SocketRedial>(std::move(addresses), std::move(make));
}

std::unique_ptr<Redial> redialOpen(std::function<std::unique_ptr<pc::Line>()> open) {
    return std::make_unique<OpenRedial>(std::move(open));
}

ReconnectingLine::ReconnectingLine(std::unique_ptr<pc::Line> first, std::unique_ptr<Redial> redial, std::string name,
                                   std::function<void(const std::string&)> notice,
                                   std::function<void(const std::string&)> status, int dialSeconds)
    : line_(std::move(first)), redial_(std::move(redial)), name_(std::move(name)), notice_(std::move(notice)),
      status_(std::move(status)), dialSeconds_(dialSeconds), upSinceMs_(steadyMs()) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (epoll_ < 0 || timer_ < 0) {
        // Saved first, since the closes may change errno. The descriptors are closed here because
        // the destructor does not run when a constructor throws.
        int err = errno;
        if (epoll_ >= 0) ::close(epoll_);
        if (timer_ >= 0) ::close(timer_);
        throw std::runtime_error(std::string("cannot watch for reconnecting: ") + std::strerror(err));
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = timer_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev);
}

ReconnectingLine::~ReconnectingLine() {
    line_.reset();
    redial_.reset();  // closes a socket still dialing
    ::close(timer_);
    ::close(epoll_);
}

size_t ReconnectingLine::arrivalPiece() const { return line_ ? line_->arrivalPiece() : kArrivalPiece; }

// Needs line_ set and leaves it null, so callers must not touch the line afterwards. The reason
// and modem state are read before the line is destroyed; carrier is cleared in the copy kept for
// the time without a line. The first loss gets the shortest delay however brief the connection
// was. Later, one that lasted 10 s doubles the previous delay, up to the longest, while one that
// lasted 30 s resets it.
void ReconnectingLine::lose() {
    std::string why = line_->closedReason();
    downModem_ = uint8_t(line_->modemStatus() & ~pc::ModemDcd);
    line_.reset();
    // A line that keeps going away at once is tried ever less often.
    if (!lostBefore_ || steadyMs() - upSinceMs_ >= kSteadyMs) delaySeconds_ = kFirstDelaySeconds;
    else delaySeconds_ = std::min(delaySeconds_ * 2, kLongestDelaySeconds);
    lostBefore_ = true;
    toldTyping_ = false;
    if (why.empty()) why = name_ + " went away";
    if (status_) status_(why + "; reconnecting in " + seconds(delaySeconds_));
    waitForNextTry();
}

// Setting the timer replaces its earlier time and discards an expiry not yet read. A value of 0
// disarms it, yet timerRunning_ still becomes true, so a caller that disarms must clear the flag
// itself.
void ReconnectingLine::armTimer(int seconds) {
    itimerspec spec{};
    spec.it_value.tv_sec = seconds;
    timerfd_settime(timer_, 0, &spec, nullptr);
    timerRunning_ = true;
}

bool ReconnectingLine::timerExpired() {
    uint64_t expirations = 0;
    // The timer does not block: before it expires the read fails, and afterwards it yields one
    // 8-byte count. Reading also ends its readiness in epoll_, which would otherwise keep waking
    // the waiter.
    if (!timerRunning_ || ::read(timer_, &expirations, sizeof expirations) != sizeof expirations) return false;
    timerRunning_ = false;
    return true;
}

void ReconnectingLine::waitForNextTry() { armTimer(delaySeconds_); }

void ReconnectingLine::setDialFd(int fd) {
    if (dialFd_ == fd) return;
    if (dialFd_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, dialFd_, nullptr);
    dialFd_ = fd;
    if (fd < 0) return;
    epoll_event ev{};
    // A connect in progress reports its end, good or bad, by making the socket writable.
    ev.events = EPOLLOUT;
    ev.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
}

void ReconnectingLine::handle(Redial::Step step) {
    if (step.line) {
        setDialFd(-1);
        armTimer(0);  // disarmed
        timerRunning_ = false;
        line_ = std::move(step.line);
        upSinceMs_ = steadyMs();
        // Everything the program set stays: the new line is given it.
        if (settings_) line_->configure(*settings_);
        if (modem_) line_->setModemControl(modem_->first, modem_->second);
        if (notice_) notice_("reconnected to " + name_);
        return;
    }
    if (step.waitFd >= 0) {
        // Removed and added again: a new socket may have the old number.
        setDialFd(-1);
        setDialFd(step.waitFd);
        // The timer moveOn() started for this try keeps running when the dialing changes sockets,
        // so the limit covers the try as a whole and not each address.
        if (!timerRunning_) armTimer(dialSeconds_);
        return;
    }
    setDialFd(-1);
    // Doubled before the message, so that it names the delay really used: after a loss with a 2 s
    // delay, a failed try announces 4 s.
    delaySeconds_ = std::min(delaySeconds_ * 2, kLongestDelaySeconds);
    if (status_) status_("cannot reconnect to " + name_ + ": " + step.failure + "; next try in " + seconds(delaySeconds_));
    waitForNextTry();
}

void ReconnectingLine::moveOn() {
    if (dialFd_ >= 0) {
        pollfd p{dialFd_, POLLOUT, 0};
        // The socket is asked before the timer, so a connection that completes just as the time
        // runs out still counts.
        if (::poll(&p, 1, 0) > 0) {
            handle(redial_->step(false));
        } else if (timerExpired()) {
            Redial::Step late;
            late.failure = std::strerror(ETIMEDOUT);
            handle(std::move(late));  // the next try starts afresh
        }
        return;
    }
    if (!timerExpired()) return;
    if (status_) status_("reconnecting to " + name_ + " ...");
    // Armed before the step, so that handle() finds the limit running if the dial must wait. If
    // the step succeeds or fails at once, handle() disarms the timer or sets it to the next delay.
    armTimer(dialSeconds_);
    handle(redial_->step(true));
}

size_t ReconnectingLine::receive(uint8_t* buf, size_t cap) {
    if (!line_) {
        moveOn();
        if (!line_) return 0;
    }
    size_t n = line_->receive(buf, cap);
    // Zero bytes alone only mean nothing has arrived; the line is given up once it also says it
    // has finished.
    if (n == 0 && line_->finished()) lose();
    return n;
}

size_t ReconnectingLine::transmit(const uint8_t* buf, size_t n) {
    if (line_) {
        size_t taken = line_->transmit(buf, n);
        if (line_->finished()) lose();
        return taken;
    }
    if (n && !toldTyping_ && status_) {
        status_("not connected to " + name_ + ": what you type goes nowhere (next try in " + seconds(delaySeconds_) + ")");
        toldTyping_ = true;
    }
    // Claiming all bytes as sent drops them, so nothing typed while disconnected reaches the host
    // later.
    return n;
}

void ReconnectingLine::configure(const pc::LineSettings& s) {
    // Remembered even while connected, because handle() gives the settings to each later line.
    settings_ = s;
    if (line_) line_->configure(s);
}

void ReconnectingLine::setModemControl(bool dtr, bool rts) {
    modem_ = {dtr, rts};
    if (line_) line_->setModemControl(dtr, rts);
}

}  // namespace zemu::host
