// Sending a BREAK (Ctrl-Alt-B): tcsendbreak on a serial device, IAC BREAK
// on telnet, nothing on lines that have none, and row 25 says which.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/lines/connections.h"
#include "loopback_host.h"
#include "loopback_server.h"
#include "pty_pair.h"
#include "run_binary.h"
#include "support.h"
#include "tmux_session.h"

namespace zemu::test {
namespace {

// A pseudo-terminal carries no break, so the device stand-in is watched at
// the call: what tcsendbreak was asked for, by the device it went to.
struct SentBreak {
    std::string device;
    int duration;
};
std::vector<SentBreak>& sentBreaks() {
    static std::vector<SentBreak> sent;
    return sent;
}

}  // namespace
}  // namespace zemu::test

// This test binary's own tcsendbreak: noted, then passed on to the C library's.
extern "C" int tcsendbreak(int fd, int duration) {
    char link[PATH_MAX] = {};
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    zemu::test::sentBreaks().push_back({n > 0 ? std::string(link, size_t(n)) : std::string(), duration});
    using Fn = int (*)(int, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "tcsendbreak"));
    return real ? real(fd, duration) : 0;
}

namespace zemu::test {
namespace {

constexpr int IAC = 255, BRK = 243;

TEST(LineBreak, ASerialDeviceGetsTcsendbreakAfterWhatWasSentBefore) {
    PtyPair device;
    host::ConnectionContext c;
    auto line = host::makeConnection(device.path, c);
    sentBreaks().clear();
    const uint8_t before[] = "before";
    ASSERT_EQ(line->transmit(before, 6), 6u);
    EXPECT_TRUE(line->sendBreak());
    ASSERT_EQ(sentBreaks().size(), 1u);
    EXPECT_EQ(sentBreaks()[0].device, device.path);
    EXPECT_EQ(sentBreaks()[0].duration, 0);  // the driver's quarter to half second
    EXPECT_EQ(device.farEndReads(6), "before");
}

TEST(LineBreak, TelnetSendsIacBreakAndLinesWithoutABreakSayNo) {
    LoopbackServer server;
    host::ConnectionContext c;
    auto telnet = host::makeConnection("telnet:127.0.0.1:" + server.port, c);
    server.accept();
    EXPECT_TRUE(telnet->sendBreak());
    EXPECT_TRUE(server.expect(*telnet, bytes({IAC, BRK})));

    LoopbackServer raw;
    auto tcp = host::makeConnection("tcp:127.0.0.1:" + raw.port, c);
    raw.accept();
    std::string file = tempFile("capture", "x");
    auto capture = host::makeConnection("file:" + file, c);
    auto program = host::makeConnection("exec:sleep 5", c);
    for (pc::Line* line : {tcp.get(), capture.get(), program.get()}) EXPECT_FALSE(line->sendBreak());
}

class LineBreakKey : public testing::Test {
protected:
    void SetUp() override {
        if (TmuxSession::tmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
    }
};

// The whole way: the key in a real terminal, the binding, the telnet line,
// a server that answers the break.
TEST_F(LineBreakKey, CtrlAltBReachesATelnetServerAndRow25SaysSo) {
    LoopbackHost host([](int fd) {
        std::string got;
        for (int i = 0; i < 200 && got.find(bytes({IAC, BRK})) == std::string::npos; ++i) got += receiveFor(fd, 100);
        if (got.find(bytes({IAC, BRK})) != std::string::npos) sendAll(fd, "the host got a BREAK\r\n");
        receiveFor(fd, 20000);
    });
    TmuxSession s(std::string(ZEMU_BINARY) + " --no-user-config --com1=telnet:" + host.address());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitForText("[press ALT 0 for SETUP/QUIT]")) << s.dump();
    s.sendKeys({"C-M-b"});
    EXPECT_TRUE(s.waitForText("the host got a BREAK")) << s.dump();
    EXPECT_TRUE(s.waitForText("BREAK sent on COM1")) << s.dump();
    s.sendKeys({"C-M-c"});
}

TEST_F(LineBreakKey, OnAProgramRow25SaysThereIsNoBreakAndTheProgramGetsNothing) {
    std::string seen = tempFile("seen", "");
    // The program keeps every byte it reads.
    TmuxSession s(std::string(ZEMU_BINARY) + " --no-user-config '--com1=exec:stty raw -echo; cat > " + seen + "'");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitForText("[press ALT 0 for SETUP/QUIT]")) << s.dump();
    s.sendKeys({"C-M-b"});
    EXPECT_TRUE(s.waitForText("has no BREAK: nothing was sent")) << s.dump();
    s.sendKeys({"x"});
    for (int i = 0; i < 200 && readFile(seen).empty(); ++i) usleep(10000);
    EXPECT_EQ(readFile(seen), "x");  // and nothing before it
    s.sendKeys({"C-M-c"});
}

}  // namespace
}  // namespace zemu::test
