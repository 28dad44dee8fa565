/*
 * Resolves a host, connects to its addresses in turn without blocking, and pumps bytes over the
 * connected socket. TcpDialing can be driven step by step from a poll loop, or by connectTcp,
 * which supplies that loop with a deadline and a break watch. The connected socket passes from
 * TcpDialing to the caller and, for a raw line, on to SocketPump, which closes it in its
 * destructor.
 */
#include "host/lines/tcp_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/os/one_shot_timer.h"

namespace zemu::host {

std::vector<TcpAddress> resolveTcp(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0)
        throw std::runtime_error("cannot find " + host + ":" + port + ": " + gai_strerror(e));
    std::vector<TcpAddress> out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // An address that would not fit TcpAddress is passed over, so the copy below stays in
        // bounds.
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        TcpAddress t;
        t.family = a->ai_family;
        t.socketType = a->ai_socktype;
        t.protocol = a->ai_protocol;
        std::memcpy(&t.address, a->ai_addr, a->ai_addrlen);
        t.length = a->ai_addrlen;
        out.push_back(t);
    }
    freeaddrinfo(found);
    return out;
}

TcpDialing::TcpDialing(std::vector<TcpAddress> addresses) : addresses_(std::move(addresses)) { next(); }

TcpDialing::~TcpDialing() {
    if (fd_ >= 0) ::close(fd_);
}

// Starts the next address whose connect succeeds or is under way. tried_ moves on before the
// attempt, so no address is tried twice. When none is left fd_ stays -1, and error_ holds the last
// failure, or ECONNREFUSED if the list was empty.
void TcpDialing::next() {
    while (tried_ < addresses_.size()) {
        const TcpAddress& a = addresses_[tried_++];
        int s = ::socket(a.family, a.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protocol);
        if (s < 0) {
            error_ = errno;
            continue;
        }
        // An immediate success is treated like one in progress: the socket is writable at once, so
        // step() picks it up on the next wait.
        if (::connect(s, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0 || errno == EINPROGRESS) {
            fd_ = s;  // step() tells which, once it is writable
            return;
        }
        error_ = errno;
        ::close(s);
    }
}

int TcpDialing::step() {
    if (fd_ < 0) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    // A finished connect leaves its result in SO_ERROR; 0 may also mean that it is still going on,
    // which getpeername settles below.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err == 0) {
        // Writable and no error: connected, unless still in progress.
        sockaddr_storage peer{};
        socklen_t plen = sizeof peer;
        if (getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &plen) != 0) {
            if (errno == ENOTCONN) return -1;  // not ready after all
            err = errno;
        }
    }
    if (err == 0) {
        int s = fd_;
        // Ownership passes to the caller; without this the destructor would close the socket as
        // well.
        fd_ = -1;
        setStreamOptions(s);
        return s;
    }
    error_ = err;
    ::close(fd_);
    fd_ = -1;
    // This address failed, so the next is started. The -1 below covers both outcomes: fd() tells a
    // new attempt from the end of dialing.
    next();
    return -1;
}

void setStreamOptions(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // keys go out as typed
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);  // notice a peer that vanished
}

int connectTcp(const std::string& host, const std::string& port, const BreakWatch& watch, int timeoutMs) {
    return connectTcp(resolveTcp(host, port), host + ":" + port, watch, timeoutMs);
}

int connectTcp(std::vector<TcpAddress> addresses, const std::string& name, const BreakWatch& watch, int timeoutMs) {
    TcpDialing dialing(std::move(addresses));
    // One deadline covers all addresses: with 10000 ms, a first address that fails after 7000
    // leaves 3000 for the rest.
    const uint64_t deadline = steadyMs() + uint64_t(std::max(timeoutMs, 0));
    int err = 0;
    while (dialing.fd() >= 0) {
        const uint64_t now = steadyMs();
        if (now >= deadline) {
            err = ETIMEDOUT;
            break;
        }
        const uint64_t left = deadline - now;
        pollfd p[2] = {{dialing.fd(), POLLOUT, 0}, {watch.fd, POLLIN, 0}};
        // Without a watch descriptor only the first entry is polled, and the second keeps its
        // revents of 0. After EINTR the time left is worked out anew.
        int r = ::poll(p, watch.fd >= 0 ? 2 : 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            err = errno;
            break;
        }
        if ((p[1].revents & POLLIN) && watch.fired())
            throw Interrupted("interrupted while connecting to " + name);
        if (!p[0].revents) continue;
        if (int fd = dialing.step(); fd >= 0) return fd;
    }
    // A timeout or poll failure set err already; otherwise the addresses ran out and the last
    // one's error is told.
    if (!err) err = dialing.error();
    throw std::runtime_error("cannot connect to " + name + ": " + std::strerror(err));
}

SocketPump::~SocketPump() {
    if (fd_ >= 0) ::close(fd_);
}

// Returns 0 both when nothing has arrived and at the end; closed_ tells them apart. The descriptor
// stays open until the destructor.
size_t SocketPump::read(uint8_t* buf, size_t cap) {
    if (closed_) return 0;
    for (;;) {
        ssize_t n = ::recv(fd_, buf, cap, 0);
        if (n > 0) return size_t(n);
        if (n == 0) {
            closed_ = true;
            reason_ = peer_ + " closed the connection";
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        fail(errno);
        return 0;
    }
}

// A failed send sets writeDead_ and not closed_, so read can still fetch what arrived before.
// Further output is then reported as written and dropped.
size_t SocketPump::write(const uint8_t* buf, size_t n) {
    if (closed_ || writeDead_) return n;
    for (;;) {
        ssize_t w = ::send(fd_, buf, n, MSG_NOSIGNAL);
        if (w >= 0) return size_t(w);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        // What the peer sent before it went away is still to be read; the
        // read side reports the end once it has been.
        writeDead_ = true;
        return n;
    }
}

void SocketPump::fail(int err) {
    closed_ = true;
    reason_ = "connection to " + peer_ + " lost (" + std::strerror(err) + ")";
}

TcpLine::TcpLine(int socket, const std::string& peer, std::function<void(const std::string&)> notice)
    : socket_(socket, peer), notice_(std::move(notice)) {}

size_t TcpLine::receive(uint8_t* buf, size_t cap) {
    size_t n = socket_.read(buf, cap);
    // justClosed() is true once per close, so the notice is not repeated when receive is called
    // again.
    if (socket_.justClosed() && notice_) notice_(socket_.reason());
    return n;
}

size_t TcpLine::transmit(const uint8_t* buf, size_t n) { return socket_.write(buf, n); }

uint8_t TcpLine::modemStatus() {
    // Carrier drops with the connection, while CTS and DSR stay on.
    return socket_.closed() ? pc::ModemCts | pc::ModemDsr : pc::ModemCts | pc::ModemDsr | pc::ModemDcd;
}

}  // namespace zemu::host
