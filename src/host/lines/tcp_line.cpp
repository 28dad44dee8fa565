#include "host/lines/tcp_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zemu::host {

namespace {
long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Returns 0 once connected, else the errno of the failure (EINTR: a break).
int connectOne(int fd, const addrinfo* a, long long deadline, const BreakWatch& watch) {
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    for (;;) {
        long long left = deadline - nowMs();
        if (left <= 0) return ETIMEDOUT;
        pollfd p[2] = {{fd, POLLOUT, 0}, {watch.fd, POLLIN, 0}};
        int r = ::poll(p, watch.fd >= 0 ? 2 : 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) return ETIMEDOUT;
        if ((p[1].revents & POLLIN) && watch.fired()) return EINTR;
        if (!p[0].revents) continue;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
        return err;
    }
}
}  // namespace

int connectTcp(const std::string& host, const std::string& port, const BreakWatch& watch, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0)
        throw std::runtime_error("cannot find " + host + ":" + port + ": " + gai_strerror(e));
    long long deadline = nowMs() + timeoutMs;
    int err = ECONNREFUSED;
    int fd = -1;
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            err = errno;
            continue;
        }
        err = connectOne(s, a, deadline, watch);
        if (err == 0) fd = s;
        else ::close(s);
        if (err == EINTR) break;
    }
    freeaddrinfo(found);
    if (err == EINTR) throw Interrupted("interrupted while connecting to " + host + ":" + port);
    if (fd < 0) throw std::runtime_error("cannot connect to " + host + ":" + port + ": " + std::strerror(err));
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // keys go out as typed
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);  // notice a peer that vanished
    return fd;
}

SocketPump::~SocketPump() {
    if (fd_ >= 0) ::close(fd_);
}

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
    if (socket_.justClosed() && notice_) notice_(socket_.reason());
    return n;
}

size_t TcpLine::transmit(const uint8_t* buf, size_t n) { return socket_.write(buf, n); }

uint8_t TcpLine::modemStatus() {
    return socket_.closed() ? pc::ModemCts | pc::ModemDsr : pc::ModemCts | pc::ModemDsr | pc::ModemDcd;
}

}  // namespace zemu::host
