// The scrollback of the real binary: the rows a TCP host scrolled off, in a
// replay's dump and bounded by --scrollback; and in a terminal (tmux), a
// program's old lines paged through with Ctrl-Alt-PgUp/PgDn and the wheel
// while it goes on writing, the terminal's mouse reports on only
// meanwhile, and the key that returns reaching the program; ended while
// looking back, the terminal is given back.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "loopback_host.h"
#include "run_binary.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

std::string numberedLines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> dumpFromHost(const std::string& stream, const std::vector<std::string>& more) {
    LoopbackHost host([stream](int fd) {
        sendAll(fd, stream);
        shutdown(fd, SHUT_WR);
    });
    std::vector<std::string> args = {"--headless", "--no-user-config", "--com1=tcp:" + host.address(), "--exit-on-eof",
                                     "--dump=text"};
    args.insert(args.end(), more.begin(), more.end());
    BinaryResult r = runZemuBinary(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return linesOf(r.out);
}

TEST(Scrollback, TheDumpStartsWithTheRowsThatScrolledOffUpToTheirBound) {
    // 100 lines: 77 scrolled off, lines 78 to 100 on rows 1 to 23.
    std::vector<std::string> plain = dumpFromHost(numberedLines(100), {});
    ASSERT_EQ(plain.size(), 25u);
    EXPECT_EQ(plain[0], "line 78");

    std::vector<std::string> all = dumpFromHost(numberedLines(100), {"--dump-scrollback"});
    ASSERT_EQ(all.size(), 77u + 25u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(all[size_t(i)], "line " + std::to_string(i + 1));
    EXPECT_EQ(std::vector<std::string>(all.begin() + 77, all.end()), plain);

    std::vector<std::string> bounded = dumpFromHost(numberedLines(100), {"--dump-scrollback", "--scrollback=30"});
    ASSERT_EQ(bounded.size(), 30u + 25u);
    EXPECT_EQ(bounded[0], "line 48");
    EXPECT_EQ(bounded[29], "line 77");

    std::vector<std::string> none = dumpFromHost(numberedLines(100), {"--dump-scrollback", "--scrollback=0"});
    EXPECT_EQ(none, plain);
}

TEST(Scrollback, ALongSessionKeepsOnlyItsBound) {
    std::vector<std::string> kept = dumpFromHost(numberedLines(200000), {"--dump-scrollback", "--scrollback=50"});
    ASSERT_EQ(kept.size(), 50u + 25u);
    EXPECT_EQ(kept[0], "line " + std::to_string(200000 - 23 - 50 + 1));
}

TEST(Scrollback, OptionsThatCannotWorkAreRefusedInOneLine) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--scrollback=-1"}, {"--scrollback=1000001"}, {"--scrollback="}, {"--scrollback=many"},
             {"--dump-scrollback"}, {"--dump=cells", "--dump-scrollback"}, {"--log="}, {"--log-text="}}) {
        std::vector<std::string> full = {"--headless"};
        full.insert(full.end(), args.begin(), args.end());
        BinaryResult r = runZemuBinary(full);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(args.back().substr(0, args.back().find('='))), std::string::npos) << r.err;
    }
}

// A program that writes 60 lines, then three more once the test says so,
// then reads a word and echoes it.
std::string lineWriter(ZemuWindow& w) {
    return w.write("writer.sh", "i=1; while [ $i -le 60 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                                "while [ ! -e " + shellQuote(w.path("go")) + " ]; do sleep 0.05; done\n"
                                "echo 'more 1'; echo 'more 2'; echo 'more 3'\n"
                                "read -r word; echo \"got $word\"; sleep 30\n");
}

TEST(Scrollback, PagedInATerminalWhileTheHostGoesOn) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    ASSERT_TRUE(w.start({"--no-user-config", "--com1=exec:sh " + lineWriter(w)}));
    TmuxSession& t = w.tmux();
    ASSERT_TRUE(t.waitForText("line 60")) << t.dump();
    EXPECT_EQ(t.query("#{mouse_any_flag}"), "0") << "the terminal's own selection while live";

    // 37 rows scrolled off; a page back shows lines 14 to 37.
    t.sendKeys({"C-M-PPage"});
    ASSERT_TRUE(t.waitFor([](const std::vector<std::string>& s) { return s.size() >= 25 && s[0] == "line 14"; }))
        << t.dump();
    EXPECT_EQ(t.row(24), "line 37");
    EXPECT_NE(t.row(25).find("SCROLLBACK -24/37"), std::string::npos) << t.dump();
    EXPECT_EQ(t.query("#{mouse_any_flag}"), "1") << "wheel reports while old rows are shown";

    // The host writes meanwhile: it scrolls three rows off the live screen,
    // and the view stays on the rows being read.
    w.write("go", "");
    ASSERT_TRUE(t.waitForText("SCROLLBACK -27/40")) << t.dump();
    EXPECT_EQ(t.row(1), "line 14");

    // The wheel (as the terminal reports it, SGR form): three rows a turn.
    t.sendKeys({"-H", "1b", "5b", "3c", "36", "35", "3b", "31", "30", "3b", "35", "4d"});  // ESC [ < 6 5 ; 1 0 ; 5 M
    ASSERT_TRUE(t.waitForText("SCROLLBACK -24/40")) << t.dump();
    EXPECT_EQ(t.row(1), "line 17");
    t.sendKeys({"C-M-PPage", "C-M-PPage"});
    ASSERT_TRUE(t.waitForText("SCROLLBACK -40/40")) << t.dump();
    EXPECT_EQ(t.row(1), "line 1");

    // Any other key goes back to the live screen and reaches the program.
    t.sendKeys({"x"});
    ASSERT_TRUE(t.waitForText("[press ALT 0 for SETUP/QUIT]")) << t.dump();
    EXPECT_EQ(t.query("#{mouse_any_flag}"), "0");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("got x")) << t.dump();
    // The live screen went on all along: the three lines, the key, the answer.
    std::vector<std::string> s = t.screen();
    auto got = std::find(s.begin(), s.end(), "got x");
    ASSERT_TRUE(got - s.begin() >= 4) << t.dump();
    EXPECT_EQ(std::vector<std::string>(got - 4, got + 1),
              (std::vector<std::string>{"more 1", "more 2", "more 3", "x", "got x"}))
        << t.dump();

    t.sendKeys({"M-0"});
    ASSERT_TRUE(t.waitForText("option?")) << t.dump();
    t.sendKeys({"q"});
    EXPECT_EQ(w.waitForExit(), 0);
    EXPECT_EQ(w.modesAfter(), w.modesBefore());
}

// Ended while old rows are shown, in order or by a crash: the terminal's
// mouse reports are off again, and its modes are as they were.
TEST(Scrollback, EndingWhileLookingBackGivesTheTerminalBack) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    for (int signo : {SIGTERM, SIGSEGV}) {
        ZemuWindow w;
        ASSERT_TRUE(w.start({"--no-user-config", "--com1=exec:sh " + lineWriter(w)}));
        TmuxSession& t = w.tmux();
        ASSERT_TRUE(t.waitForText("line 60")) << t.dump();
        t.sendKeys({"C-M-PPage"});
        ASSERT_TRUE(t.waitForText("SCROLLBACK -24/37")) << t.dump();
        ASSERT_EQ(t.query("#{mouse_any_flag}"), "1");
        ASSERT_GT(w.pid(), 0);
        kill(w.pid(), signo);
        EXPECT_NE(w.waitForExit(), -1) << strsignal(signo);
        EXPECT_EQ(t.query("#{mouse_any_flag}"), "0") << strsignal(signo);
        EXPECT_EQ(w.modesAfter(), w.modesBefore()) << strsignal(signo);
    }
}

TEST(Scrollback, WithoutItThePageKeysAreAltPgUpAndAltPgDn) {
    const std::string cap = tempFile("keys.cap", numberedLines(40));
    auto sentFor = [&](const std::string& keys, const std::string& scrollback) {
        const std::string sent = tempFile("keys.sent", "");
        BinaryResult r = runZemuBinary({"--headless", "--no-user-config", "--com1=file:" + cap,
                                        "--keys=" + tempFile("keys", keys), "--sent=" + sent, "--exit-on-eof", scrollback});
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(sent);
    };
    const std::string alt = sentFor("Alt-PgUp Alt-PgDn WheelUp \"y\"", "--scrollback=10");
    EXPECT_GT(alt.size(), std::string(",y").size());
    EXPECT_EQ(sentFor("Ctrl-Alt-PgUp Ctrl-Alt-PgDn WheelUp \"y\"", "--scrollback=0"), alt);
}

}  // namespace
}  // namespace zemu::test
