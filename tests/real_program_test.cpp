// Real, unmodified curses programs: what each wrote on a pseudo-terminal of
// 80 x 24 under TERM=zemu, zemu-ansi and d200 (tests/programs/CASE/TERM.stream,
// recorded by tests/programs/record) is replayed through the whole zemu
// program, and the screen must equal the program's screen in tmux
// (TERM=screen) after the same keys (tests/programs/CASE/screen.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "run_binary.h"

namespace zemu::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPrograms = fs::path(ZEMU_SOURCE_DIR) / "tests" / "programs";

struct Case {
    std::string program, term;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.program << " under TERM=" << c.term; }

std::vector<Case> recordedCases() {
    std::vector<Case> cases;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(kPrograms, ec)) {
        if (!fs::exists(dir.path() / "screen.txt")) continue;
        for (const auto& f : fs::directory_iterator(dir.path()))
            if (f.path().extension() == ".stream")
                cases.push_back({dir.path().filename().string(), f.path().stem().string()});
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
        return std::tie(a.program, a.term) < std::tie(b.program, b.term);
    });
    return cases;
}

// What may differ between the two screens, and why. Every case not named
// here must match at every character.
struct Allowance {
    bool digits = false;        // numbers are masked: clocks, loads, times
    std::vector<int> rows;      // rows (1-based) left out of the comparison
    const char* why = "";
};

// Keyed by program, or by program and TERM ("clear/zemu").
const std::map<std::string, Allowance> kAllowances = {
    {"top", {true, {1, 2, 3, 4, 5}, "the summary's figures change between the runs and vary in width"}},
    {"ncdu", {false, {2}, "the header names the temporary directory, which differs between the runs"}},
    // slang (mc) turns the tty's newline translation on for its own output:
    // d200's cursor address of row 11 arrives with CR LF for its row byte
    // 0Ah. zemu's own cup holds no control character.
    {"mc/d200", {false, {11, 12}, "slang's cursor address for row 11 is mangled by the tty's newline translation"}},
    // mc writes ESC [ 39 m and ESC [ 49 m (default colours) whatever the
    // description says; the DASHER interpreter ignores ESC and shows the rest.
    {"mc/zemu", {true, {}, "mc sends ANSI default-colour sequences to every terminal (not expected to match)"}},
    {"whiptail/d200", {false, {}, "d200 describes no line-drawing set, so whiptail draws + - | (not expected to match)"}},
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 24 rows of 80 characters (UTF-8 text cut to rows; blanks fill the rest).
std::vector<std::u32string> grid(const std::string& text) {
    std::vector<std::u32string> rows;
    std::u32string row;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = uint8_t(text[i]);
        char32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k) cp = cp << 6 | (uint8_t(text[i + size_t(k)]) & 0x3F);
        i += size_t(extra) + 1;
        if (cp == U'\n') {
            rows.push_back(row);
            row.clear();
        } else {
            row += cp;
        }
    }
    if (!row.empty()) rows.push_back(row);
    rows.resize(24);
    for (auto& r : rows) r.resize(80, U' ');
    return rows;
}

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        else out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

class RealProgram : public ::testing::TestWithParam<Case> {};

TEST_P(RealProgram, ScreenMatchesTmux) {
    const Case& c = GetParam();
    std::string stream = readFile(kPrograms / c.program / (c.term + ".stream"));
    // zemu-ansi is the ANSI terminal type: the terminal is switched to it
    // first, as set-up (or a host's RS F @) would.
    if (c.term == "zemu-ansi") stream = "\x1E" "F@" + stream;
    const std::string capture = tempFile(c.program + "." + c.term + ".stream", stream);
    auto run = runZemuBinary({"--headless", "--com1=file:" + capture, "--exit-on-eof", "--dump=text"});
    ASSERT_EQ(run.status, 0) << run.err;

    auto got = grid(run.out);
    auto want = grid(readFile(kPrograms / c.program / "screen.txt"));
    Allowance allow;
    if (auto it = kAllowances.find(c.program); it != kAllowances.end()) allow = it->second;
    if (auto it = kAllowances.find(c.program + "/" + c.term); it != kAllowances.end()) allow = it->second;
    // A case that is not expected to match says so, and is still run to
    // show how far it gets.
    const bool expectedToDiffer = std::string(allow.why).find("not expected to match") != std::string::npos;
    int same = 0, compared = 0;
    std::ostringstream diff;
    for (int r = 0; r < 24; ++r) {
        if (std::count(allow.rows.begin(), allow.rows.end(), r + 1)) continue;
        bool rowSame = true;
        for (int col = 0; col < 80; ++col) {
            char32_t a = got[size_t(r)][size_t(col)], b = want[size_t(r)][size_t(col)];
            if (allow.digits) {
                if (a < 0x80 && std::isdigit(int(a))) a = U'#';
                if (b < 0x80 && std::isdigit(int(b))) b = U'#';
            }
            ++compared;
            if (a == b) ++same;
            else rowSame = false;
        }
        if (!rowSame)
            diff << "row " << r + 1 << "\n  zemu: " << utf8(got[size_t(r)]) << "\n  tmux: " << utf8(want[size_t(r)]) << "\n";
    }
    if (expectedToDiffer) {
        std::printf("%s under TERM=%s: %.1f%% of characters match (%s)\n", c.program.c_str(), c.term.c_str(),
                    same * 100.0 / compared, allow.why);
        return;
    }
    EXPECT_EQ(same, compared) << c.program << " under TERM=" << c.term << ": " << same * 100.0 / compared
                              << "% of characters match" << (*allow.why ? std::string(" (") + allow.why + ")" : "")
                              << "\n" << diff.str();
}

INSTANTIATE_TEST_SUITE_P(Recorded, RealProgram, ::testing::ValuesIn(recordedCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.program + "_" + info.param.term;
                             for (char& ch : n)
                                 if (!std::isalnum(uint8_t(ch))) ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace zemu::test
