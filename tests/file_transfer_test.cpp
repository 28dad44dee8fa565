// File transfers through the real binary in a terminal: Ctrl-Alt-S and
// Ctrl-Alt-R run lrzsz's programs joined to an exec: line whose host runs
// the same programs, and the files arrive byte for byte; what the user
// types and what the sender names cannot reach past the file; Esc, the
// break key and the signals end a transfer that hangs.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

bool lrzszInstalled() {
    for (const char* p : {"/usr/bin/sz", "/usr/bin/rz", "/usr/bin/sx", "/usr/bin/rx"})
        if (access(p, X_OK) != 0) return false;
    return true;
}

class FileTransfer : public testing::Test {
protected:
    void SetUp() override {
        if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
        if (!lrzszInstalled()) GTEST_SKIP() << "lrzsz is not installed";
        fresh();
    }
    // zemu runs in the window's folder, the host in host/ under it.
    void fresh() {
        w_ = std::make_unique<ZemuWindow>();
        runProgram({"/bin/mkdir", "-p", path("host")});
    }
    std::string path(const std::string& name) const { return w_->path(name); }
    std::string fileText(const std::string& name) const { return w_->read(name); }
    TmuxSession& s() { return w_->tmux(); }
    bool rowHas(int row, const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return s().waitFor([&](const auto&) { return s().row(row).find(text) != std::string::npos; }, timeout);
    }
    // A 1 MiB file of random bytes (a whole number of XMODEM blocks).
    std::string binary(const std::string& name) {
        std::mt19937 rng(1234);
        std::string data(1 << 20, '\0');
        for (char& c : data) c = char(rng());
        w_->write(name, data);
        return data;
    }
    void startOnHost(const std::string& hostCommand, std::vector<std::string> more = {}) {
        more.insert(more.begin(), "--com1=exec:cd " + shellQuote(path("host")) + " && " + hostCommand + "; exec sleep 600");
        ASSERT_TRUE(w_->start(more));
        // A host rz's first request ends in XON, the DG print command (021),
        // whose notice may take row 25 before the hint is seen.
        ASSERT_TRUE(s().waitFor([&](const auto&) {
            std::string r = s().row(25);
            return r.find("[press ALT 0 for SETUP/QUIT]") != std::string::npos || r.find("LPT1:") != std::string::npos;
        })) << s().dump();
    }
    // Ctrl-Alt-S or Ctrl-Alt-R, the protocol, and the file name if asked.
    void ask(const std::string& key, const std::string& protocol, const std::string& file) {
        s().sendKeys({key});
        ASSERT_TRUE(rowHas(25, "Z = ZMODEM, X = XMODEM")) << s().dump();
        s().sendKeys({protocol});
        if (file.empty()) return;
        ASSERT_TRUE(rowHas(25, "file: _")) << s().dump();
        s().sendKeys({file, "Enter"});
    }
    // zemu ended with code and gave the terminal back as it found it.
    void expectEnded(int code) {
        EXPECT_EQ(w_->waitForExit(), code) << s().dump();
        EXPECT_EQ(w_->modesBefore(), w_->modesAfter()) << "terminal modes differ";
        EXPECT_EQ(s().query("#{alternate_on}"), "0");
    }
    void quit() {
        s().sendKeys({"M-0", "q"});
        expectEnded(0);
    }
    std::unique_ptr<ZemuWindow> w_;
};

struct TransferCase {
    const char* name;
    const char* key;       // Ctrl-Alt-S or Ctrl-Alt-R
    const char* protocol;  // z or x
    const char* typed;     // the file name asked for, "" when none is
    const char* hostCommand;
    const char* from;      // the file sent, under the test's folder
    const char* to;        // where it lands
    const char* result;    // what row 25 says at the end
};

TEST_F(FileTransfer, OneMegabyteArrivesByteForByteEachWayWithEachProtocol) {
    // XMODEM does not escape XON and XOFF, so the host's terminal has no
    // flow control; the host's rx starts once zemu's sx waits, as its first
    // request would be drawn on the screen before the transfer began.
    const TransferCase cases[] = {
        {"ZMODEM send", "C-M-s", "z", "big.bin", "rz", "big.bin", "host/big.bin", "ZMODEM big.bin: sent"},
        {"ZMODEM receive", "C-M-r", "z", "", "sz big.bin", "host/big.bin", "big.bin", "ZMODEM: received"},
        {"XMODEM send", "C-M-s", "x", "big.bin", "stty -ixon; while [ ! -e go ]; do sleep 0.1; done; rx out.bin",
         "big.bin", "host/out.bin", "XMODEM big.bin: sent"},
        {"XMODEM receive", "C-M-r", "x", "got.bin", "sx big.bin", "host/big.bin", "got.bin",
         "XMODEM got.bin: received"},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::string data = binary(c.from);
        startOnHost(c.hostCommand);
        ask(c.key, c.protocol, c.typed);
        if (std::string(c.hostCommand).find("go") != std::string::npos) {
            ASSERT_TRUE(rowHas(25, "Sending")) << s().dump();
            w_->write("host/go", "");
        }
        EXPECT_TRUE(rowHas(25, c.result, std::chrono::seconds(90))) << s().dump();
        EXPECT_TRUE(fileText(c.to) == data) << c.to << " differs (" << fileText(c.to).size() << " bytes)";
        // The next key gives row 25 back to the host.
        s().sendKeys({"Space"});
        EXPECT_TRUE(s().waitFor([&](const auto&) { return s().row(25).find(c.result) == std::string::npos; }))
            << s().dump();
        quit();
    }
}

TEST_F(FileTransfer, WhatTheScreenWouldNotBeShownArrivesAllTheSame) {
    // The switches a local program's output loses on the way to the screen
    // (bracketed paste on and off) are data in a file.
    std::string data;
    for (int i = 0; i < 200; ++i) data += "line " + std::to_string(i) + "\x1b[?2004h\x1b[?2004l\r\n";
    w_->write("host/switches.txt", data);
    startOnHost("sz switches.txt");
    ask("C-M-r", "z", "");
    ASSERT_TRUE(rowHas(25, "ZMODEM: received")) << s().dump();
    EXPECT_TRUE(fileText("switches.txt") == data);
    quit();
}

TEST_F(FileTransfer, AHostsZmodemStartIsDrawnNeverActedOn) {
    w_->write("host/offered.txt", "a host's file\n");
    startOnHost("sz offered.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(w_->exists("offered.txt"));
    EXPECT_EQ(s().row(25).find("ZMODEM"), std::string::npos) << s().dump();
    quit();
}

TEST_F(FileTransfer, TheTypedNameIsOneArgumentAndNoCommand) {
    const std::string name = "$(touch pwned) -y;z `touch pwned2`.txt";
    w_->write(name, "awkward\n");
    startOnHost("rz");
    ask("C-M-s", "z", name);
    ASSERT_TRUE(rowHas(25, ": sent")) << s().dump();
    EXPECT_EQ(fileText("host/" + name), "awkward\n");
    for (const char* p : {"pwned", "pwned2", "host/pwned", "host/pwned2"}) EXPECT_FALSE(w_->exists(p)) << p;
    quit();
}

TEST_F(FileTransfer, AReceivedFileNeitherOverwritesNorLeavesItsFolder) {
    // The host asks to overwrite one file and names another outside the
    // folder the files land in (--receive-dir).
    runProgram({"/bin/mkdir", "-p", path("host/deep/er"), path("recv")});
    w_->write("recv/keep.txt", "mine\n");
    w_->write("host/keep.txt", "theirs\n");
    w_->write("host/deep/evil.txt", "evil\n");
    startOnHost("sz --overwrite keep.txt; cd deep/er && sz --full-path ../evil.txt", {"--receive-dir=" + path("recv")});
    ask("C-M-r", "z", "");
    EXPECT_TRUE(rowHas(25, "file exists, skipped: keep.txt")) << s().dump();
    s().sendKeys({"Space"});
    ask("C-M-r", "z", "");
    EXPECT_TRUE(rowHas(25, "ZMODEM: failed")) << s().dump();  // rz refuses the name
    s().sendKeys({"Space"});
    EXPECT_EQ(fileText("recv/keep.txt"), "mine\n");
    // recv/../evil.txt, and nothing under host/ but the file sent.
    EXPECT_FALSE(w_->exists("evil.txt"));
    EXPECT_FALSE(w_->exists("host/evil.txt"));
    // An XMODEM name that is taken is refused before anything starts.
    ask("C-M-r", "x", "keep.txt");
    EXPECT_TRUE(rowHas(25, "XMODEM: keep.txt exists; nothing was received")) << s().dump();
    EXPECT_EQ(fileText("recv/keep.txt"), "mine\n");
    quit();
}

TEST_F(FileTransfer, EscCancelsATransferThatHangsAndZemuGoesOn) {
    w_->write("f.txt", "x\n");
    startOnHost("stty -echo; cat > typed");  // answers nothing
    ask("C-M-s", "z", "f.txt");
    ASSERT_TRUE(rowHas(25, "ZMODEM f.txt:")) << s().dump();
    s().sendKeys({"Escape"});
    EXPECT_TRUE(rowHas(25, "ZMODEM f.txt: cancelled", std::chrono::seconds(10))) << s().dump();
    // Keys reach the host again.
    s().sendKeys({"after", "Enter"});
    EXPECT_TRUE(s().waitFor([&](const auto&) { return fileText("host/typed").find("after") != std::string::npos; }));
    quit();
}

TEST_F(FileTransfer, TheBreakKeyAndSignalsEndATransferThatHangsAndGiveTheTerminalBack) {
    w_->write("f.txt", "x\n");
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "Ctrl-Alt-C" : "SIGTERM");
        startOnHost("exec sleep 600");
        const std::string file = path("f.txt");
        ask("C-M-s", "z", file);
        ASSERT_TRUE(rowHas(25, "ZMODEM " + file.substr(0, 20))) << s().dump();
        if (how == 0) s().sendKeys({"C-M-c"});
        else ::kill(w_->pid(), SIGTERM);
        expectEnded(255);
        // The transfer program went with it.
        EXPECT_EQ(runProgram({"/usr/bin/pgrep", "-f", "sz -v -- " + file}), "");
        fresh();
        w_->write("f.txt", "x\n");
    }
}

}  // namespace
}  // namespace zemu::test
