// Real Unix programs on zemu's default line (your shell on a pseudo-
// terminal, with the Unix key set), driven through a private tmux server:
// the cursor and editing keys do what they do on any terminal, Alt is Meta,
// Ctrl-Z suspends, and nothing is left on the screen when a program quits.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "zemu_window.h"

namespace zemu::test {
namespace {

bool installed(const char* program) { return access(program, X_OK) == 0; }

class UnixPrograms : public testing::Test {
protected:
    void SetUp() override {
        if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
        if (!installed("/bin/bash")) GTEST_SKIP() << "no bash";
        mkdir(w.path("home").c_str(), 0700);
        w.write("home/.bashrc", "PS1='zemu$ '\n");
    }
    // zemu as you start it: no connection named, so COM1 runs your shell.
    void start(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(w.start(args, {"-INPUTRC", "HOME=" + w.path("home"), "SHELL=/bin/bash"}));
        ASSERT_TRUE(w.running()) << s().dump();
        ASSERT_TRUE(s().waitFor([](const auto& rows) { return rows[0] == "zemu$"; })) << s().dump();
    }
    TmuxSession& s() { return w.tmux(); }
    // Keys one at a time, as a held key repeats them.
    void repeat(const std::string& key, int times, int everyMs = 50) {
        for (int i = 0; i < times; ++i) {
            s().sendKeys({key});
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    }
    bool shows(const std::string& text) { return s().waitForText(text, std::chrono::seconds(10)); }
    bool rowIs(int row, const std::string& text) {
        return s().waitFor([&](const auto& rows) { return rows[size_t(row - 1)] == text; }, std::chrono::seconds(10));
    }
    // A fresh prompt, with nothing typed after it.
    bool promptWaiting() {
        return s().waitFor(
            [](const auto& rows) {
                for (const auto& r : rows)
                    if (r == "zemu$") return true;
                return false;
            },
            std::chrono::seconds(10));
    }
    // Nothing of a program that has quit is left on the screen.
    void expectNoLeftovers() {
        std::string screen = s().dump();
        EXPECT_EQ(screen.find("2004"), std::string::npos) << screen;
    }
    void quit() {
        s().sendKeys({"M-0", "q"});
        EXPECT_EQ(w.waitForExit(), 0);
    }
    ZemuWindow w;
};

TEST_F(UnixPrograms, BashTakesHeldCursorKeysAltWordMotionsAndSuspendsJobs) {
    start();
    // Right at a key repeat of 50 ms: no key is taken for a Ctrl-X prefix.
    s().sendKeys({"echo abcdef", "Home"});
    repeat("Right", 6);
    s().sendKeys({"X", "Enter"});
    EXPECT_TRUE(rowIs(2, "aXbcdef")) << s().dump();
    // Alt-f is Meta-f: a word forward, twice.
    s().sendKeys({"echo one two", "Home", "M-f", "M-f", "X", "Enter"});
    EXPECT_TRUE(rowIs(4, "oneX two")) << s().dump();
    // Ctrl-Z stops the job, fg brings it back to read the terminal again.
    s().sendKeys({"cat", "Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s().sendKeys({"C-z"});
    EXPECT_TRUE(shows("Stopped")) << s().dump();
    s().sendKeys({"fg", "Enter"});
    EXPECT_TRUE(shows("zemu$ fg")) << s().dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s().sendKeys({"back again", "Enter"});
    EXPECT_TRUE(s().waitFor([](const auto& rows) {
        int n = 0;
        for (const auto& r : rows) n += r == "back again";
        return n == 2;  // echoed as typed, then written by cat
    }, std::chrono::seconds(10))) << s().dump();
    s().sendKeys({"C-d"});
    EXPECT_TRUE(promptWaiting()) << s().dump();
    quit();
}

TEST_F(UnixPrograms, LessScrollsSidewaysHalfAScreenAtATime) {
    if (!installed("/usr/bin/less")) GTEST_SKIP() << "no less";
    // Every ten columns say where they begin.
    std::string line;
    for (int col = 0; col < 300; col += 10) line += "|" + std::to_string(1000 + col).substr(1) + "      ";
    std::string text;
    for (int i = 0; i < 30; ++i) text += line + "\n";
    w.write("wide.txt", text);
    start();
    s().sendKeys({"less -S " + w.path("wide.txt"), "Enter"});
    ASSERT_TRUE(rowIs(1, line.substr(0, 79) + ">")) << s().dump();
    s().sendKeys({"Right"});
    EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[0].rfind("|040", 0) == 0; })) << s().dump();
    s().sendKeys({"Right"});
    EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[0].rfind("|080", 0) == 0; })) << s().dump();
    s().sendKeys({"Left"});
    EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[0].rfind("|040", 0) == 0; })) << s().dump();
    s().sendKeys({"q"});
    EXPECT_TRUE(promptWaiting()) << s().dump();
    quit();
}

TEST_F(UnixPrograms, NanoMovesWithTheCursorKeysQuitsWithCtrlXAndLeavesNothing) {
    if (!installed("/usr/bin/nano")) GTEST_SKIP() << "no nano";
    w.write("notes.txt", "abcdef\n");
    start();
    s().sendKeys({"nano -I " + w.path("notes.txt"), "Enter"});
    ASSERT_TRUE(shows("GNU nano")) << s().dump();
    s().sendKeys({"Right", "Right", "X"});
    EXPECT_TRUE(rowIs(2, "abXcdef")) << s().dump();
    s().sendKeys({"C-x"});
    EXPECT_TRUE(shows("Save modified buffer?")) << s().dump();
    s().sendKeys({"n"});
    EXPECT_TRUE(s().waitFor([](const auto& rows) { return rows[23].rfind("zemu$", 0) == 0; })) << s().dump();
    expectNoLeftovers();
    EXPECT_EQ(w.read("notes.txt"), "abcdef\n");
    quit();
}

TEST_F(UnixPrograms, EmacsMovesWithTheCursorKeysAndMeta) {
    if (!installed("/usr/bin/emacs")) GTEST_SKIP() << "no emacs (emacs-nox)";
    w.write("notes.txt", "abcdef ghi\n");
    start();
    s().sendKeys({"emacs -nw -Q " + w.path("notes.txt"), "Enter"});
    ASSERT_TRUE(shows("notes.txt")) << s().dump();
    s().sendKeys({"Right", "Right", "X"});
    EXPECT_TRUE(s().waitFor([](const auto& rows) {
        for (const auto& r : rows)
            if (r == "abXcdef ghi") return true;
        return false;
    })) << s().dump();
    s().sendKeys({"M-f", "Y"});  // to the end of the word
    EXPECT_TRUE(shows("abXcdefY ghi")) << s().dump();
    s().sendKeys({"C-x", "C-s", "C-x", "C-c"});
    EXPECT_TRUE(promptWaiting()) << s().dump();
    EXPECT_EQ(w.read("notes.txt"), "abXcdefY ghi\n");
    quit();
}

TEST_F(UnixPrograms, WhiptailTakesDownAndMcLeavesNothing) {
    start();
    if (installed("/usr/bin/whiptail")) {
        s().sendKeys({"whiptail --menu pick 15 40 4 a one b two c three 2>" + w.path("choice"), "Enter"});
        ASSERT_TRUE(shows("three")) << s().dump();
        // newt drops what was typed before it reads the keyboard.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        s().sendKeys({"Down"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s().sendKeys({"Down", "Up", "Enter"});
        EXPECT_TRUE(promptWaiting()) << s().dump();
        EXPECT_EQ(w.read("choice"), "b");
    }
    if (installed("/usr/bin/mc")) {
        s().sendKeys({"clear; mc -u", "Enter"});
        ASSERT_TRUE(shows("Left     File     Command")) << s().dump();
        s().sendKeys({"F10"});
        EXPECT_TRUE(promptWaiting()) << s().dump();
        expectNoLeftovers();
    }
    quit();
}

}  // namespace
}  // namespace zemu::test
