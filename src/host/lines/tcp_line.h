// A raw TCP connection as a line, and the connecting shared with telnet.
#pragma once
#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "host/lines/read_pacing.h"
#include "host/os/signals.h"
#include "pc/peripherals.h"

namespace zemu::host {

// One address a host name stands for.
struct TcpAddress {
    int family = 0, socketType = 0, protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};
// Throws std::runtime_error with a message fit for the user.
std::vector<TcpAddress> resolveTcp(const std::string& host, const std::string& port);

// A connection being made without blocking, each address in turn.
class TcpDialing {
public:
    explicit TcpDialing(std::vector<TcpAddress> addresses);
    ~TcpDialing();
    TcpDialing(const TcpDialing&) = delete;
    TcpDialing& operator=(const TcpDialing&) = delete;
    // The socket to wait on until it is writable; -1 once dialing is over.
    int fd() const { return fd_; }
    // Moves on once fd() is ready: the connected socket (the caller's from
    // now), else -1: still dialing (fd() is the next to wait on), or
    // failed with error().
    int step();
    int error() const { return error_; }

private:
    void next();
    std::vector<TcpAddress> addresses_;
    size_t tried_ = 0;
    int fd_ = -1;
    int error_ = ECONNREFUSED;
};

// Keys go out as typed, and a peer that vanished is noticed.
void setStreamOptions(int fd);

// A connected, non-blocking stream socket. Waits at most timeoutMs for the
// connection; throws std::runtime_error with a message fit for the user,
// Interrupted when a break signal comes first.
int connectTcp(const std::string& host, const std::string& port, const BreakWatch& watch = {},
               int timeoutMs = 10000);
// The same with addresses resolved before; name is HOST:PORT for messages.
int connectTcp(std::vector<TcpAddress> addresses, const std::string& name, const BreakWatch& watch = {},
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
