// zemu's own window: a file transfer started with Ctrl-Alt-S on its
// keyboard arrives at a host's rz byte for byte, and its own pastes are
// paced by --paste-delay.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "run_binary.h"
#include "tmux_session.h"
#include "window/x_desktop.h"

namespace zemu::test {
namespace {

// A file that does not exist yet reads as empty, so callers can poll for one that is still to be
// created.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowTransfer, CtrlAltSFromTheWindowSendsAFileByteForByte) {
    if (!XDesktop::available()) GTEST_SKIP() << "Xvfb is not installed";
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
    XDesktop x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // Typed key by key: lower case, digits and the punctuation of a path.
    const std::string dir = "/tmp/zemu-window-transfer-" + std::to_string(getpid());
    runProgram({"/bin/rm", "-rf", dir});
    runProgram({"/bin/mkdir", "-p", dir + "/host"});
    // A fixed seed gives the same bytes on each run. They take in control codes and bytes above
    // 127, which a line that is not transparent would alter.
    std::mt19937 rng(77);
    std::string data(256 * 1024, '\0');
    for (char& c : data) c = char(rng());
    const std::string file = dir + "/w.bin";
    std::ofstream(file, std::ios::binary) << data;
    std::vector<std::string> env = windowTestEnvironment();
    env.push_back("DISPLAY=" + x.name());
    // rz runs in the host directory, so the received w.bin cannot overwrite the one being sent.
    // The sleep keeps the line open after rz ends.
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--com1=exec:cd " + dir + "/host && rz; exec sleep 600"},
                        env);
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    x.focus(w);
    usleep(300000);
    x.key({XK_Control_L, XK_Alt_L}, XK_s);
    usleep(200000);
    x.key({}, XK_z);
    usleep(200000);
    for (char c : file) x.key({}, (unsigned long)(unsigned char)c);  // these keysyms are their ASCII codes
    x.key({}, XK_Return);
    std::string got;
    // Polls for up to about 30 seconds. A partly written file simply differs from data and is read
    // again.
    for (int i = 0; i < 300 && got != data; ++i, usleep(100000)) got = contents(dir + "/host/w.bin");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not 256 KiB of binary.
    EXPECT_TRUE(got == data) << got.size() << " bytes arrived; " << zemu.errors();
    x.key({XK_Control_L, XK_Alt_L}, XK_c);
    EXPECT_EQ(zemu.waitForExit(), 255);
    runProgram({"/bin/rm", "-rf", dir});
}

TEST(WindowTransfer, TheWindowsOwnPasteIsPaced) {
    if (!XDesktop::available()) GTEST_SKIP() << "Xvfb is not installed";
    XDesktop x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    const std::string cap = tempFile("pace.cap", "\x0cpaste me");
    const std::string sent = tempFile("pace.sent", "");
    std::vector<std::string> env = windowTestEnvironment();
    env.push_back("DISPLAY=" + x.name());
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--com1=file:" + cap, "--sent=" + sent, "--paste-delay=150"},
                        env);
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    x.focus(w);
    // Select the eight cells of "paste me" (8 x 16 pixels a cell) until the clipboard has them.
    std::string copied;
    // Repeats the drag because the text may not be on the screen yet at the first try.
    for (int i = 0; i < 50 && copied != "paste me"; ++i) {
        usleep(100000);
        x.moveTo(w, 3, 8);
        x.button(1, true);
        x.moveTo(w, 40, 9);
        // Ends in the eighth cell: 7 * 8 + 4 = 60, the middle of pixels 56 to 63.
        x.moveTo(w, 7 * 8 + 4, 8);
        x.button(1, false);
        copied = x.selectionText("CLIPBOARD", 1000);
    }
    ASSERT_EQ(copied, "paste me");
    // Waits for the one byte sent at start, the ',' in the final check, so that it is not counted
    // as part of the paste.
    waitForFileSize(sent, 1);  // the start-up string
    const auto pressed = std::chrono::steady_clock::now();
    x.key({XK_Shift_L}, XK_Insert);
    usleep(400000);
    // At 150 ms a character about three can leave in 400 ms; the limit of four, plus the start-up
    // byte, allows some slack.
    EXPECT_LE(contents(sent).size(), 1u + 4u) << "a paced paste went out at once";
    EXPECT_EQ(waitForFileSize(sent, 9), ",paste me");
    // Eight characters have seven gaps between them, so 1050 ms is the least a paced paste can
    // take.
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(7 * 150));
    zemu.signal(SIGTERM);
    EXPECT_EQ(zemu.waitForExit(), 255);
}

}  // namespace
}  // namespace zemu::test
