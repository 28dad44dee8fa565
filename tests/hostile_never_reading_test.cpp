// A host that asks and asks and never reads what the terminal answers: a
// program on the pseudo-terminal, a TCP host, a telnet server. zemu stays
// a terminal: it sleeps while it cannot send (no spinning, keys typed
// meanwhile included), its memory stays small, and Ctrl-Alt-C or any of
// SIGINT, SIGTERM and SIGHUP ends it within a second, with the user's
// terminal as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "loopback_host.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

enum class Host { Program, Tcp, Telnet };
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

class NeverReading : public testing::TestWithParam<StuckCase> {};

TEST_P(NeverReading, TerminalSleepsStaysSmallAndEndsAtOnce) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    const StuckCase& c = GetParam();
    ZemuWindow w;
    std::unique_ptr<LoopbackHost> server;
    std::string connection;
    if (c.host == Host::Program) {
        // Raw, so that it would take the answers; 40,000 cursor-address
        // requests are 120,000 bytes of answers, more than its terminal holds.
        w.write("asks.bin", std::string(40000, '\x05'));
        connection = "exec:sh " + w.write("host.sh", "stty raw -echo\ncat asks.bin\nprintf 'asked\\r\\n'\nexec sleep 600\n");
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
    ASSERT_TRUE(w.start({"--com1=" + connection, "--lpt1=/dev/null"}));
    pid_t pid = w.pid();
    ASSERT_GT(pid, 0);
    if (c.host == Host::Program)
        ASSERT_TRUE(w.tmux().waitForText("asked")) << w.tmux().dump();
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
    EXPECT_LT(rss, 32 * 1024);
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
                                         StuckCase{"TcpCtrlAltC", Host::Tcp, Ender::CtrlAltC},
                                         StuckCase{"TcpSigint", Host::Tcp, Ender::Sigint},
                                         StuckCase{"TcpSighup", Host::Tcp, Ender::Sighup},
                                         StuckCase{"TelnetCtrlAltC", Host::Telnet, Ender::CtrlAltC},
                                         StuckCase{"TelnetSigterm", Host::Telnet, Ender::Sigterm}),
                         [](const testing::TestParamInfo<StuckCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zemu::test
