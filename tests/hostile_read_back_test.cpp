// Read-back (RS Z) returns text the host chose: row 25 as RS f loaded it,
// or the status text. A DG host application reads its status line back
// over a serial line, telnet or TCP, so there it goes as it always did; a
// local program (exec:) would take it for typed input (a shell would run
// it), so there it goes only when the user asks with --read-back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "loopback_host.h"
#include "run_binary.h"
#include "support.h"
#include "terminal/emulation/emulator.h"
#include "terminal/serial/driver.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

const std::string kLoadAndReadRow25 = "\x1E" "fsecret text\r\x1EZ0";
const std::string kReadStatus = "\x1EZ1";
const std::string kRow25Reply = "secret text\r";

// What a telnet peer sent, without its commands.
std::string telnetData(const std::string& raw) {
    std::string data;
    for (size_t i = 0; i < raw.size(); ++i) {
        auto b = uint8_t(raw[i]);
        if (b != 0xFF) {
            data += raw[i];
            continue;
        }
        if (++i >= raw.size()) break;
        auto cmd = uint8_t(raw[i]);
        if (cmd == 0xFF) {
            data += raw[i];
        } else if (cmd >= 0xFB) {
            ++i;  // WILL, WONT, DO, DONT: the option
        } else if (cmd == 0xFA) {
            size_t end = raw.find("\xFF\xF0", i);  // SB ... IAC SE
            i = end == std::string::npos ? raw.size() : end + 1;
        }
    }
    return data;
}

struct ReadBackCase {
    const char* name;
    const char* kind;  // "exec:", "tcp:", "telnet:"
    bool readBackOption;
    std::string request;
    std::string reply;  // everything the host gets
};

class ReadBack : public testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, GoesBackOnlyWhereItMayAndThenExactly) {
    const ReadBackCase& c = GetParam();
    std::string got = tempFile(std::string(c.name) + ".got", "");
    std::vector<std::string> args = {"--headless", "--exit-on-eof", "--lpt1=/dev/null"};
    if (c.readBackOption) args.push_back("--read-back");
    std::unique_ptr<LoopbackHost> server;
    if (std::string(c.kind) == "exec:") {
        // A program in raw mode, waiting for the answer (2 s at most).
        std::string request = tempFile(std::string(c.name) + ".request", c.request);
        size_t count = std::max<size_t>(1, c.reply.size());
        std::string host = tempFile(std::string(c.name) + ".sh", "stty raw -echo\ncat '" + request +
                                                                      "'\ntimeout --foreground 2 dd bs=1 count=" +
                                                                      std::to_string(count) + " of='" + got +
                                                                      "' 2>/dev/null\n");
        args.push_back("--com1=exec:sh " + host);
    } else {
        bool telnet = std::string(c.kind) == "telnet:";
        // A telnet server that agrees to binary both ways gets CR as it
        // is (else CR NUL).
        const std::string binary("\xFF\xFD\x00\xFF\xFB\x00", 6);  // IAC DO BINARY, IAC WILL BINARY
        std::string request = (telnet ? binary : "") + c.request, reply = c.reply;
        server = std::make_unique<LoopbackHost>([=](int fd) {
            sendAll(fd, request);
            std::string raw;
            for (int i = 0; i < 50 && (telnet ? telnetData(raw) : raw).find(reply) == std::string::npos; ++i)
                raw += receiveFor(fd, 100);
            std::ofstream(got, std::ios::binary) << (telnet ? telnetData(raw) : raw);
            shutdown(fd, SHUT_WR);  // the end of the host: zemu ends too
        });
        ASSERT_GT(server->port(), 0);
        args.push_back("--com1=" + std::string(c.kind) + server->address());
    }
    BinaryResult r = runZemuBinary(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(got), c.reply);
}

INSTANTIATE_TEST_SUITE_P(
    Connections, ReadBack,
    testing::Values(ReadBackCase{"ProgramRow25", "exec:", false, kLoadAndReadRow25, ""},
                    ReadBackCase{"ProgramStatus", "exec:", false, kReadStatus, ""},
                    ReadBackCase{"ProgramRow25WithReadBack", "exec:", true, kLoadAndReadRow25, kRow25Reply},
                    ReadBackCase{"TcpRow25", "tcp:", false, kLoadAndReadRow25, kRow25Reply},
                    ReadBackCase{"TelnetRow25", "telnet:", false, kLoadAndReadRow25, kRow25Reply}),
    [](const testing::TestParamInfo<ReadBackCase>& i) { return std::string(i.param.name); });

// The permission belongs to the port: set-up can move the terminal to a
// port with another kind of connection.
TEST(ReadBack, FollowsThePortTheTerminalIsOn) {
    for (int port : {1, 2}) {
        Rig rig;
        MemoryLine second;
        rig.pc.attachLine(2, &second);
        rig.pc.setReadBack(1, false);
        rig.t.currentPort = int16_t(port);
        installSerialDriver(rig.t, port);
        MemoryLine& line = port == 1 ? rig.line : second;
        line.hostSends(kLoadAndReadRow25);
        rig.settle();
        while (receivePending(rig.t)) emulateByte(rig.t, takeReceivedByte(rig.t));
        rig.pc.int28();
        EXPECT_EQ(line.sent, port == 1 ? "" : kRow25Reply) << "COM" << port;
    }
}

// The default shell, as a user has it: what a program prints there can
// never type a command.
TEST(ReadBack, HostTextNeverRunsInTheShell) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    ASSERT_TRUE(w.start({"--com1=exec:HISTFILE= exec bash --norc --noprofile", "--lpt1=/dev/null"}));
    ASSERT_TRUE(w.running()) << w.tmux().dump();
    w.tmux().sendKeys({"printf 'hi\\r\\n\\036ftouch PWNED\\r\\036Z0'", "Enter"});
    ASSERT_TRUE(w.tmux().waitForText("hi")) << w.tmux().dump();
    w.tmux().sendKeys({"echo ok-$((6*7))", "Enter"});
    ASSERT_TRUE(w.tmux().waitForText("ok-42")) << w.tmux().dump();
    EXPECT_FALSE(w.exists("PWNED")) << w.tmux().dump();
    w.tmux().sendKeys({"M-0", "q"});
    EXPECT_EQ(w.waitForExit(), 0);
}

}  // namespace
}  // namespace zemu::test
