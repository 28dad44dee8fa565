// A file transfer started from zemu's own window: Ctrl-Alt-S on the
// window's keyboard, the answers typed there, and the file arrives at a
// host's rz byte for byte.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "run_binary.h"
#include "tmux_session.h"
#include "window/x_desktop.h"

namespace zemu::test {
namespace {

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
    std::mt19937 rng(77);
    std::string data(256 * 1024, '\0');
    for (char& c : data) c = char(rng());
    const std::string file = dir + "/w.bin";
    std::ofstream(file, std::ios::binary) << data;
    std::vector<std::string> env = windowTestEnvironment();
    env.push_back("DISPLAY=" + x.name());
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
    for (int i = 0; i < 300 && got != data; ++i, usleep(100000)) got = contents(dir + "/host/w.bin");
    EXPECT_TRUE(got == data) << got.size() << " bytes arrived; " << zemu.errors();
    x.key({XK_Control_L, XK_Alt_L}, XK_c);
    EXPECT_EQ(zemu.waitForExit(), 255);
    runProgram({"/bin/rm", "-rf", dir});
}

}  // namespace
}  // namespace zemu::test
