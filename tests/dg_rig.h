// A Rig for the DG interpreter: the serial driver installed so replies
// reach the line, and a printer on LPT1 that records what was printed.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support.h"
#include "terminal/emulation/emulator.h"
#include "terminal/screen/text_page.h"

namespace zemu::test {

struct DgRig : Rig {
    RecordingPrinter printer;

    DgRig() {
        pc.attachPrinter(1, &printer);
        install();
    }
    // What the host has received so far.
    const std::string& sent() {
        pc.int28();
        return line.sent;
    }
    const std::string& printed() {
        pc.int28();
        return printer.got;
    }
    void at(int col, int row) {
        t.cursorCol = uint8_t(col);
        t.cursorRow = uint8_t(row);
    }
    // Writes text straight into row r from column 1 with attribute 0Fh.
    void put(int r, std::string_view text, uint16_t attribute = 0x0F00) {
        for (size_t i = 0; i < text.size(); ++i)
            writeCell(t, cellOffset(unsigned(i + 1), unsigned(r)), uint16_t(attribute | uint8_t(text[i])));
    }
    // The hardware cursor as the BIOS keeps it, 1-based.
    std::pair<int, int> hardwareCursor() {
        uint16_t w = pc.peekWord(0x40, 0x50);
        return {(w & 0xFF) + 1, (w >> 8) + 1};
    }
    std::pair<int, int> cursor() const { return {t.cursorCol, t.cursorRow}; }
};

// One row of a script table: bytes in, then the cursor, the bytes the host
// received, the parser back in ground, and whatever else check looks at.
struct DgCase {
    const char* name;
    std::string input;
    std::pair<int, int> cursor;
    std::string sent = {};
    std::function<void(DgRig&)> before = nullptr;
    std::function<void(DgRig&)> check = nullptr;
};

inline void PrintTo(const DgCase& c, std::ostream* os) { *os << c.name; }

inline void runDgCase(const DgCase& c) {
    DgRig rig;
    if (c.before) c.before(rig);
    rig.feed(c.input);
    EXPECT_EQ(rig.cursor(), c.cursor);
    EXPECT_EQ(rig.sent(), c.sent);
    EXPECT_EQ(rig.t.parserState, 0);
    if (c.check) c.check(rig);
}

// The power-on page is all attribute 07h, which protection would treat as
// protected: start from unprotected blanks.
inline void unprotectedScreen(DgRig& rig) {
    for (int r = 1; r <= 24; ++r) rig.put(r, std::string(80, ' '));
}

inline std::string dgCaseName(const testing::TestParamInfo<DgCase>& info) { return info.param.name; }

}  // namespace zemu::test
