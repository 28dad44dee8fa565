// A telnet or TCP server of a test's own on 127.0.0.1, in the test's
// process: it accepts one connection and speaks byte by byte, serving the
// client's line while it waits.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "loopback_listener.h"
#include "pc/peripherals.h"

namespace zemu::test {

// A listening socket on 127.0.0.1 and, once accepted, the server's end.
class LoopbackServer {
public:
    LoopbackServer() {
        int p = 0;
        listen_ = listenOnLoopback(p);
        port = std::to_string(p);
    }
    ~LoopbackServer() {
        if (conn_ >= 0) ::close(conn_);
        ::close(listen_);
    }
    void accept() {
        if (conn_ >= 0) ::close(conn_);
        conn_ = ::accept(listen_, nullptr, nullptr);
    }
    // Closes the connection (the listener stays for the next).
    void close() {
        if (conn_ >= 0) ::close(conn_);
        conn_ = -1;
    }
    int connection() const { return conn_; }
    void send(const std::string& s) {
        size_t done = 0;
        while (done < s.size()) {
            ssize_t w = ::send(conn_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
            if (w <= 0) return;
            done += size_t(w);
        }
    }
    // The server's end of the conversation: its data, then end of file.
    // (Closing with the client's bytes unread would reset the connection.)
    void hangUp() { shutdown(conn_, SHUT_WR); }
    // Reads what the client sent, serving the client's line meanwhile,
    // until want has been seen; everything the line delivered is kept.
    bool expect(pc::Line& line, const std::string& want, int timeoutMs = 3000) {
        return expect(line, [&](const std::string& got) { return got.find(want) != std::string::npos; }, timeoutMs);
    }
    bool expect(pc::Line& line, const std::function<bool(const std::string&)>& done, int timeoutMs = 3000) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (done(fromClient)) return true;
            char buf[4096];
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
                if (n > 0) fromClient.append(buf, size_t(n));
            }
            uint8_t b[4096];
            if (size_t n = line.receive(b, sizeof b)) toTerminal.append(reinterpret_cast<char*>(b), n);
        }
        return done(fromClient);
    }
    std::string port;
    std::string fromClient;   // everything the client sent
    std::string toTerminal;   // everything the line delivered meanwhile

private:
    int listen_ = -1;
    int conn_ = -1;
};

}  // namespace zemu::test
