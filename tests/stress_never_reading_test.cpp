// Hosts that never read what the terminal sends, against the real binary:
// a telnet server that negotiates without end, hosts that ask for
// read-backs without end, a 100 MB flood. What zemu holds for a host is
// capped (it stops reading a host whose answers are backed up), so its
// peak memory stays small, and a signal still ends it at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "loopback_host.h"
#include "run_binary.h"

namespace zemu::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' build is far slower.
constexpr size_t kFloodBytes = 8u << 20;
#else
constexpr size_t kFloodBytes = 100'000'000;
#endif
constexpr int kHostileMs = 5000;

std::string repeated(const std::string& s, int times) {
    std::string r;
    for (int i = 0; i < times; ++i) r += s;
    return r;
}

// IAC DO NAWS, IAC DONT NAWS, IAC SB TTYPE SEND IAC SE: each asks for an
// answer (WILL NAWS and the window size, WONT NAWS, the terminal type).
const std::string kNegotiation = repeated("\xFF\xFD\x1F\xFF\xFE\x1F\xFF\xFA\x18\x01\xFF\xF0", 1000);
const std::string kStatusRequests = repeated("\x1EZ1", 1000);
const std::string kMarker = "flood over";

// Sends n random bytes that ask for nothing (no IAC, no RS, no 001, 005
// or 021), then an erase and the marker. Made block by block in the host's
// process: the test's own memory would count for zemu, forked from it.
void sendQuietFlood(int fd, size_t n) {
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    std::string block;
    for (size_t sent = 0; sent < n; sent += block.size()) {
        block.clear();
        while (block.size() < 65536 && sent + block.size() < n) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            auto b = uint8_t(x >> 24);
            if (b != 0xFF && b != 0x1E && b != 0x01 && b != 0x05 && b != 0x11) block += char(b);
        }
        if (!sendAll(fd, block, 60000)) return;
    }
    // Back to the ground state from a cursor address left open, then the
    // marker on a clean screen.
    sendAll(fd, std::string(4, '\0') + "\x0C" + kMarker);
}

struct HostileCase {
    const char* name;
    const char* kind;  // "telnet:" or "tcp:"
    enum { Repeats, Flood } form;
    const std::string* block;  // what a repeating host sends
};

class NeverReadingHost : public testing::TestWithParam<HostileCase> {};

TEST_P(NeverReadingHost, PeakMemoryStaysSmall) {
    const HostileCase& c = GetParam();
    BinaryResult r;
    if (c.form == HostileCase::Repeats) {
        std::string block = *c.block;
        LoopbackHost host([block](int fd) { sendRepeatedly(fd, block, kHostileMs); }, 4096);
        ASSERT_GT(host.port(), 0);
        r = runZemuBinaryFor({"--headless", "--com1=" + std::string(c.kind) + host.address(), "--lpt1=/dev/null"},
                             kHostileMs + 1000, SIGTERM);
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_GE(r.msToEnd, 0) << "it ended before the signal: " << r.err;
        EXPECT_LE(r.msToEnd, 1000);
    } else {
        // The end of the flood is a FIN: closing with unread bytes (the
        // terminal's negotiation) would reset the connection and drop what
        // is still on the way.
        LoopbackHost host([](int fd) {
            sendQuietFlood(fd, kFloodBytes);
            shutdown(fd, SHUT_WR);
        });
        ASSERT_GT(host.port(), 0);
        r = runZemuBinary({"--headless", "--com1=" + std::string(c.kind) + host.address(), "--lpt1=/dev/null",
                           "--exit-on-eof", "--dump=text"},
                          {}, 600000);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, kMarker.size()), kMarker) << r.out;
    }
    EXPECT_LT(r.peakRssKb, kHostilePeakRssKb);
    std::cout << "[ hostile  ] " << c.name << ": peak RSS " << r.peakRssKb << " kB\n";
    RecordProperty("peak_rss_kb", std::to_string(r.peakRssKb));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, NeverReadingHost,
    testing::Values(HostileCase{"TelnetNegotiatesWithoutEnd", "telnet:", HostileCase::Repeats, &kNegotiation},
                    HostileCase{"TelnetAsksForReadBacks", "telnet:", HostileCase::Repeats, &kStatusRequests},
                    HostileCase{"TcpAsksForReadBacks", "tcp:", HostileCase::Repeats, &kStatusRequests},
                    HostileCase{"TelnetFlood", "telnet:", HostileCase::Flood, nullptr}),
    [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zemu::test
