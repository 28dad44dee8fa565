// Replies on a pseudo-terminal. The terminal driver between zemu and a
// local program acts on some bytes (Ctrl-S stops the program's output, CR
// ends a line, Ctrl-C interrupts), and a shell's line editor takes every
// byte for a key: so a reply goes only to a program that reads its
// terminal raw, never with a byte the driver would act on, and whole or
// not at all. zemu's own flow control never types Ctrl-S or Ctrl-Q: the
// program is held back by not reading it. Keys the user types reach the
// program as they are.
#include <gtest/gtest.h>

#include <string>

#include "host/lines/connections.h"
#include "support.h"
#include "terminal/emulation/emulator.h"
#include "terminal/serial/driver.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

struct ModeCase {
    const char* name;
    const char* modes;  // stty arguments
    std::string reply;
    bool takes;
};

class PtyModes : public testing::TestWithParam<ModeCase> {};

TEST_P(PtyModes, ReplyGoesOnlyWhereTheDriverPassesItAsData) {
    const ModeCase& c = GetParam();
    auto line = host::makeConnection(std::string("exec:stty ") + c.modes + " && echo ready; exec sleep 30", {});
    ASSERT_NE(readLineFor(*line, "ready").find("ready"), std::string::npos);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.reply.data());
    EXPECT_EQ(line->takesReply(bytes, c.reply.size(), true), c.takes);
    // Never when it could not go out whole at once.
    EXPECT_FALSE(line->takesReply(bytes, c.reply.size(), false));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PtyModes,
    testing::Values(ModeCase{"ReadingLines", "sane", "\x1F\x05\x03", false},
                    // A shell's line editor: no lines, but the signal keys kept.
                    ModeCase{"LineEditor", "-icanon -echo", "\x1F\x41\x05", false},
                    ModeCase{"RawTakesEveryByteAsData", "raw -echo", "\x1F\x0D\x04", true},
                    ModeCase{"RawButEchoing", "raw echo", "\x1F\x41\x05", false},
                    ModeCase{"RawWithFlowControlStop", "raw -echo ixon", std::string("\x1F\x00\x13", 3), false},
                    ModeCase{"RawWithFlowControlStart", "raw -echo ixon", std::string("\x1F\x00\x11", 3), false},
                    ModeCase{"RawWithFlowControlOtherBytes", "raw -echo ixon", std::string("\x1F\x00\x12", 3), true},
                    ModeCase{"RawStrippingTheEighthBit", "raw -echo ixon istrip", std::string("\x1F\x00\x93", 3), false},
                    ModeCase{"RawFlowControlKeysUndefined", "raw -echo ixon stop undef start undef", "\x13\x11", true}),
    [](const testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

// In-process: the program's side of the door.
struct ReplyCase {
    const char* name;
    std::string request;
    std::string sent;  // with a line that refuses any reply holding CR or XOFF
};

class RefusedReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(RefusedReply, IsDroppedWholeAndTheRestGoesOn) {
    const ReplyCase& c = GetParam();
    Rig rig;
    rig.install();
    rig.line.replyFilter = [](std::string_view r) { return r.find_first_of("\r\x13") == std::string_view::npos; };
    rig.feed(c.request + "after");
    rig.pc.int28();
    EXPECT_EQ(rig.line.sent, c.sent);
    EXPECT_EQ(rig.row(rig.t.cursorRow).substr(rig.t.cursorCol - 6, 5), "after");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedReply,
    testing::Values(ReplyCase{"CursorAddressOnRow20", std::string("\x10\x00\x13\x05", 4), ""},
                    ReplyCase{"CursorAddressOnRow19", std::string("\x10\x00\x12\x05", 4), std::string("\x1F\x00\x12", 3)},
                    ReplyCase{"RsMAnswerEndsWithCr", "\x1EM", ""},
                    ReplyCase{"ModelId", "\x1E" "C", "\x1Eo#(Xy"},
                    ReplyCase{"CursorPosition", std::string("\x10\x05\x07\x1E" "Fb", 6), "\x1Eo8\x05\x07"}),
    [](const testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

// In half duplex the echo of the reply's first byte moves the cursor before
// its values go out: a value the line refuses is sent as it was offered.
TEST(RefusedReply, ACursorValueThatChangedIsOfferedAgain) {
    Rig rig;
    rig.install();
    rig.t.halfDuplex = 1;
    rig.t.autoWrap = 1;
    rig.line.replyFilter = [](std::string_view r) { return r.find('\x13') == std::string_view::npos; };
    rig.feed(std::string("\x10\x4F\x12\x05", 4));  // column 80, row 19: the echoed 1Fh wraps to row 20
    rig.pc.int28();
    EXPECT_EQ(rig.line.sent, std::string("\x1F\x00\x12", 3));
    EXPECT_EQ(rig.line.offered.size(), 3u);  // the reply, then the two values again
}

// The receive ring's XOFF and XON: written to a line that cannot hold the
// host itself, never to one that holds it by not reading.
TEST(FlowControl, XoffAndXonOnlyWhereTheLineCannotHoldTheHost) {
    for (bool paces : {false, true}) {
        Rig rig;
        rig.line.paces = paces;
        rig.install();
        rig.t.autoWrap = rig.t.rollEnabled = 1;
        rig.line.hostSends(std::string(300, 'h'));
        rig.settle();  // nothing drains the ring meanwhile: it fills
        while (receivePending(rig.t)) emulateByte(rig.t, takeReceivedByte(rig.t));
        rig.settle();
        while (receivePending(rig.t)) emulateByte(rig.t, takeReceivedByte(rig.t));
        rig.pc.int28();
        EXPECT_EQ(rig.line.sent, paces ? "" : "\x13\x11") << "paces " << paces;
        EXPECT_EQ(rig.row(4).substr(0, 10), std::string(10, 'h')) << "paces " << paces;
    }
}

// The user's shell, as it is started by default but with a known prompt.
class ShellWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(w.start({"--com1=exec:HISTFILE= exec bash --norc --noprofile", "--lpt1=/dev/null"}));
        ASSERT_TRUE(w.running()) << w.tmux().dump();
    }
    ZemuWindow w;
};

TEST_F(ShellWindow, CatOfHostileBytesLeavesTheShellWorkingAndTheNextCommandIntact) {
    // Requests whose answers the terminal driver or the line editor would
    // act on: a cursor address on row 20 (XOFF), row 14 (CR), row 5
    // (Ctrl-D, the end of the shell on an empty line), column 4 (Ctrl-C);
    // the RS M answer (ends with CR), the model ID, the cursor position,
    // the ACK after a print, read-backs.
    std::string hostile = std::string("\x10\x00\x13\x05\x10\x00\x0D\x05\x10\x00\x04\x05\x10\x03\x00\x05", 16) +
                          "\x1EM\x1E" "C\x1E" "Fb\x01\x1EZ1\x1EZ0\r\n";
    w.write("hostile.bin", hostile);
    w.tmux().sendKeys({"cat hostile.bin /usr/bin/ls hostile.bin", "Enter"});
    w.tmux().sendKeys({"clear", "Enter"});
    ASSERT_TRUE(w.tmux().waitFor([](const auto& rows) { return rows.size() > 1 && rows[1].empty() && !rows[0].empty(); }))
        << w.tmux().dump();
    w.tmux().sendKeys({"echo ok-$((6*7))", "Enter"});
    ASSERT_TRUE(w.tmux().waitForText("ok-42")) << w.tmux().dump();
    std::vector<std::string> rows = w.tmux().screen();
    size_t at = 0;
    while (at < rows.size() && rows[at] != "ok-42") ++at;
    ASSERT_LT(at, rows.size()) << w.tmux().dump();
    ASSERT_GT(at, 0u);
    EXPECT_EQ(rows[at - 1].substr(rows[at - 1].find("# ") + 2), "echo ok-$((6*7))") << w.tmux().dump();
    EXPECT_EQ(w.tmux().dump().find("command not found"), std::string::npos) << w.tmux().dump();
    w.tmux().sendKeys({"M-0", "q"});
    EXPECT_EQ(w.waitForExit(), 0);
}

TEST(TypedKeys, CtrlSCtrlQAndCtrlCReachARawProgramAsTheyAre) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    std::string host = w.write("host.sh", "stty raw -echo\nprintf 'ready\\r\\n'\n"
                                          "dd bs=1 count=3 of=typed 2>/dev/null\n: > done\nexec sleep 600\n");
    ASSERT_TRUE(w.start({"--com1=exec:sh " + host, "--lpt1=/dev/null"}));
    ASSERT_TRUE(w.tmux().waitForText("ready")) << w.tmux().dump();
    w.tmux().sendKeys({"C-s", "C-q", "C-c"});
    ASSERT_TRUE(w.waitForFile("done"));
    EXPECT_EQ(w.read("typed"), "\x13\x11\x03");
    w.tmux().sendKeys({"M-0", "q"});
    EXPECT_EQ(w.waitForExit(), 0);
}

}  // namespace
}  // namespace zemu::test
