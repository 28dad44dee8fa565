// The start-up string on each kind of connection, through the real binary:
// a host that reads it as typed at a prompt (a local program, a telnet or
// TCP peer) gets one only from a definition file; a serial line keeps the
// default ",".
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "loopback_listener.h"
#include "pty_pair.h"
#include "run_binary.h"

namespace zemu::test {
namespace {

// A loopback server for one client: keeps what it receives and hangs up
// once the typed command has come ("hi" and Enter), or after ten seconds.
class PromptServer {
public:
    PromptServer() {
        listener_ = listenOnLoopback(port_);
        if (listener_ < 0) return;
        thread_ = std::thread([this] {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return;
            int c = accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            for (int waited = 0; received_.find("hi\r") == std::string::npos && waited < 10000; waited += 50) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 50) <= 0) continue;
                char buf[512];
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                received_.append(buf, size_t(n));
            }
            close(c);
        });
    }
    ~PromptServer() {
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    int port() const { return port_; }
    // What the client sent, telnet commands taken out and the NUL that
    // telnet sends after a carriage return dropped.
    std::string data() {
        if (thread_.joinable()) thread_.join();
        std::string out;
        for (size_t i = 0; i < received_.size(); ++i) {
            auto b = uint8_t(received_[i]);
            if (b == 0 && i > 0 && received_[i - 1] == '\r') {
                continue;
            } else if (b != 0xFF) {
                out += received_[i];
            } else if (i + 1 < received_.size() && uint8_t(received_[i + 1]) == 0xFA) {  // IAC SB .. IAC SE
                size_t end = received_.find("\xFF\xF0", i);
                i = end == std::string::npos ? received_.size() : end + 1;
            } else {
                i += (i + 1 < received_.size() && uint8_t(received_[i + 1]) >= 0xFB) ? 2 : 1;
            }
        }
        return out;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::string received_;
    std::thread thread_;
};

TEST(StartupString, OnlyFromADefinitionFileForProgramsAndNetworkPeers) {
    std::string keys = tempFile("startup-keys.txt", "\"echo hi\" Enter");
    std::string atz = tempFile("startup-atz.def", "10 ATZ^M\r\n");
    std::string empty = tempFile("startup-empty.def", "10\r\n");
    struct Case {
        std::string connection;  // PEER stands for the test's server
        std::vector<std::string> args;
        std::string received;
    } cases[] = {
        {"tcp:PEER", {}, "echo hi\r"},
        {"telnet:PEER", {}, "echo hi\r"},
        {"tcp:PEER", {atz}, " ATZ\recho hi\r"},
        {"telnet:PEER", {atz}, " ATZ\recho hi\r"},
        {"tcp:PEER", {empty}, "echo hi\r"},
        {"exec:head -c 8 >/dev/null", {atz}, " ATZ\recho hi\r"},
        {"file:/dev/null", {}, ",echo hi\r"},
    };
    for (const auto& c : cases) {
        std::optional<PromptServer> server;
        std::string connection = c.connection;
        if (size_t at = connection.find("PEER"); at != std::string::npos) {
            server.emplace();
            ASSERT_GT(server->port(), 0);
            connection.replace(at, 4, "127.0.0.1:" + std::to_string(server->port()));
        }
        std::string sent = tempFile("startup-sent.bin", "");
        std::vector<std::string> args = {"--headless", "--com1=" + connection, "--keys=" + keys, "--exit-on-eof",
                                         "--sent=" + sent};
        args.insert(args.end(), c.args.begin(), c.args.end());
        BinaryResult r = runZemuBinary(args);
        EXPECT_EQ(r.status, 0) << c.connection << r.err;
        EXPECT_EQ(readFile(sent), c.received) << c.connection;
        if (server) {
            EXPECT_EQ(server->data(), c.received) << c.connection;
        }
    }
}

TEST(StartupString, FollowsThePortTheTerminalStartsOn) {
    std::string keys = tempFile("startup-port-keys.txt", "\"echo hi\" Enter");
    PromptServer server;
    ASSERT_GT(server.port(), 0);
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:/dev/null",
                                    "--com2=tcp:127.0.0.1:" + std::to_string(server.port()), "/C2",
                                    "--keys=" + keys, "--exit-on-eof"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(server.data(), "echo hi\r");
}

TEST(StartupString, ASerialLineGetsTheDefault) {
    PtyPair device;
    ASSERT_FALSE(device.path.empty());
    std::string keys = tempFile("startup-serial-keys.txt", "\"echo hi\" Enter Alt-0 \"q\"");
    BinaryResult r = runZemuBinary({"--headless", "--com1=" + device.path, "--keys=" + keys});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(device.farEndReads(9), ",echo hi\r");
}

}  // namespace
}  // namespace zemu::test
