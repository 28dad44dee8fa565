// The DOS shell escape in a whole program run with a stub shell: the
// screen put aside and restored, and the host's bytes that arrived while
// the shell ran emulated afterwards, in order.
#include <gtest/gtest.h>

#include "support.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/screen/text_page.h"

namespace zemu::test {
namespace {

constexpr uint8_t kShellKey = 255;
const std::string kNotice = "Type EXIT to return to terminal session...";

// More than the receive ring holds, so that the ring fills, XOFF goes
// out and the UART keeps bytes back while the shell runs.
std::string hostLinesDuringShell() {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "line " + std::to_string(i) + " " + std::string(24, char('a' + i)) + "\r\n";
    return s;
}

TEST(ShellEscape, RestoresTheScreenAndEmulatesWhatArrivedMeanwhileInOrder) {
    for (bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "shell runs" : "shell cannot be started");
        Rig rig;
        rig.host.canExecute = starts;
        rig.line.hostSends("before\r\n");
        rig.keyboard.code(kShellKey);
        std::string during = hostLinesDuringShell();
        ASSERT_GT(during.size(), 255u);
        std::vector<std::string> shellSaw;
        std::string sentDuringShell;
        rig.host.onExecute = [&] {
            for (int r = 1; r <= 25; ++r) shellSaw.push_back(rig.row(r));
            // The shell writes on the screen, row 25 included, and idles
            // while the host keeps sending.
            rig.pc.console().writeLine("C:\\>exit");
            placeHardwareCursor(rig.pc, 1, 25);
            rig.pc.console().write("left by the shell");
            rig.line.hostSends(during);
            rig.settle();
            sentDuringShell = rig.line.sent;
        };

        EXPECT_EQ(rig.run(), 0);

        EXPECT_EQ(rig.host.executed, std::vector<std::string>{"C:\\COMMAND.COM"});
        ASSERT_EQ(shellSaw.size(), 25u);
        EXPECT_EQ(shellSaw[0], kNotice);
        for (int r = 2; r <= 25; ++r) EXPECT_EQ(shellSaw[size_t(r - 1)], "") << "row " << r;
        EXPECT_EQ(sentDuringShell, ",\x13");  // XOFF at 200 bytes, nothing emulated yet
        EXPECT_EQ(rig.line.sent, ",\x13\x11");

        EXPECT_EQ(rig.endRow(1), "before");
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(rig.endRow(2 + i), "line " + std::to_string(i) + " " + std::string(24, char('a' + i)));
        for (int r = 12; r <= 24; ++r) EXPECT_EQ(rig.endRow(r), "") << "row " << r;
        EXPECT_EQ(rig.endRow(25), "left by the shell");
    }
}

TEST(ShellEscape, CtrlBreakInTheShellEndsTheProgramAfterItWithNothingLost) {
    Rig rig;
    rig.host.files["PRINT.TXT"] = "";
    rig.t.outputSelector = 0;
    rig.t.outputName.assign("PRINT.TXT");
    rig.line.hostSends("before\r\n");
    rig.line.endWhenEmpty = false;  // only the break ends this run
    rig.keyboard.code(kShellKey);
    // Something printed before the shell, still in the 128-byte buffer.
    rig.keyboard.beforeKey = [&](const pc::KeyCode&) {
        for (char c : std::string("printed")) printByte(rig.t, uint8_t(c));
    };
    std::string fileDuringShell;
    pc::FarPtr vector = rig.pc.vector(0x0C);
    rig.host.onExecute = [&] {
        fileDuringShell = rig.host.files["PRINT.TXT"];
        rig.line.hostSends("after\r\n");
        rig.settle();
        rig.keyboard.breakNow = true;
    };

    EXPECT_EQ(rig.run(), 255);

    EXPECT_EQ(fileDuringShell, "printed");  // the shell can already read it
    EXPECT_EQ(rig.host.files["PRINT.TXT"], "printed");
    EXPECT_EQ(rig.endRow(1), "before");
    EXPECT_EQ(rig.endRow(2), "after");
    EXPECT_EQ(rig.pc.vector(0x0C), vector);
}

}  // namespace
}  // namespace zemu::test
