// Received bytes in runs against the exact model (one interrupt per byte):
// the fuzz corpus, the recorded captures and structured random streams
// (every DG and ANSI command, type switches, replies, print commands, and
// set-up entered mid-stream by keys) run through the whole program on both
// and must leave the same screen, cursor, bytes sent and print output.
// ZEMU_DIFFERENTIAL_STREAMS sets how many random streams (default 2000),
// ZEMU_DIFFERENTIAL_FIRST the first one's number (default 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support.h"
#include "terminal/main_loop.h"

namespace zemu::test {
namespace {

namespace fs = std::filesystem;

// Keys that arrive at fixed looks of the machine at the keyboard, so both
// runs get each key at the same point of the stream.
class TimedKeyboard : public pc::Keyboard {
public:
    struct Key {
        int look;
        pc::KeyCode code;
    };
    explicit TimedKeyboard(std::vector<Key> keys) : keys_(std::move(keys)) {}
    bool readKey(pc::KeyCode& k) override {
        ++looks_;
        if (next_ == keys_.size() || looks_ < keys_[next_].look) return false;
        k = keys_[next_++].code;
        return true;
    }
    bool finished() const override { return next_ == keys_.size(); }

private:
    std::vector<Key> keys_;
    size_t next_ = 0;
    int looks_ = 0;
};

struct Scenario {
    std::string name;
    std::string host;
    size_t piece = 0;
    size_t chunk = SIZE_MAX;
    bool paces = false;
    std::vector<TimedKeyboard::Key> keys;
};

struct Outcome {
    int exitCode = -1;
    std::vector<uint8_t> screen;
    int cursorCol = 0, cursorRow = 0;
    uint16_t biosCursor = 0;
    std::string sent, printed;
};

Outcome runOn(const Scenario& s, bool exact) {
    FakeHost host;
    host.maxWaits = 1 << 22;
    TestDisplay display;
    TimedKeyboard keyboard(s.keys);
    MemoryLine line;
    RecordingPrinter printer;
    pc::Machine pc{host, host, display, keyboard};
    Terminal t{pc};
    pc.attachLine(1, &line);
    pc.attachPrinter(1, &printer);
    pc.setEndWhenInputEnds(true);
    pc.setExactReceive(exact);
    t.exitOnEof = true;
    line.piece = s.piece;
    line.chunk = s.chunk;
    line.paces = s.paces;
    line.hostSends(s.host);
    Outcome o;
    pc.onEnding = [&] {
        o.screen.assign(pc.textPage(), pc.textPage() + pc::kPageBytes);
        o.cursorCol = t.cursorCol;
        o.cursorRow = t.cursorRow;
        o.biosCursor = pc.peekWord(pc::Machine::kBiosDataSegment, 0x50);
    };
    o.exitCode = pc.run([&] { runProgram(t); });
    o.sent = line.sent;
    o.printed = printer.got;
    return o;
}

std::string withoutFlowControl(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == Xon || c == Xoff; }), s.end());
    return s;
}

void expectSameOutcome(const Scenario& s) {
    SCOPED_TRACE(s.name);
    Outcome exact = runOn(s, true), runs = runOn(s, false);
    EXPECT_EQ(exact.exitCode, runs.exitCode);
    EXPECT_TRUE(exact.screen == runs.screen) << "the screens differ";
    EXPECT_EQ(exact.cursorCol, runs.cursorCol);
    EXPECT_EQ(exact.cursorRow, runs.cursorRow);
    EXPECT_EQ(exact.biosCursor, runs.biosCursor);
    EXPECT_EQ(exact.printed, runs.printed);
    // Where the ring fills differently XOFF and XON may go out at other
    // points (the threshold rule on both paths is the serial driver
    // tests'); a line that paces its host by not reading gets neither.
    if (s.paces) EXPECT_EQ(exact.sent, runs.sent);
    else EXPECT_EQ(withoutFlowControl(exact.sent), withoutFlowControl(runs.sent));
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr char kToAnsi[] = "\x1E" "F@";

// Each as a D460 would get it and as the ANSI terminal would, all at once
// and in small pieces.
TEST(ReceiveRuns, CorpusAndCapturesGiveTheExactModelsResults) {
    const fs::path root(ZEMU_SOURCE_DIR);
    std::vector<fs::path> files;
    for (const char* dir : {"fuzz/corpus/emulator", "tests/fixtures/dg", "tests/programs"})
        for (const auto& f : fs::recursive_directory_iterator(root / dir))
            if (f.is_regular_file() && f.path().extension() != ".txt" && f.path().extension() != ".py" &&
                f.path().filename() != "record")
                files.push_back(f.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 40u);
    for (const fs::path& f : files) {
        std::string bytes = readFile(f);
        for (bool ansi : {false, true})
            for (size_t piece : {size_t(0), size_t(37)}) {
                Scenario s;
                s.name = f.filename().string() + (ansi ? " as ANSI" : "") + " piece " + std::to_string(piece);
                s.host = ansi ? kToAnsi + bytes : bytes;
                s.piece = piece;
                expectSameOutcome(s);
            }
    }
}

// xorshift64: the same streams on every run.
class Random {
public:
    explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    char byte(int lo, int hi) { return char(lo + int(below(uint32_t(hi - lo + 1)))); }

private:
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    uint64_t s_;
};

// What a DG or ANSI host sends, drawn from every command of each: a
// command's byte, then parameter bytes of every kind.
void dgCommand(Random& r, std::string& out) {
    switch (r.below(8)) {
    case 0: out += r.byte(0x00, 0x1F); break;  // a control character
    case 1:  // cursor address
        out += '\x10';
        out += r.byte(0, 0x7F);
        out += r.byte(0, 0x7F);
        break;
    case 2:
    case 3:
        out += '\x1E';
        out += r.byte(0x20, 0x7F);
        break;
    case 4:
    case 5:
        out += "\x1E" "F";
        out += r.byte(0x20, 0x7F);
        break;
    case 6: out += "\x1E" "G"; out += r.byte(0x20, 0x7F); break;
    default: out += '\x1E'; out += r.byte(0x00, 0xFF); break;
    }
    for (int n = int(r.below(5)); n > 0; --n) out += r.chance(70) ? r.byte(0x30, 0x7F) : r.byte(0x00, 0xFF);
}

void ansiCommand(Random& r, std::string& out) {
    static constexpr const char* kReplies[] = {"\x1b[c", "\x1b[0c", "\x1b[5n", "\x1b[6n", "\x1b[?6n"};
    static constexpr const char* kPrints[] = {"\x1b[i", "\x1b[0i", "\x1b[5i", "\x1b[4i", "\x1b[1i", "\x1b[?5i", "\x1b[?4i"};
    switch (r.below(8)) {
    case 0: out += r.byte(0x00, 0x1F); break;
    case 1: out += kReplies[r.below(std::size(kReplies))]; break;
    case 2: out += kPrints[r.below(std::size(kPrints))]; break;
    case 3: out += '\x1b'; out += r.byte(0x20, 0x7E); break;
    default: {
        out += "\x1b[";
        if (r.chance(15)) out += r.byte(0x3C, 0x3F);  // a private marker
        for (int n = int(r.below(4)); n > 0; --n) {
            int digits = int(r.below(4));
            for (int d = 0; d < digits; ++d) out += r.byte('0', '9');
            if (r.chance(5)) out += std::string(7, '9');  // past 16 bits
            if (n > 1) out += ';';
        }
        if (r.chance(5)) out += r.byte(0x20, 0x2F);  // an intermediate
        out += r.byte(0x40, 0x7E);
    }
    }
}

void text(Random& r, std::string& out) {
    for (int n = int(r.below(90)); n > 0; --n) out += r.chance(95) ? r.byte(0x20, 0x7E) : r.byte(0x80, 0xFF);
    if (r.chance(50)) out += "\r\n";
}

// Set-up commands that need no answer from a file or the user, and the
// ones whose answer is one key: type, duplex, line format, XON/XOFF.
void setupVisit(Random& r, int& look, std::vector<TimedKeyboard::Key>& keys) {
    auto key = [&](uint8_t ch, uint8_t ext = 0) { keys.push_back({look += int(r.below(6)), {ch, ext}}); };
    key(0, 129);  // Alt-0
    static constexpr const char* kCommands[] = {"T", "L", "F", "H", "XY\r", "XN\r", "D7\r", "D8\r", "PE\r", "PN\r", "S2\r", "S1\r"};
    for (int n = int(r.below(4)); n > 0; --n)
        for (const char* c = kCommands[r.below(std::size(kCommands))]; *c; ++c) key(uint8_t(*c));
    key('F');  // back on line in full duplex, most of the time
    key('R');
}

Scenario randomScenario(uint64_t seed) {
    Random r(seed);
    Scenario s;
    s.name = "random stream " + std::to_string(seed);
    static constexpr size_t kPieces[] = {0, 1, 7, 64, 128, 300};
    static constexpr size_t kChunks[] = {SIZE_MAX, 1, 13, 200, 4096};
    s.piece = kPieces[r.below(std::size(kPieces))];
    s.chunk = kChunks[r.below(std::size(kChunks))];
    s.paces = r.chance(20);
    bool ansi = r.chance(40);
    if (ansi) s.host = kToAnsi;
    for (int n = int(r.below(60)) + 5; n > 0; --n) {
        uint32_t what = r.below(20);
        if (what < 8) text(r, s.host);
        else if (what == 8 && !ansi) {
            s.host += kToAnsi;
            ansi = true;
        } else if (what == 9) {
            for (int k = 0; k < 300; ++k) s.host += r.byte(0x20, 0x7E);  // a burst past the XOFF threshold
        } else if (ansi) ansiCommand(r, s.host);
        else dgCommand(r, s.host);
    }
    int look = 0;
    for (int n = int(r.below(4)); n > 0; --n) {
        look += int(r.below(40));
        if (r.chance(30)) {
            setupVisit(r, look, s.keys);
            continue;
        }
        static constexpr pc::KeyCode kKeys[] = {{'a', 0}, {'Z', 0}, {13, 0}, {8, 0}, {0, 59}, {0, 72}, {0, 120}, {0, 71}};
        s.keys.push_back({look, kKeys[r.below(std::size(kKeys))]});
    }
    return s;
}

TEST(ReceiveRuns, RandomStreamsGiveTheExactModelsResults) {
    const char* env = std::getenv("ZEMU_DIFFERENTIAL_STREAMS");
    int streams = env ? std::atoi(env) : 2000;
    const char* first = std::getenv("ZEMU_DIFFERENTIAL_FIRST");
    int from = first ? std::atoi(first) : 0;
    for (int i = from; i < from + streams; ++i) {
        expectSameOutcome(randomScenario(uint64_t(i)));
        if (HasFailure()) break;  // one stream's report is enough to go on
    }
}

}  // namespace
}  // namespace zemu::test
