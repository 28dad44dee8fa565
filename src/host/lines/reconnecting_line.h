// A line that comes back (--reconnect): when its host closes the
// connection or its serial device goes away, the line is made again, first
// after 1 s, then after twice as long each time up to 30 s, for as long as
// zemu runs. The screen and the program are untouched; what the program
// set (speed, format, DTR, RTS) is given to each new line. While the line
// is down, what the terminal sends goes nowhere, and row 25 says so.
// Dialing never blocks: the wait for the next try and for a connection in
// progress is the line's poll descriptor, so keys and signals are seen.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/lines/tcp_line.h"
#include "pc/peripherals.h"

namespace zemu::host {

// How the line is made again.
class Redial {
public:
    struct Step {
        std::unique_ptr<pc::Line> line;  // made
        int waitFd = -1;                 // else: still dialing, wait until this is writable
        std::string failure;             // else: why not
    };
    virtual ~Redial() = default;
    // begin: a fresh try; else the descriptor given before is ready.
    virtual Step step(bool begin) = 0;
};

// A socket connection made again with the same addresses: make turns the
// connected socket into the line.
std::unique_ptr<Redial> redialSocket(std::vector<TcpAddress> addresses,
                                     std::function<std::unique_ptr<pc::Line>(int socket)> make);
// A line that is opened again by its own constructor (a serial device).
std::unique_ptr<Redial> redialOpen(std::function<std::unique_ptr<pc::Line>()> open);

class ReconnectingLine : public pc::Line {
public:
    // name: the connection as the user named it, in messages; notice: a
    // message kept for the end; status: one shown on row 25 only. A try
    // that has not connected after dialSeconds has failed, as at the start.
    ReconnectingLine(std::unique_ptr<pc::Line> first, std::unique_ptr<Redial> redial, std::string name,
                     std::function<void(const std::string&)> notice, std::function<void(const std::string&)> status,
                     int dialSeconds = 10);
    ~ReconnectingLine() override;
    ReconnectingLine(const ReconnectingLine&) = delete;
    ReconnectingLine& operator=(const ReconnectingLine&) = delete;

    size_t receive(uint8_t* buf, size_t cap) override;
    size_t transmit(const uint8_t* buf, size_t n) override;
    void configure(const pc::LineSettings& s) override;
    void setModemControl(bool dtr, bool rts) override;
    uint8_t modemStatus() override { return line_ ? line_->modemStatus() : downModem_; }
    uint8_t lineErrors() override { return line_ ? line_->lineErrors() : 0; }
    bool sendBreak() override { return line_ && line_->sendBreak(); }
    int pollFd() const override { return line_ ? line_->pollFd() : epoll_; }
    bool outputPending() const override { return line_ && line_->outputPending(); }
    bool finished() const override { return false; }
    size_t arrivalPiece() const override;
    bool takesReply(const uint8_t* bytes, size_t n, bool atOnce) override {
        return line_ && line_->takesReply(bytes, n, atOnce);
    }
    bool pacesByReading() const override { return line_ && line_->pacesByReading(); }
    bool receiveHeld() const override { return line_ && line_->receiveHeld(); }
    void setVerbatim(bool on) override {
        if (line_) line_->setVerbatim(on);
    }

    bool up() const { return line_ != nullptr; }
    // The wait before the next try, in seconds (while down).
    int nextDelaySeconds() const { return delaySeconds_; }

    static constexpr int kFirstDelaySeconds = 1;
    static constexpr int kLongestDelaySeconds = 30;

private:
    void lose();
    void moveOn();
    void handle(Redial::Step step);
    void waitForNextTry();
    void armTimer(int seconds);
    bool timerExpired();
    void setDialFd(int fd);

    std::unique_ptr<pc::Line> line_;
    std::unique_ptr<Redial> redial_;
    std::string name_;
    std::function<void(const std::string&)> notice_, status_;
    int epoll_ = -1, timer_ = -1, dialFd_ = -1;
    int dialSeconds_;
    int delaySeconds_ = kFirstDelaySeconds;
    bool timerRunning_ = false;
    bool lostBefore_ = false;
    bool toldTyping_ = false;
    uint64_t upSinceMs_ = 0;
    uint8_t downModem_ = 0;
    std::optional<pc::LineSettings> settings_;
    std::optional<std::pair<bool, bool>> modem_;  // DTR, RTS
};

}  // namespace zemu::host
