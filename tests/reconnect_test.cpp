// --reconnect: a telnet, TCP or remote serial connection that closed, or a
// serial device that went away, comes back with a back-off, the screen and
// the program's settings kept; while it is down what is typed goes nowhere
// and a signal still ends zemu at once.
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "host/lines/connections.h"
#include "host/lines/reconnecting_line.h"
#include "loopback_server.h"
#include "pty_pair.h"
#include "run_binary.h"
#include "support.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

using namespace std::chrono_literals;
constexpr int IAC = 255, DO = 253, SB = 250, SE = 240, COMPORT = 44;

std::string relative(const std::string& path) {
    return std::filesystem::relative(path, std::filesystem::current_path()).string();
}

struct Case {
    const char* kind;
    std::string greeting;  // what the server sends first on each connection
    std::string again;     // what the second connection must be told again
};

// The server closes the first connection, then takes the next; zemu shows
// both hosts' text on one screen.
TEST(Reconnect, ANetworkConnectionThatClosedComesBackWithTheScreenAndTheSettingsKept) {
    const Case cases[] = {
        {"tcp", "", ""},
        {"telnet", "", ""},
        // The program's 19200 baud reaches the second server too.
        {"rfc2217", bytes({IAC, DO, COMPORT}), bytes({IAC, SB, COMPORT, 1, 0, 0, 0x4B, 0, IAC, SE})},
    };
    std::string def = tempFile("fast.def", "1000 19200\r\n");
    for (const Case& c : cases) {
        LoopbackServer server;
        std::string secondSaw;
        std::atomic<bool> served{false};
        std::thread host([&] {
            MemoryLine unused;
            server.accept();
            server.send(c.greeting + "first host\r\n");
            server.expect(unused, c.again, 2000);
            server.close();
            server.accept();
            server.fromClient.clear();
            server.send(c.greeting + "second host\r\n");
            server.expect(unused, c.again.empty() ? "(nothing)" : c.again, 1500);
            secondSaw = server.fromClient;
            served = true;
        });
        auto start = std::chrono::steady_clock::now();
        BinaryResult r = runZemuBinaryFor({"--headless", "--no-user-config", "--reconnect",
                                           std::string("--com1=") + c.kind + ":127.0.0.1:" + server.port,
                                           relative(def), "--dump=text"},
                                          3000, SIGTERM);
        host.join();
        EXPECT_TRUE(served) << c.kind;
        EXPECT_NE(r.out.find("first host\nsecond host\n"), std::string::npos) << c.kind << "\n" << r.out;
        // A telnet server that closes with the client's answers unread resets the connection.
        EXPECT_NE(r.err.find("; reconnecting in 1 s"), std::string::npos) << c.kind << r.err;
        EXPECT_NE(r.err.find("reconnected to " + std::string(c.kind) + ":127.0.0.1:" + server.port),
                  std::string::npos)
            << c.kind << r.err;
        EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
        if (!c.again.empty()) {
            EXPECT_NE(secondSaw.find(c.again), std::string::npos) << c.kind;
        }
    }
}

// A serial device that goes away and comes back: a pseudo-terminal pair
// whose name is a symbolic link, pointed at a new pair.
TEST(Reconnect, ASerialDeviceThatWentAwayIsOpenedAgainWithTheProgramsSettings) {
    std::string dir = tempDirectory("reconnect-device");
    std::string link = dir + "/ttyUSB0";
    unlink(link.c_str());  // from a run before
    auto first = std::make_unique<PtyPair>();
    ASSERT_EQ(symlink(first->path.c_str(), link.c_str()), 0);
    PtyPair second;
    // zemu must not inherit the far ends: a copy of the master would keep
    // the first device there.
    for (int fd : {first->master, first->slave, second.master, second.slave}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    termios secondSettings{};
    std::string secondRead;
    std::thread device([&] {
        // Far end of the first cable: its start-up string, a line, then unplugged.
        first->farEndReads(1);
        (void)!::write(first->master, "before\r\n", 8);
        std::this_thread::sleep_for(300ms);
        ::close(first->master);
        first->master = -1;
        ::close(first->slave);
        first->slave = -1;
        unlink(link.c_str());
        std::this_thread::sleep_for(500ms);
        (void)!symlink(second.path.c_str(), link.c_str());
        // Opened again: the program's speed is there before the host writes.
        std::string got;
        for (int i = 0; i < 300; ++i) {
            termios t = second.settings();
            if (cfgetospeed(&t) == B19200) break;
            std::this_thread::sleep_for(10ms);
        }
        secondSettings = second.settings();
        (void)!::write(second.master, "after\r\n", 7);
        secondRead = second.farEndReads(1);
    });
    std::string def = tempFile("device.def", "1000 19200\r\n");
    BinaryResult r = runZemuBinaryFor({"--headless", "--no-user-config", "--reconnect", "--com1=" + link,
                                       relative(def), "--dump=text"},
                                      3500, SIGTERM);
    device.join();
    EXPECT_NE(r.out.find("before\nafter\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("went away"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("reconnected to " + link), std::string::npos) << r.err;
    EXPECT_EQ(cfgetospeed(&secondSettings), speed_t(B19200));
    unlink(link.c_str());
}

// While the line is down: a host that never comes back is tried again
// later and later, and a signal ends zemu at once.
TEST(Reconnect, WhileDownASignalStillEndsZemuAtOnce) {
    auto server = std::make_unique<LoopbackServer>();
    std::string port = server->port;
    std::thread host([&] {
        server->accept();
        server->send("gone soon\r\n");
        std::this_thread::sleep_for(200ms);
        server.reset();  // the listener too: every try is refused
    });
    BinaryResult r = runZemuBinaryFor({"--headless", "--no-user-config", "--reconnect", "--com1=tcp:127.0.0.1:" + port,
                                       "--dump=text"},
                                      2000, SIGTERM);
    host.join();
    EXPECT_EQ(r.status, 255);
    EXPECT_GE(r.msToEnd, 0);
    EXPECT_LT(r.msToEnd, 1000);
    EXPECT_NE(r.out.find("gone soon"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cannot reconnect to tcp:127.0.0.1:" + port + ": Connection refused; next try in 2 s"),
              std::string::npos)
        << r.err;
}

// In a terminal: row 25 tells how it goes, the keys typed while the line
// is down are said to go nowhere, and Ctrl-Alt-C ends zemu at once with
// the terminal as it was.
TEST(Reconnect, InATerminalRow25TellsHowItGoesAndCtrlAltCStillEndsZemu) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    auto server = std::make_unique<LoopbackServer>();
    std::string port = server->port;
    std::thread host([&] {
        server->accept();
        server->send("connected\r\n");
        std::this_thread::sleep_for(500ms);
        server.reset();  // the listener too: the tries are refused
    });
    ZemuWindow w;
    ASSERT_TRUE(w.start({"--reconnect", "--com1=tcp:127.0.0.1:" + port}));
    ASSERT_TRUE(w.running()) << w.tmux().dump();
    ASSERT_TRUE(w.tmux().waitForText("connected")) << w.tmux().dump();
    host.join();
    EXPECT_TRUE(w.tmux().waitForText("closed the connection; reconnecting in 1 s")) << w.tmux().dump();
    EXPECT_TRUE(w.tmux().waitForText("Connection refused; next try in 2 s")) << w.tmux().dump();
    w.tmux().sendKeys({"typed while down"});
    EXPECT_TRUE(w.tmux().waitForText("what you type goes nowhere")) << w.tmux().dump();
    EXPECT_NE(w.tmux().row(25).find("not connected to tcp:127.0.0.1:" + port), std::string::npos) << w.tmux().dump();
    w.tmux().sendKeys({"C-M-c"});
    EXPECT_EQ(w.waitForExit(2000), 255) << w.tmux().dump();
    EXPECT_EQ(w.modesBefore(), w.modesAfter()) << "terminal modes differ";
}

struct Rig {
    LoopbackServer server;
    std::vector<std::string> statuses;
    std::unique_ptr<pc::Line> line;
    Rig() {
        host::ConnectionContext c;
        c.reconnect = true;
        c.status = [this](const std::string& s) { statuses.push_back(s); };
        line = host::makeConnection("tcp:127.0.0.1:" + server.port, c);
        server.accept();
    }
    host::ReconnectingLine& reconnecting() { return dynamic_cast<host::ReconnectingLine&>(*line); }
    // Reads the line as the machine would, until done or the time is up.
    bool serve(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            uint8_t buf[256];
            line->receive(buf, sizeof buf);
            pollfd p{line->pollFd(), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return true;
    }
};

TEST(ReconnectingLine, KeysTypedWhileDownGoNowhereAndAreSaidToOnce) {
    Rig r;
    r.server.close();
    ASSERT_TRUE(r.serve([&] { return !r.reconnecting().up(); }, 2s));
    EXPECT_FALSE(r.line->finished());  // the program is never told the host has gone for good
    EXPECT_EQ(r.line->modemStatus() & pc::ModemDcd, 0);
    const uint8_t lost[] = "lost";
    EXPECT_EQ(r.line->transmit(lost, 4), 4u);
    EXPECT_EQ(r.line->transmit(lost, 4), 4u);
    EXPECT_FALSE(r.line->sendBreak());
    EXPECT_FALSE(r.line->takesReply(lost, 4, true));
    size_t told = 0;
    for (const std::string& s : r.statuses) told += s.find("what you type goes nowhere") != std::string::npos;
    EXPECT_EQ(told, 1u);
    // Back after the first second; what was typed while down stays lost.
    std::thread accept([&] { r.server.accept(); });
    ASSERT_TRUE(r.serve([&] { return r.reconnecting().up(); }, 3s));
    accept.join();
    const uint8_t after[] = "after";
    EXPECT_EQ(r.line->transmit(after, 5), 5u);
    MemoryLine unused;
    EXPECT_TRUE(r.server.expect(unused, "after"));
    EXPECT_EQ(r.server.fromClient, "after");
}

TEST(ReconnectingLine, EachFailedTryDoublesTheWait) {
    std::vector<std::string> statuses;
    int tries = 0;
    auto redial = host::redialOpen([&]() -> std::unique_ptr<pc::Line> {
        ++tries;
        throw std::runtime_error("not there");
    });
    auto gone = std::make_unique<MemoryLine>();  // ends at once
    host::ReconnectingLine line(std::move(gone), std::move(redial), "dev", nullptr,
                                [&](const std::string& s) { statuses.push_back(s); });
    auto start = std::chrono::steady_clock::now();
    uint8_t buf[16];
    while (tries < 2 && std::chrono::steady_clock::now() - start < 6s) {
        line.receive(buf, sizeof buf);
        pollfd p{line.pollFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(tries, 2);
    EXPECT_GE(took, 2900ms);  // 1 s, then 2 s
    EXPECT_LT(took, 4500ms);
    ASSERT_GE(statuses.size(), 5u);
    EXPECT_EQ(statuses[0], "dev went away; reconnecting in 1 s");
    EXPECT_EQ(statuses[2], "cannot reconnect to dev: not there; next try in 2 s");
    EXPECT_EQ(statuses[4], "cannot reconnect to dev: not there; next try in 4 s");
    EXPECT_EQ(line.nextDelaySeconds(), 4);
}


// A try that never connects (a host that drops the handshake) fails after
// its time, and the next one follows the back-off.
TEST(ReconnectingLine, ATryThatNeverConnectsFailsAfterItsTime) {
    int never[2];
    ASSERT_EQ(pipe(never), 0);  // its read end is never writable
    std::vector<std::string> statuses;
    struct Stuck : host::Redial {
        int fd;
        int begun = 0;
        explicit Stuck(int f) : fd(f) {}
        Step step(bool begin) override {
            begun += begin;
            Step s;
            s.waitFd = fd;
            return s;
        }
    };
    auto redial = std::make_unique<Stuck>(never[0]);
    Stuck& stuck = *redial;
    host::ReconnectingLine line(std::make_unique<MemoryLine>(), std::move(redial), "slow", nullptr,
                                [&](const std::string& s) { statuses.push_back(s); }, 1);
    auto start = std::chrono::steady_clock::now();
    uint8_t buf[16];
    while (statuses.size() < 3 && std::chrono::steady_clock::now() - start < 5s) {
        line.receive(buf, sizeof buf);
        pollfd p{line.pollFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[1], "reconnecting to slow ...");
    EXPECT_EQ(statuses[2], "cannot reconnect to slow: Connection timed out; next try in 2 s");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);  // 1 s wait, 1 s dialing
    EXPECT_EQ(stuck.begun, 1);
    EXPECT_FALSE(line.up());
    ::close(never[0]);
    ::close(never[1]);
}

}  // namespace
}  // namespace zemu::test
