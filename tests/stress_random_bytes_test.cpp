// A flood of random host bytes through the real binary, from a file and
// over a pseudo-terminal: afterwards the terminal still shows what the host
// sends and answers a cursor-address request, and its memory stays flat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "run_binary.h"

namespace zemu::test {
namespace {

// The sanitizers' build runs the same floods, smaller: it is far slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kFloodBytes = 8u << 20;
#else
constexpr size_t kFloodBytes = 100'000'000;
#endif
constexpr size_t kSmallFlood = 1u << 20;
constexpr size_t kPtyFlood = 4u << 20;

// Random bytes, except that RS F @ never occurs: it would hand the rest of
// the stream to the ANSI interpreter for good.
void writeRandomBytes(const std::string& path, size_t n, uint64_t seed) {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    uint64_t x = seed;
    uint8_t last2 = 0, last1 = 0;
    for (size_t done = 0; done < n;) {
        block.clear();
        for (size_t i = 0; i < 65536 && done < n; ++i, ++done) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            auto b = uint8_t(x >> 24);
            if (last2 == 0x1E && last1 == 'F' && b == '@') b = 'A';
            last2 = last1;
            last1 = b;
            block += char(b);
        }
        out << block;
    }
}

// Takes the DG parser back to the ground state from wherever the flood left
// it (counted discards, row-25 text up to CR, key definitions up to EM,
// discarding up to RS P), erases the screen, puts the cursor at column 6 of
// row 4, asks for its address and writes the marker there. The marker has
// no letters, which graphics mode would turn into line glyphs.
const std::string kMarker = "<<0123456789>>";
std::string resyncAndMark() {
    std::string nuls(12, '\0');
    return nuls + "\x19\r\x1EP" + nuls + "\x0C\x10\x05\x03\x05" + kMarker;
}
const std::string kCursorReply = "\x1F\x05\x03";

// What the terminal sent, without the XON and XOFF its receive ring sent.
std::string withoutFlowControl(const std::string& sent) {
    std::string s;
    for (char c : sent)
        if (c != 0x11 && c != 0x13) s += c;
    return s;
}

// The characters of columns from..from+n-1 of a row of a --dump=cells dump
// (each cell is four hex digits, attribute then character).
std::string cellText(const std::string& dump, int row, int from, size_t n) {
    std::istringstream in(dump);
    std::string line;
    for (int r = 1; r <= row && std::getline(in, line); ++r) {
    }
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        size_t at = (size_t(from) - 1 + i) * 5 + 2;
        if (at + 2 > line.size()) break;
        text += char(std::stoi(line.substr(at, 2), nullptr, 16));
    }
    return text;
}

void expectAlive(const BinaryResult& r, const std::string& sent) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cellText(r.out, 4, 6, kMarker.size()), kMarker) << r.out;
    std::string replies = withoutFlowControl(sent);
    ASSERT_GE(replies.size(), 3u);
    EXPECT_EQ(replies.substr(replies.size() - 3), kCursorReply);
}

struct Flood {
    BinaryResult result;
    double seconds = 0;
};

Flood floodFromFile(size_t bytes, const std::string& name) {
    std::string cap = tempFile(name + ".cap", "");
    writeRandomBytes(cap, bytes, 0x2545F4914F6CDD1DULL + bytes);
    std::ofstream(cap, std::ios::binary | std::ios::app) << resyncAndMark();
    std::string sent = tempFile(name + ".sent", "");
    // AddressSanitizer keeps freed memory aside for a while; without that
    // the peak shows what the program holds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=0";
    auto start = std::chrono::steady_clock::now();
    Flood f;
    f.result = runZemuBinary({"--headless", "--com1=file:" + cap, "--sent=" + sent, "--lpt1=/dev/null",
                              "--exit-on-eof", "--dump=cells"},
                             {asanOptions}, 600000);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    expectAlive(f.result, readFile(sent));
    std::remove(cap.c_str());
    return f;
}

TEST(StressRandomBytes, FloodFromAFileLeavesTheTerminalWorkingInFlatMemory) {
    Flood small = floodFromFile(kSmallFlood, "flood-small");
    Flood big = floodFromFile(kFloodBytes, "flood-big");
    // Nothing grows with the volume: the big run needs what the small one needs.
    EXPECT_LT(big.result.peakRssKb - small.result.peakRssKb, 8 * 1024)
        << small.result.peakRssKb << " kB after " << kSmallFlood << " bytes, " << big.result.peakRssKb << " kB after "
        << kFloodBytes;
    std::cout << "[ flood    ] " << kFloodBytes << " random bytes in " << big.seconds << " s, peak RSS "
              << big.result.peakRssKb << " kB (" << small.result.peakRssKb << " kB after " << kSmallFlood
              << " bytes)\n";
    RecordProperty("flood_bytes", std::to_string(kFloodBytes));
    RecordProperty("peak_rss_kb", std::to_string(big.result.peakRssKb));
}

TEST(StressRandomBytes, FloodOverAPseudoTerminal) {
    std::string flood = tempFile("pty-flood.bin", "");
    writeRandomBytes(flood, kPtyFlood, 0x9E3779B97F4A7C15ULL);
    std::string mark = tempFile("pty-mark.bin", resyncAndMark());
    // A host in raw mode that reads what the terminal answers (in the
    // background, from the terminal itself: sh gives background jobs
    // /dev/null): the flood,
    // the marker, then it stays long enough to be answered.
    std::string host = tempFile("pty-host.sh", "stty raw -echo\ncat </dev/tty >/dev/null &\ncat '" + flood + "' '" + mark +
                                                   "'\nsleep 1\nkill $!\n");
    std::string sent = tempFile("pty-flood.sent", "");
    BinaryResult r = runZemuBinary({"--headless", "--com1=exec:sh " + host, "--sent=" + sent, "--lpt1=/dev/null",
                                    "--exit-on-eof", "--dump=cells"},
                                   {}, 120000);
    expectAlive(r, readFile(sent));
}

}  // namespace
}  // namespace zemu::test
