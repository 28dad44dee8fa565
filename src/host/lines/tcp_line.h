// A raw TCP connection as a line, and the connecting shared with telnet.
#pragma once
#include <functional>
#include <string>

#include "host/lines/read_pacing.h"
#include "host/os/signals.h"
#include "pc/peripherals.h"

namespace zemu::host {

// A connected, non-blocking stream socket. Waits at most timeoutMs for the
// connection; throws std::runtime_error with a message fit for the user,
// Interrupted when a break signal comes first.
int connectTcp(const std::string& host, const std::string& port, const BreakWatch& watch = {},
               int timeoutMs = 10000);

// The byte pump of a stream socket: non-blocking reads and writes, the
// peer's close or a failure noted once with its reason.
class SocketPump {
public:
    SocketPump(int fd, std::string peer) : fd_(fd), peer_(std::move(peer)) {}
    ~SocketPump();
    SocketPump(const SocketPump&) = delete;
    SocketPump& operator=(const SocketPump&) = delete;
    // Returns bytes read, 0 when nothing is there now or the peer is gone.
    size_t read(uint8_t* buf, size_t cap);
    // Returns bytes written; everything once the peer is gone.
    size_t write(const uint8_t* buf, size_t n);
    int fd() const { return fd_; }
    bool closed() const { return closed_; }
    // Set the first time the peer closes or the socket fails.
    bool justClosed() {
        bool j = closed_ && !reported_;
        reported_ = closed_;
        return j;
    }
    const std::string& reason() const { return reason_; }
    const std::string& peer() const { return peer_; }

private:
    void fail(int err);
    int fd_;
    std::string peer_;
    bool closed_ = false;
    bool reported_ = false;
    bool writeDead_ = false;
    std::string reason_;
};

class TcpLine : public pc::Line {
public:
    // Takes a connected socket (see connectTcp); peer names it in messages.
    TcpLine(int socket, const std::string& peer, std::function<void(const std::string&)> notice);
    size_t receive(uint8_t* buf, size_t cap) override;
    size_t transmit(const uint8_t* buf, size_t n) override;
    uint8_t modemStatus() override;
    int pollFd() const override { return socket_.closed() ? -1 : socket_.fd(); }
    bool finished() const override { return socket_.closed(); }
    size_t arrivalPiece() const override { return kArrivalPiece; }
    std::string closedReason() const override { return socket_.reason(); }

private:
    void reportClose();
    SocketPump socket_;
    std::function<void(const std::string&)> notice_;
};

}  // namespace zemu::host
