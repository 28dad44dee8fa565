// A serial device played by a pseudo-terminal pair: the slave is the
// device zemu opens, the master is the far end of its cable.
#pragma once
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace zemu::test {

struct PtyPair {
    int master = -1, slave = -1;
    std::string path;
    PtyPair() {
        char name[128];
        openpty(&master, &slave, name, nullptr, nullptr);
        path = name;
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    termios settings() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    std::string farEndReads(size_t want) {
        std::string got;
        for (int i = 0; i < 100 && got.size() < want; ++i) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char b[256];
            ssize_t n = ::read(master, b, sizeof b);
            if (n > 0) got.append(b, size_t(n));
        }
        return got;
    }
};

}  // namespace zemu::test
