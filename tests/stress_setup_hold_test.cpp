// Held in set-up mode for seconds while the host keeps sending: nothing is
// interpreted while the menu is up, nothing is lost, and on resume every
// byte is interpreted exactly once and in order. Each numbered line sets
// the cursor to a position of its own and asks for it (05h), so the
// replies, in order, are a receipt for every line. The host is a program
// on a pseudo-terminal, held back by not being read: no XOFF or XON ever
// reaches it (in raw mode it would take them for typed Ctrl-S and Ctrl-Q).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "zemu_window.h"

namespace zemu::test {
namespace {

constexpr int kBeforeSetup = 100;
constexpr int kLines = 1600;

// Columns and rows whose reply bytes cannot be taken for XON, XOFF or the
// reply's own 1Fh.
bool plainValue(int v) { return v != 0x11 && v != 0x13 && v != 0x1F; }
struct Position {
    int col, row;  // 0-based, as the reply gives them
};
Position positionOf(int line) {
    int n = 0;
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 80; ++col)
            if (plainValue(col) && plainValue(row) && n++ == line) return {col, row};
    return {-1, -1};
}

std::string numberedLines(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) {
        Position p = positionOf(i);
        char text[16];
        std::snprintf(text, sizeof text, "L%04d\r\n", i);
        s += std::string("\x10") + char(p.col) + char(p.row) + "\x05" + text;
    }
    return s;
}

std::string receipts(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) {
        Position p = positionOf(i);
        s += std::string("\x1F") + char(p.col) + char(p.row);
    }
    return s;
}

TEST(StressSetupHold, EveryByteInterpretedOnceAndInOrderAfterSetupHeldItBack) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_NE(positionOf(kLines - 1).col, -1);
    ZemuWindow w;
    w.write("first.bin", numberedLines(0, kBeforeSetup));
    w.write("rest.bin", numberedLines(kBeforeSetup, kLines));
    // A host in raw mode that reads the replies (they are recorded with
    // --sent) and sends the rest only once set-up is open.
    std::string host = w.write("host.sh",
                               "stty raw -echo\n"
                               "cat </dev/tty >/dev/null &\n"
                               "cat first.bin\n"
                               ": > ready\n"
                               "while [ ! -e go ]; do sleep 0.05; done\n"
                               "cat rest.bin\n"
                               ": > all-sent\n"
                               "exec sleep 600\n");
    ASSERT_TRUE(w.start({"--com1=exec:sh " + host, "--sent=" + w.path("sent"), "--lpt1=/dev/null"}));
    ASSERT_TRUE(w.waitForFile("ready"));
    ASSERT_TRUE(w.tmux().waitForText("L0099")) << w.tmux().dump();
    w.tmux().sendKeys({"M-0"});
    ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
    w.write("go", "");
    ASSERT_TRUE(w.waitForFile("all-sent"));
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // Held: the menu is still there, and nothing past the first lines was
    // answered.
    EXPECT_TRUE(w.tmux().waitForText("SET-UP MODE", std::chrono::milliseconds(100))) << w.tmux().dump();
    EXPECT_EQ(w.read("sent"), receipts(0, kBeforeSetup));

    w.tmux().sendKeys({"r"});
    ASSERT_TRUE(w.tmux().waitForText("L1599", std::chrono::seconds(30))) << w.tmux().dump();
    // Every receipt, once, in order, and nothing else: no XOFF or XON.
    std::string sent;
    for (int i = 0; i < 500; ++i) {
        sent = w.read("sent");
        if (sent.size() >= receipts(0, kLines).size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(sent, receipts(0, kLines));
    std::cout << "[ set-up   ] held " << kLines - kBeforeSetup << " lines ("
              << numberedLines(kBeforeSetup, kLines).size() << " bytes) for 3 s; "
              << std::count(sent.begin(), sent.end(), '\x13') << " XOFF, "
              << std::count(sent.begin(), sent.end(), '\x11') << " XON\n";

    w.tmux().sendKeys({"M-0", "q"});
    EXPECT_EQ(w.waitForExit(), 0);
    EXPECT_EQ(w.modesBefore(), w.modesAfter());
}

}  // namespace
}  // namespace zemu::test
