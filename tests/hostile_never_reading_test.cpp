// A host that asks and asks and never reads what the terminal answers: a
// program on the pseudo-terminal, a TCP host, a telnet server, a serial
// device. zemu stays
// a terminal: it sleeps while it cannot send (no spinning, keys typed
// meanwhile included), its memory stays small, and Ctrl-Alt-C or any of
// SIGINT, SIGTERM and SIGHUP ends it within a second, with the user's
// terminal as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "loopback_host.h"
#include "run_binary.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

enum class Host { Program, ProgramReadBack, Tcp, Telnet, Serial };
enum class Ender { CtrlAltC, Sigint, Sigterm, Sighup };

struct StuckCase {
    const char* name;
    Host host;
    Ender ender;
};

// 1,000 read-backs of the status text (79 bytes each) at a time, for as
// long as the terminal takes them.
const std::string kStatusRequests = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i) s += "\x1EZ1";
    return s;
}();

// A serial device (one side of a pseudo-terminal pair) whose host asks for
// cursor addresses and reads nothing.
struct SerialHost {
    int master = -1;
    std::string slave;
    SerialHost() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
    }
    ~SerialHost() {
        if (master >= 0) close(master);
    }
    // Sends requests until the terminal has taken nothing for a second.
    bool askUntilStuck() {
        const std::string asks(4096, '\x05');
        for (int idle = 0, rounds = 0; rounds < 3000; ++rounds) {
            if (::write(master, asks.data(), asks.size()) > 0) {
                idle = 0;
            } else if (++idle == 100) {
                return true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return false;
    }
    std::string readUntil(const std::string& tail, int timeoutMs = 30000) {
        std::string got;
        char buf[65536];
        for (int waited = 0; waited < timeoutMs && got.find(tail) == std::string::npos;) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, size_t(n));
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            waited += 10;
        }
        // And everything after it, until the terminal has been quiet for a second.
        for (int quiet = 0; quiet < 100;) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, size_t(n));
                quiet = 0;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ++quiet;
            }
        }
        return got;
    }
};

class NeverReading : public testing::TestWithParam<StuckCase> {};

TEST_P(NeverReading, TerminalSleepsStaysSmallAndEndsAtOnce) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    const StuckCase& c = GetParam();
    ZemuWindow w;
    std::unique_ptr<LoopbackHost> server;
    SerialHost device;
    std::string connection;
    std::vector<std::string> args = {"--lpt1=/dev/null"};
    if (c.host == Host::Program || c.host == Host::ProgramReadBack) {
        // Raw, so that it would take the answers: 40,000 cursor-address
        // requests are 120,000 bytes of answers, 1,000 status read-backs
        // 79,000, more than its terminal holds.
        if (c.host == Host::Program) {
            w.write("asks.bin", std::string(40000, '\x05'));
        } else {
            w.write("asks.bin", kStatusRequests);
            args.push_back("--read-back");
        }
        connection = "exec:sh " + w.write("host.sh", "stty raw -echo\ncat asks.bin\nprintf 'asked\\r\\n'\nexec sleep 600\n");
    } else if (c.host == Host::Serial) {
        ASSERT_FALSE(device.slave.empty());
        connection = device.slave;
    } else {
        std::string blocked = w.path("blocked");
        server = std::make_unique<LoopbackHost>(
            [blocked](int fd) {
                sendAll(fd, "hello\r\n");
                if (sendRepeatedly(fd, kStatusRequests, 30000)) touch(blocked);
            },
            4096);
        ASSERT_GT(server->port(), 0);
        connection = (c.host == Host::Tcp ? "tcp:" : "telnet:") + server->address();
    }
    args.push_back("--com1=" + connection);
    ASSERT_TRUE(w.start(args));
    pid_t pid = w.pid();
    ASSERT_GT(pid, 0);
    if (c.host == Host::Program || c.host == Host::ProgramReadBack)
        ASSERT_TRUE(w.tmux().waitForText("asked")) << w.tmux().dump();
    else if (c.host == Host::Serial)
        ASSERT_TRUE(w.running() && device.askUntilStuck()) << "the terminal kept reading\n" << w.tmux().dump();
    else
        ASSERT_TRUE(w.waitForFile("blocked", 30000)) << "the terminal kept reading\n" << w.tmux().dump();

    // Keys typed now cannot go out (the program's terminal is full of
    // answers, the socket is full); they wait.
    w.tmux().sendKeys({"abc"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long before = cpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long used = cpuTicks(pid) - before;
    EXPECT_GE(before, 0);
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks of CPU in 2 s while stuck";
    long rss = peakRssKb(pid);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(rss, kHostilePeakRssKb);
#endif

    switch (c.ender) {
    case Ender::CtrlAltC: w.tmux().sendKeys({"C-M-c"}); break;
    case Ender::Sigint: kill(pid, SIGINT); break;
    case Ender::Sigterm: kill(pid, SIGTERM); break;
    case Ender::Sighup: kill(pid, SIGHUP); break;
    }
    long ms = msUntilGone(pid, 10000);
    EXPECT_GE(ms, 0) << "still running\n" << w.tmux().dump();
    EXPECT_LE(ms, 1000);
    EXPECT_EQ(w.waitForExit(), 255) << w.tmux().dump();
    EXPECT_EQ(w.modesBefore(), w.modesAfter()) << "terminal modes differ";
    std::cout << "[ stuck    ] " << c.name << ": " << used << " ticks of CPU in 2 s, peak RSS " << rss << " kB, ended " << ms << " ms after the break\n";
}

INSTANTIATE_TEST_SUITE_P(Hosts, NeverReading,
                         testing::Values(StuckCase{"ProgramCtrlAltC", Host::Program, Ender::CtrlAltC},
                                         StuckCase{"ProgramSigterm", Host::Program, Ender::Sigterm},
                                         StuckCase{"ProgramReadBackSighup", Host::ProgramReadBack, Ender::Sighup},
                                         StuckCase{"TcpCtrlAltC", Host::Tcp, Ender::CtrlAltC},
                                         StuckCase{"TcpSigint", Host::Tcp, Ender::Sigint},
                                         StuckCase{"TcpSighup", Host::Tcp, Ender::Sighup},
                                         StuckCase{"TelnetCtrlAltC", Host::Telnet, Ender::CtrlAltC},
                                         StuckCase{"TelnetSigterm", Host::Telnet, Ender::Sigterm},
                                         StuckCase{"SerialDeviceCtrlAltC", Host::Serial, Ender::CtrlAltC}),
                         [](const testing::TestParamInfo<StuckCase>& i) { return std::string(i.param.name); });

// Keys typed while the host takes nothing wait, and go out in order once it
// reads again (between the answers to requests still waiting, one key
// for each pass of the program's loop).
TEST(NeverReading, KeysTypedMeanwhileGoOutOnceTheHostReadsAgain) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    SerialHost device;
    ASSERT_FALSE(device.slave.empty());
    ZemuWindow w;
    ASSERT_TRUE(w.start({"--com1=" + device.slave, "--lpt1=/dev/null"}));
    ASSERT_TRUE(w.running()) << w.tmux().dump();
    ASSERT_TRUE(device.askUntilStuck()) << w.tmux().dump();
    w.tmux().sendKeys({"abc"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string got = device.readUntil("c");
    std::string keys;
    for (char ch : got)
        if (ch != 0x1F && ch != 0x00 && ch != 0x11 && ch != 0x13) keys += ch;  // answers, flow control
    EXPECT_EQ(keys, ",abc") << got.size() << " bytes read";  // the start-up string first
    w.tmux().sendKeys({"M-0"});
    ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
    w.tmux().sendKeys({"q"});
    EXPECT_EQ(w.waitForExit(), 0);
}

}  // namespace
}  // namespace zemu::test
