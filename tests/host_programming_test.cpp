// A host that programs the terminal, played by real programs on the exec:
// pseudo-terminal: the function keys it defines are sent but never end
// zemu (and --no-host-keys leaves the keys alone), and the bytes that
// follow a line-settings command all arrive, intact and in order.
#include <gtest/gtest.h>

#include <sstream>

#include "run_binary.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

// The host defines Shift-F1 as NUL q (the quit definition), says READY,
// and records the next three bytes typed, in hex.
std::string keyRecordingHost(ZemuWindow& w) {
    w.write("host.sh",
            "printf '\\036|<x\\000q\\031READY'\n"
            "stty raw -echo\n"
            "dd bs=1 count=3 2>/dev/null | od -An -tx1 > typed.tmp && mv typed.tmp typed\n"
            "sleep 600\n");
    return "--com1=exec:sh " + shellQuote(w.path("host.sh"));
}

TEST(HostProgramming, AHostDefinedQuitKeySendsItsBytesAndZemuGoesOn) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        std::vector<std::string> options;
        std::string typed;  // Shift-F1 and z, as the host received them
    } cases[] = {
        {{}, " 00 71 7a\n"},
        {{"--no-host-keys"}, " 1e 61 7a\n"},  // the default Shift-F1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "host keys on" : c.options[0]);
        ZemuWindow w;
        std::vector<std::string> args = c.options;
        args.push_back(keyRecordingHost(w));
        ASSERT_TRUE(w.start(args));
        ASSERT_TRUE(w.tmux().waitForText("READY")) << w.tmux().dump();
        w.tmux().sendKeys({"S-F1", "z"});
        ASSERT_TRUE(w.waitForFile("typed")) << w.tmux().dump();
        EXPECT_EQ(w.read("typed"), c.typed);
        EXPECT_FALSE(w.exists("exit")) << "zemu ended";
        w.tmux().sendKeys({"M-0"});
        ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
        w.tmux().sendKeys({"q"});
        EXPECT_EQ(w.waitForExit(), 0);
    }
}

TEST(HostProgramming, EveryByteAfterLineSettingsArrivesIntactAndInOrder) {
    for (const char* settings : {"0000", "?000", "?121"}) {
        std::string command = std::string("--com1=exec:printf '\\036{") + settings + "ABCDEFGHIJKLMNOP\\r\\nsecond line'";
        BinaryResult r = runZemuBinary({"--headless", command, "--exit-on-eof", "--dump=text"}, {}, 10000);
        EXPECT_EQ(r.status, 0) << r.err;
        std::istringstream rows(r.out);
        std::string first, second;
        std::getline(rows, first);
        std::getline(rows, second);
        EXPECT_EQ(first, "ABCDEFGHIJKLMNOP") << settings;
        EXPECT_EQ(second, "second line") << settings;
    }
}

}  // namespace
}  // namespace zemu::test
