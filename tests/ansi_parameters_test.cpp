// ANSI parameters are accumulated as their characters arrive; the rule they
// must match reads the whole parameter text afresh after every character.
// Random parameter lists check the two against each other character by
// character: the count, the text and all 99 values.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "support.h"

namespace zemu::test {
namespace {

// The rule as written, kept apart from the interpreter's own arithmetic.
struct RecomputedParams {
    std::array<int16_t, 100> params{};
    int count = 0;
    std::string text;

    // An optional sign and decimal digits in the signed 32 bits, else 0;
    // the low 16 bits of it.
    static int16_t valueOf(const std::string& s) {
        size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
        std::string digits = s.substr(start);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
        digits.erase(0, digits.find_first_not_of('0'));
        if (digits.size() > 10) return 0;
        int64_t v = digits.empty() ? 0 : std::stoll(digits);
        if (s[0] == '-') v = -v;
        if (v < INT32_MIN || v > INT32_MAX) return 0;
        return int16_t(uint16_t(uint32_t(int32_t(v)) & 0xFFFF));
    }

    void reset() {
        count = 0;
        params[1] = params[2] = 0;
        text.clear();
    }

    void add(char c) {
        if (c == ';') {
            if (count + 1 <= 99) params[size_t(count + 1)] = 0;
            if (text.empty() && count < 100) ++count;
            text.clear();
            return;
        }
        if (text.empty() && count < 100) ++count;
        if (text.size() < 255) text += c;
        if (count <= 99) params[size_t(count)] = valueOf(text);
    }
};

// Parameter lists that reach every corner of the rule: signs anywhere,
// leading zeros, values at the 16- and 32-bit edges, texts past 255
// characters, lists past 99 parameters.
class ParamTextMaker {
public:
    explicit ParamTextMaker(uint32_t seed) : random_(seed) {}

    std::string list() {
        std::string s;
        int params = pick(8) == 0 ? int(pick(150)) : int(pick(6));
        for (int i = 0; i < params; ++i) {
            if (i > 0) s += ';';
            s += parameter();
        }
        return s;
    }

private:
    static constexpr const char* kEdges[] = {
        "32767",      "32768",      "65535",      "65536",      "65537",      "2147483647", "2147483648",
        "2147483649", "4294967295", "4294967296", "4294967297", "2147549183", "9999999999", "0",
    };

    uint32_t pick(uint32_t n) { return uint32_t(random_() % n); }
    char sign() { return pick(2) ? '+' : '-'; }
    std::string digits(size_t n) {
        std::string d;
        for (size_t i = 0; i < n; ++i) d += char('0' + pick(10));
        return d;
    }

    std::string parameter() {
        std::string p;
        switch (pick(9)) {
        case 0: break;                                      // empty
        case 1: p = digits(1 + pick(5)); break;             // small
        case 2: p = kEdges[pick(std::size(kEdges))]; break;  // an edge
        case 3: p = std::string(pick(20), '0') + kEdges[pick(std::size(kEdges))]; break;
        case 4: p = digits(6 + pick(10)); break;            // around and past 32 bits
        case 5: p = std::string(240 + pick(30), '0') + digits(pick(8)); break;  // at the 255 cut
        case 6: p = digits(250 + pick(20)); break;
        case 7: p = std::string(1, sign()) + digits(pick(12)); break;
        default:  // signs anywhere
            for (size_t n = 1 + pick(8); n > 0; --n) p += pick(3) == 0 ? sign() : char('0' + pick(10));
            break;
        }
        if (pick(6) == 0) p.insert(pick(uint32_t(p.size() + 1)), 1, sign());
        return p;
    }

    std::mt19937 random_;
};

TEST(AnsiParameters, AccumulatedValuesMatchTheTextReadAfreshAfterEveryCharacter) {
    Rig rig;
    rig.t.terminalType = TerminalType::Ansi;
    RecomputedParams expected;
    ParamTextMaker maker(20261226);
    for (int n = 0; n < 3000; ++n) {
        // Both collecting states, and values left from the sequence before.
        bool isPrivate = n % 3 == 0;
        rig.feed(isPrivate ? "\x1b[?" : "\x1b[");
        expected.reset();
        std::string list = maker.list();
        if (n % 500 == 1) list = std::string(40000, '7');  // one parameter, cut at 255 characters
        if (n % 500 == 2)
            for (int i = 0; i < 20000; ++i) list += i % 2 ? ";" : "-12";
        for (size_t i = 0; i < list.size(); ++i) {
            rig.feed(std::string_view(&list[i], 1));
            expected.add(list[i]);
            ASSERT_EQ(rig.t.ansiParamCount, expected.count) << list.substr(0, i + 1);
            ASSERT_EQ(rig.t.ansiParamText.str(), expected.text) << list.substr(0, i + 1);
            ASSERT_EQ(rig.t.ansiParams[size_t(std::min(expected.count, 99))], expected.params[size_t(std::min(expected.count, 99))])
                << list.substr(0, i + 1);
        }
        for (int p = 1; p <= 99; ++p) ASSERT_EQ(rig.t.ansiParams[size_t(p)], expected.params[size_t(p)]) << list << " #" << p;
        // Finals that leave the parameters alone: accepted and ignored, or drawn.
        rig.feed(isPrivate ? "h" : "r");
        ASSERT_EQ(rig.t.parserState, 0);
    }
}

}  // namespace
}  // namespace zemu::test
