// The real zemu in a real terminal (a private tmux server): what the host
// sends is drawn, typed keys reach the host, the set-up key works, every
// end gives the user's terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tmux_session.h"

namespace zemu::test {
namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TmuxTerminal : public testing::Test {
protected:
    void SetUp() override {
        if (TmuxSession::tmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/zemu-tmux-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        session_.reset();
        if (!dir_.empty()) runProgram({"/bin/rm", "-rf", dir_});
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string hostFile(const std::string& contents) {
        std::ofstream(path("host.txt"), std::ios::binary) << contents;
        return "--com1=file:" + path("host.txt");
    }

    // Runs zemu with args in a fresh window; the wrapper notes the terminal
    // modes before and after, zemu's pid and its exit code.
    void start(const std::vector<std::string>& args, const std::string& term = "tmux-256color", int cols = 80,
               int rows = 25) {
        for (const char* stale : {"pid", "before", "after"}) std::remove(path(stale).c_str());  // a window before
        std::string cmd = env_ + ZEMU_BINARY;
        for (const auto& a : args) cmd += " " + quote(a);
        std::ofstream(path("run.sh")) << "cd " << quote(dir_) << "\n"
                                      << "printf 'BEFORE\\n'\n"
                                      << "stty -g > before\n"
                                      << "sh -c 'echo $$ > pid; exec \"$@\"' zemu " << cmd << "\n"
                                      << "echo \"EXIT=$?\"\n"
                                      << "stty -g > after\n"
                                      << "exec sleep 600\n";  // keeps the window for capture-pane
        session_ = std::make_unique<TmuxSession>("sh " + quote(path("run.sh")), term, cols, rows);
        ASSERT_TRUE(session_->started());
    }
    TmuxSession& s() { return *session_; }

    bool running() {
        return s().waitForText("[press ALT 0 for SETUP/QUIT]");
    }
    pid_t zemuPid() {
        for (int i = 0; i < 500; ++i) {
            std::string p = readFile(path("pid"));
            if (!p.empty()) return pid_t(std::stol(p));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // Waits for zemu to end (with code, unless it is -1); checks that the
    // terminal came back as it was.
    void expectEndedWith(int code, bool screenBack = true) {
        ASSERT_TRUE(s().waitForText("EXIT=")) << s().dump();
        if (code >= 0) {
            EXPECT_TRUE(s().waitForText("EXIT=" + std::to_string(code))) << s().dump();
        }
        for (int i = 0; i < 500 && readFile(path("after")).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(readFile(path("before")), readFile(path("after"))) << "terminal modes differ";
        if (screenBack) {
            EXPECT_EQ(s().row(1), "BEFORE") << "the ordinary screen is not back:\n" << s().dump();
        }
        EXPECT_EQ(s().query("#{alternate_on}"), "0");
        EXPECT_EQ(s().query("#{cursor_flag}"), "1");
    }

    std::string dir_;
    std::string env_;  // "env NAME=VALUE ... " in front of zemu
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(TmuxTerminal, HostTextIsDrawnAndTypedKeysReachTheHost) {
    // A scripted host on a pseudo-terminal: a greeting in code page 437,
    // then it answers the line it is typed.
    std::ofstream(path("host.sh")) << "stty -echo\n"
                                      "printf 'Hello from the host\\r\\nBoxes \\304\\315\\263\\333 and \\202\\340\\r\\n\\036FQ2'\n"
                                      "IFS= read -r line\n"
                                      "printf 'GOT:%s\\r\\n' \"$line\"\n"
                                      "exec sleep 600\n";
    start({"--com1=exec:sh " + path("host.sh"), "--sent=" + path("sent")});
    ASSERT_TRUE(running()) << s().dump();
    ASSERT_TRUE(s().waitForText("Hello from the host")) << s().dump();
    EXPECT_EQ(s().row(1), "Hello from the host");
    EXPECT_EQ(s().row(2), "Boxes \u2500\u2550\u2502\u2588 and \u00E9\u03B1");
    EXPECT_EQ(s().row(25), std::string(49, ' ') + "[press ALT 0 for SETUP/QUIT]");
    // The host turned the cursor off (RS F Q 2).
    EXPECT_TRUE(s().waitFor([&](const auto&) { return s().query("#{cursor_flag}") == "0"; }));
    s().sendKeys({"hello", "Enter"});
    // No start-up string is typed into a local program.
    EXPECT_TRUE(s().waitForText("GOT:hello")) << s().dump();
    EXPECT_EQ(readFile(path("sent")), "hello\r");
    s().sendKeys({"M-0", "q"});
    expectEndedWith(0);  // the cursor the host hid is back too
}

TEST_F(TmuxTerminal, HostThatEndsIsReportedTheScreenStaysAndTheBellRings) {
    std::ofstream(path("host.sh")) << "stty -echo\nprintf 'last words\\r\\n\\007'\nexit 3\n";
    start({"--com1=exec:sh " + path("host.sh")});
    ASSERT_TRUE(s().waitForText("has ended (exit status 3)")) << s().dump();
    EXPECT_NE(s().row(1).find("last words"), std::string::npos) << s().dump();
    EXPECT_NE(s().row(25).find("has ended"), std::string::npos) << "on row 25:\n" << s().dump();
    EXPECT_EQ(s().query("#{window_bell_flag}"), "1");
    s().sendKeys({"M-0", "q"});
    expectEndedWith(0);
}

TEST_F(TmuxTerminal, SetupKeyThenQuitGivesTheTerminalBack) {
    start({hostFile("host text\r\n")});
    ASSERT_TRUE(running()) << s().dump();
    EXPECT_EQ(s().query("#{alternate_on}"), "1");
    s().sendKeys({"M-0"});
    EXPECT_TRUE(s().waitForText("SET-UP MODE")) << s().dump();
    s().sendKeys({"r"});  // resume: the page comes back
    EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[0] == "host text"; })) << s().dump();
    s().sendKeys({"M-0"});
    EXPECT_TRUE(s().waitForText("SET-UP MODE")) << s().dump();
    s().sendKeys({"q"});
    expectEndedWith(0);
}

TEST_F(TmuxTerminal, BreakSignalsAndTheBreakKeyEndWithCode255) {
    for (int signo : {SIGTERM, SIGHUP, SIGINT, 0}) {
        SCOPED_TRACE(signo ? strsignal(signo) : "Ctrl-Alt-C");
        unlink(path("pid").c_str());
        unlink(path("after").c_str());
        start({hostFile("waiting\r\n")});
        ASSERT_TRUE(running()) << s().dump();
        if (signo) {
            pid_t pid = zemuPid();
            ASSERT_GT(pid, 0);
            kill(pid, signo);
        } else {
            s().sendKeys({"C-M-c"});
        }
        expectEndedWith(255);
    }
}

TEST_F(TmuxTerminal, FatalSignalsStillGiveTheTerminalBack) {
    for (int signo : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signo));
        unlink(path("pid").c_str());
        unlink(path("after").c_str());
        start({hostFile("about to crash\r\n")});
        ASSERT_TRUE(running()) << s().dump();
        pid_t pid = zemuPid();
        ASSERT_GT(pid, 0);
        kill(pid, signo);
        // The code is the signal's; a sanitizer's report may fill the screen.
        expectEndedWith(-1, false);
    }
}

TEST_F(TmuxTerminal, WindowSizes) {
    start({hostFile("top row\r\n")});
    ASSERT_TRUE(running()) << s().dump();
    // 24 rows: rows 1-24 shown, row 25 left out until the window grows.
    s().resize(80, 24);
    EXPECT_TRUE(s().waitFor([](const auto& rows) {
        return rows.size() == 24 && rows[0] == "top row" && rows[23].empty();
    })) << s().dump();
    // Smaller: a clear message instead of a broken page.
    s().resize(70, 20);
    EXPECT_TRUE(s().waitForText("zemu needs a window of at least 80 x 24")) << s().dump();
    EXPECT_TRUE(s().waitForText("(this window is 70 x 20)")) << s().dump();
    // And back.
    s().resize(100, 30);
    EXPECT_TRUE(s().waitFor([](const auto& rows) {
        return rows.size() == 30 && rows[0] == "top row" && rows[24].find("[press ALT 0") == 49 &&
               rows[2].empty();
    })) << s().dump();
}

TEST_F(TmuxTerminal, ShellEscapeRunsTheShellOnTheTerminalAndRedraws) {
    start({hostFile("before the shell\r\n"), "--shell=echo INSIDE THE SHELL; stty -a | grep -o ' icanon' ; read x"});
    ASSERT_TRUE(running()) << s().dump();
    s().sendKeys({"C-M-z"});  // character code 255
    EXPECT_TRUE(s().waitForText("INSIDE THE SHELL")) << s().dump();
    EXPECT_TRUE(s().waitForText("Type EXIT to return to terminal session...")) << s().dump();
    EXPECT_TRUE(s().waitForText(" icanon")) << "the shell got a raw terminal:\n" << s().dump();
    EXPECT_EQ(s().query("#{alternate_on}"), "0");
    s().sendKeys({"Enter"});
    // Rows 1-24 come back; row 25 keeps what the shell escape left there.
    EXPECT_TRUE(s().waitFor([](const auto& rows) {
        return rows.size() == 25 && rows[0] == "before the shell" && rows[1].empty();
    })) << s().dump();
    EXPECT_EQ(s().query("#{alternate_on}"), "1");
    s().sendKeys({"M-0", "q"});
    expectEndedWith(0);
}

TEST_F(TmuxTerminal, TheDefaultShellHasACleanPromptWorkingCursorKeysAndTabs) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    mkdir(path("home").c_str(), 0700);
    std::ofstream(path("home/.bashrc")) << "PS1='zemu$ '\n";
    std::ofstream(path("long.txt")) << [] {
        std::string text;
        for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    }();
    env_ = "env -u INPUTRC HOME=" + quote(path("home")) + " SHELL=/bin/bash ";
    // The Unix keys (the default here) and the DASHER keyboard's, whose
    // cursor keys are control characters.
    for (const char* keySet : {"", "--key-set=dasher"}) {
        SCOPED_TRACE(*keySet ? keySet : "Unix keys");
        std::vector<std::string> args;
        if (*keySet) args.push_back(keySet);
        start(args);
        ASSERT_TRUE(running()) << s().dump();
        // No bracketed-paste switch shown as text at the prompt.
        ASSERT_TRUE(s().waitFor([](const auto& rows) { return rows[0] == "zemu$"; })) << s().dump();
        s().sendKeys({"printf 'a\\tb\\n'", "Enter"});
        EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[1] == "a       b"; })) << s().dump();
        // Up recalls the line, Left and Home move in it.
        s().sendKeys({"Up", "Left", "Left", "Left", "X", "Home", "Y"});
        EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[2] == "zemu$ Yprintf 'a\\tbX\\n'"; }))
            << s().dump();
        if (access("/usr/bin/less", X_OK) == 0) {
            s().sendKeys({"End", "C-u", "less long.txt", "Enter"});
            EXPECT_TRUE(s().waitForText("line 23")) << s().dump();
            // Down scrolls (the DASHER one sends what is also Ctrl-Z, which
            // must not stop less).
            s().sendKeys({"Down", "Down"});
            EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[0] == "line 3"; })) << s().dump();
            s().sendKeys({"q"});
            EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[23] == "zemu$"; })) << s().dump();
        }
        s().sendKeys({"M-0", "q"});
        expectEndedWith(0);
    }
}

TEST_F(TmuxTerminal, AttributesAsColoursOrMonochrome) {
    // The host text is drawn in bright white on black (0Fh): a bright
    // colour where there are 16, bold where there are 8 or none.
    struct Case {
        std::string term;
        bool mono;
        std::string sgr;
    } cases[] = {
        {"tmux-256color", false, "\x1B[97m"},
        {"screen", false, "\x1B[1m"},
        {"tmux-256color", true, "\x1B[1m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term + (c.mono ? " --mono" : ""));
        std::vector<std::string> args = {hostFile("Bright\r\n")};
        if (c.mono) args.push_back("--mono");
        start(args, c.term);
        ASSERT_TRUE(running()) << s().dump();
        std::string row1 = s().screen(true)[0];
        EXPECT_NE(row1.find(c.sgr), std::string::npos) << row1;
        if (c.mono) {
            EXPECT_EQ(row1.find("\x1B[40m"), std::string::npos) << "no colours in monochrome: " << row1;
        }
    }
}

}  // namespace
}  // namespace zemu::test
