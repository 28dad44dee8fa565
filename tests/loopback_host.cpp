/*
 * Runs a small server in a forked child for a program under test to connect to, with helpers to
 * move data and watch processes. The listening socket exists before the fork, so a client can
 * connect even before the child accepts. The child takes one connection, hands it to `serve`, then
 * sleeps until the destructor kills it. What `serve` changes in memory stays in the child.
 */
#include "loopback_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "loopback_listener.h"

namespace zemu::test {

namespace {
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}
}  // namespace

LoopbackHost::LoopbackHost(std::function<void(int)> serve, int receiveBuffer) {
    int port = 0;
    int listener = listenOnLoopback(port);
    if (listener < 0) return;
    // Taken over by the accepted socket, before the handshake sizes its window.
    if (receiveBuffer > 0) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    pid_ = fork();
    if (pid_ == 0) {
        int c = accept(listener, nullptr, nullptr);
        if (c < 0) _exit(1);
        timeval tv{0, 100000};
        // A blocked send gives up after 100 ms with EAGAIN, so sendRepeatedly and sendAll get back
        // to their deadlines when the peer stops reading.
        setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        serve(c);
        // The child must not return into the test's code, and waiting here keeps the connection
        // open.
        for (;;) pause();
    }
    close(listener);
    if (pid_ > 0) port_ = port;
}

LoopbackHost::~LoopbackHost() {
    // With a pid of 0 or -1, kill would signal a whole group of processes.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Sends the block over and over until the peer stops taking it: ten timeouts in a row, about one
// second, give true. Running out of `ms` or a failed send gives false.
bool sendRepeatedly(int fd, const std::string& block, int ms) {
    auto start = Clock::now();
    size_t at = 0;
    int stalls = 0;  // sends in a row that timed out with nothing taken
    while (msSince(start) < ms) {
        ssize_t w = send(fd, block.data() + at, block.size() - at, MSG_NOSIGNAL);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (++stalls == 10) return true;
            continue;
        }
        if (w < 0 && errno != EINTR) return false;
        if (w > 0) {
            stalls = 0;
            at = (at + size_t(w)) % block.size();
        }
    }
    return false;
}

// True means the kernel took all the data, not that the peer has read it.
bool sendAll(int fd, const std::string& data, int ms) {
    auto start = Clock::now();
    size_t at = 0;
    while (at < data.size() && msSince(start) < ms) {
        ssize_t w = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (w > 0) at += size_t(w);
        else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    }
    return at == data.size();
}

// Waits out the whole of `ms` even when data has come; a closed connection or a receive error ends
// it sooner.
std::string receiveFor(int fd, int ms) {
    auto start = Clock::now();
    std::string got;
    char buf[4096];
    for (long left; (left = ms - msSince(start)) > 0;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

void touch(const std::string& path) { std::ofstream{path}; }

long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return -1;
    // The name in parentheses may hold blanks: count fields after it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    // The first field after the name is number 3, the state; 14 and 15 are user and system time.
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) {
            stime = std::stol(f);
            return utime + stime;
        }
    }
    return -1;
}

long peakRssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Signal 0 just tests that the process exists; -1 means it outlasted the timeout.
long msUntilGone(pid_t pid, int timeoutMs) {
    auto start = Clock::now();
    while (kill(pid, 0) == 0 || errno != ESRCH) {
        // A zombie has ended too: its parent has not looked yet.
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (std::getline(in, stat) && stat.find(") Z") != std::string::npos) break;
        if (msSince(start) > timeoutMs) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return msSince(start);
}

}  // namespace zemu::test
