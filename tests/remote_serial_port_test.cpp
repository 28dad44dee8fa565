// Remote serial ports (rfc2217:HOST:PORT): the telnet COM-PORT-OPTION
// against a server of the test's own, and against Debian's ser2net with a
// pseudo-terminal as its device.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "host/lines/com_port_option.h"
#include "host/lines/connections.h"
#include "host/lines/tcp_line.h"
#include "loopback_host.h"
#include "loopback_server.h"
#include "pc/uart.h"
#include "pty_pair.h"
#include "run_binary.h"
#include "support.h"
#include "tmux_session.h"

namespace zemu::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' build is far slower.
constexpr size_t kEndlessBytes = 8u << 20;
#else
constexpr size_t kEndlessBytes = 40u << 20;
#endif

constexpr int IAC = 255, DO = 253, DONT = 254, WILL = 251, SB = 250, SE = 240, COMPORT = 44;

// One COM-PORT-OPTION suboption on the wire.
std::string sub(std::initializer_list<int> body) { return bytes({IAC, SB, COMPORT}) + bytes(body) + bytes({IAC, SE}); }

std::string wire(const std::vector<host::comport::Suboption>& subs) {
    std::string s;
    for (const auto& b : subs) {
        s += bytes({IAC, SB, COMPORT});
        for (uint8_t c : b) s += c == IAC ? bytes({IAC, IAC}) : std::string(1, char(c));
        s += bytes({IAC, SE});
    }
    return s;
}

pc::LineSettings settings(uint16_t divisor, uint8_t dataBits, char parity, uint8_t stopBits, bool breakOn = false) {
    pc::LineSettings s;
    s.divisor = divisor;
    s.dataBits = dataBits;
    s.parity = parity;
    s.stopBits = stopBits;
    s.breakOn = breakOn;
    return s;
}

struct SettingsRow {
    const char* name;
    pc::LineSettings to;
    std::string expected;
};

TEST(ComPortOption, EverySettingBecomesItsSuboption) {
    const SettingsRow rows[] = {
        {"9600 8N1", settings(12, 8, 'N', 1), sub({1, 0, 0, 0x25, 0x80}) + sub({2, 8}) + sub({3, 1}) + sub({4, 1})},
        {"19200 7E2", settings(6, 7, 'E', 2), sub({1, 0, 0, 0x4B, 0}) + sub({2, 7}) + sub({3, 3}) + sub({4, 2})},
        {"115200 5O1", settings(1, 5, 'O', 1), sub({1, 0, 1, 0xC2, 0}) + sub({2, 5}) + sub({3, 2}) + sub({4, 1})},
        {"110 mark", settings(1047, 8, 'M', 1), sub({1, 0, 0, 0, 110}) + sub({2, 8}) + sub({3, 4}) + sub({4, 1})},
        // The 8250 counts a divisor of 0 as 65536: 1 bit per second.
        {"divisor 0, space, break on", settings(0, 6, 'S', 1, true),
         sub({1, 0, 0, 0, 1}) + sub({2, 6}) + sub({3, 5}) + sub({4, 1}) + sub({5, 5})},
    };
    for (const SettingsRow& r : rows) EXPECT_EQ(wire(host::comport::settingsChanges(nullptr, r.to)), r.expected) << r.name;
    // Only what changed goes again.
    pc::LineSettings from = settings(12, 8, 'N', 1);
    EXPECT_EQ(wire(host::comport::settingsChanges(&from, settings(12, 8, 'E', 1))), sub({3, 3}));
    EXPECT_EQ(wire(host::comport::settingsChanges(&from, settings(12, 8, 'N', 1, true))), sub({5, 5}));
    EXPECT_EQ(wire(host::comport::settingsChanges(&from, from)), "");
}

struct ComPortRig {
    LoopbackServer server;
    std::vector<std::string> notices;
    std::unique_ptr<pc::Line> line;
    ComPortRig() {
        host::ConnectionContext c;
        c.notice = [this](const std::string& s) { notices.push_back(s); };
        line = host::makeConnection("rfc2217:127.0.0.1:" + server.port, c);
        server.accept();
    }
    void pump(int ms) { server.expect(*line, [](const std::string&) { return false; }, ms); }
};

TEST(RemoteSerialPort, TheProgramsSettingsReachThePortOnceTheServerAgreesAndThenAsTheyChange) {
    ComPortRig r;
    ASSERT_TRUE(r.server.expect(*r.line, bytes({IAC, WILL, COMPORT})));
    // Set before the server agreed: kept until it does.
    r.line->configure(settings(6, 7, 'E', 2));
    r.line->setModemControl(true, false);
    r.pump(200);
    EXPECT_EQ(r.server.fromClient.find(bytes({IAC, SB, COMPORT})), std::string::npos);
    r.server.send(bytes({IAC, DO, COMPORT}));
    const std::string opening = sub({5, 1}) + sub({10, 0x1E}) + sub({11, IAC, IAC});
    const std::string all = opening + sub({1, 0, 0, 0x4B, 0}) + sub({2, 7}) + sub({3, 3}) + sub({4, 2}) + sub({5, 8}) +
                            sub({5, 12});
    ASSERT_TRUE(r.server.expect(*r.line, all)) << r.server.fromClient.size();
    size_t before = r.server.fromClient.size();
    r.line->configure(settings(6, 7, 'O', 2));
    r.line->setModemControl(false, true);
    ASSERT_TRUE(r.server.expect(*r.line, sub({3, 2}) + sub({5, 9}) + sub({5, 11})));
    EXPECT_EQ(r.server.fromClient.substr(before), sub({3, 2}) + sub({5, 9}) + sub({5, 11}));
    // A BREAK holds the port at space for a quarter second.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(r.line->sendBreak());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(r.server.expect(*r.line, sub({5, 5}) + sub({5, 6})));
}

TEST(RemoteSerialPort, TheRemoteModemLinesAndLineErrorsReachTheUartsStatusRegisters) {
    ComPortRig r;
    r.server.send(bytes({IAC, DO, COMPORT}) + sub({107, 0xB0}));
    r.pump(200);
    EXPECT_EQ(r.line->modemStatus(), pc::ModemCts | pc::ModemDsr | pc::ModemDcd);
    pc::Uart uart(r.line.get());
    // DSR and carrier drop, then an overrun and a parity error.
    r.server.send(sub({107, 0x10}) + sub({106, 0x06}) + "data");
    for (int i = 0; i < 100 && uart.receiveIdle(); ++i) {
        uart.pull();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uart.pull();  // what came with the data is gathered at the next pull
    EXPECT_EQ(uart.read(6), 0x10 | 0x02 | 0x08);  // CTS; DSR and DCD changed
    EXPECT_EQ(uart.read(6), 0x10);
    uint8_t lsr = uart.read(5);
    EXPECT_EQ(lsr & 0x1E, 0x06) << int(lsr);
    EXPECT_EQ(uart.read(5) & 0x1E, 0);  // cleared by the read
    EXPECT_EQ(uart.read(0), 'd');
}

TEST(RemoteSerialPort, AServerWithoutTheOptionGetsNoneOfItAndTheLineStillCarriesData) {
    ComPortRig r;
    r.line->configure(settings(6, 7, 'E', 2));
    r.server.send(bytes({IAC, DONT, COMPORT}) + "plain");
    std::string got;
    for (int i = 0; i < 100 && got.find("plain") == std::string::npos; ++i) {
        r.pump(10);
        got = r.server.toTerminal;
    }
    EXPECT_NE(got.find("plain"), std::string::npos);
    EXPECT_FALSE(r.line->sendBreak());
    EXPECT_EQ(r.server.fromClient.find(bytes({IAC, SB, COMPORT})), std::string::npos);
}

// A hostile server: a suboption without end, and requests without end. The
// client answers none of them and holds no more than a bounded buffer.
TEST(RemoteSerialPort, SuboptionsWithoutEndAreNeitherAnsweredNorHeld) {
    std::string answered = tempFile("answered", "");
    LoopbackHost host([&](int fd) {
        sendAll(fd, bytes({IAC, DO, COMPORT}));
        std::string opening = receiveFor(fd, 300);
        // Signature requests and unknown commands, then more than zemu's
        // memory bound inside one suboption that never ends.
        std::string asks;
        for (int i = 0; i < 2000; ++i) asks += sub({0}) + sub({99, 1, 2});
        sendAll(fd, asks);
        std::string endless = bytes({IAC, SB, COMPORT, 107});
        endless += std::string(kEndlessBytes, '\x30');
        sendAll(fd, endless, 60000);
        sendAll(fd, bytes({IAC, SE}) + "\r\nAFTER\r\n");
        std::string later = receiveFor(fd, 500);
        std::ofstream(answered) << later;
        shutdown(fd, SHUT_WR);
    });
    BinaryResult r = runZemuBinary({"--headless", "--no-user-config", "--com1=rfc2217:" + host.address(),
                                    "--exit-on-eof", "--dump=text"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("AFTER"), std::string::npos) << r.out;
    // Nothing but what the terminal itself sends (its start-up string).
    EXPECT_EQ(readFile(answered).find(bytes({IAC, SB})), std::string::npos);
    EXPECT_LT(r.peakRssKb, kHostilePeakRssKb) << "peak RSS " << r.peakRssKb << " kB";
    std::cout << "[ hostile  ] endless COM-PORT suboption of " << kEndlessBytes << " bytes: peak RSS " << r.peakRssKb
              << " kB\n";
}

// The set-up panel shows what the remote port says of DSR and carrier:
// the modem status digits are the UART's.
TEST(RemoteSerialPort, TheSetUpPanelShowsTheRemotePortsModemLines) {
    if (TmuxSession::tmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
    LoopbackHost host([](int fd) {
        sendAll(fd, bytes({IAC, DO, COMPORT}) + sub({107, 0x90}) + "ready\r\n");  // carrier and CTS, no DSR
        receiveFor(fd, 20000);
    });
    TmuxSession s(std::string(ZEMU_BINARY) + " --no-user-config --com1=rfc2217:" + host.address());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitForText("ready")) << s.dump();
    s.sendKeys({"M-0"});
    EXPECT_TRUE(s.waitForText("DSU 011000001001")) << s.dump();  // then the delta bits
    s.sendKeys({"q"});
}

// ser2net from Debian, with a pseudo-terminal as the remote port.
class Ser2net : public testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/sbin/ser2net", X_OK) != 0) GTEST_SKIP() << "ser2net is not installed";
        int p = 0;
        int probe = listenOnLoopback(p);
        ::close(probe);
        port_ = std::to_string(p);
        std::string config = tempFile("ser2net.yaml", "%YAML 1.1\n---\nconnection: &remote\n  accepter: telnet(rfc2217),tcp,127.0.0.1," +
                                                          port_ + "\n  connector: serialdev," + device_.path +
                                                          ",9600n81,local\n");
        pid_ = fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/sbin/ser2net", "ser2net", "-n", "-u", "-c", config.c_str(), "-P",
                  (config + ".pid").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it accepts.
        for (int i = 0; i < 200; ++i) {
            try {
                ::close(host::connectTcp("127.0.0.1", port_));
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        GTEST_SKIP() << "ser2net does not run here";
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PtyPair device_;
    std::string port_;
    pid_t pid_ = -1;
};

TEST_F(Ser2net, TheProgramsSpeedAndStopBitsReachTheDeviceAndBytesFlowBothWays) {
    // A pseudo-terminal takes speed and stop bits (this kernel refuses
    // other data sizes and parity on one); the own server above checks
    // those reach the wire.
    std::string def = tempFile("ser2net.def", "1000 19200\r\n1003 2\r\n10 HELLO^M\r\n");
    termios t{};
    std::thread far([&] {
        // The settings come before the start-up string.
        std::string got = device_.farEndReads(7);
        t = device_.settings();
        const char reply[] = "from the device\r\n";
        (void)!::write(device_.master, reply, sizeof reply - 1);
        EXPECT_EQ(got, " HELLO\r");
    });
    // A definition file by a relative name: "/" starts a switch.
    std::string relative = std::filesystem::relative(def, std::filesystem::current_path()).string();
    BinaryResult r = runZemuBinaryFor({"--headless", "--no-user-config", "--com1=rfc2217:127.0.0.1:" + port_, relative,
                                       "--dump=text"},
                                      3000, SIGTERM);
    far.join();
    EXPECT_NE(r.out.find("from the device"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
}

}  // namespace
}  // namespace zemu::test
