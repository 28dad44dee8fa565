// A Rig for the DG interpreter: the serial driver installed so replies
// reach the line, and a printer on LPT1 that records what was printed.
#pragma once
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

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

// The power-on page is all attribute 07h, which protection would treat as
// protected: start from unprotected blanks.
inline void unprotectedScreen(DgRig& rig) {
    for (int r = 1; r <= 24; ++r) rig.put(r, std::string(80, ' '));
}

struct PutRow {
    int row;
    std::string text;
    uint16_t attribute = 0x0F00;  // 07h clear of intensity is protected
};
struct CellAt {
    int col, row;
    uint16_t cell;
    int count = 1;  // this many cells from col on
};
struct RowText {
    int row;
    std::string text;  // as Rig::row gives it
    int through = 0;   // and every row after it up to this one
};

// One row of a script table: the screen and the cursor before, the bytes
// fed, and what must hold after. The cursor, the bytes the host received
// and the parser back in ground are always checked; -1, an empty list or
// no value leaves the rest unchecked.
struct DgCase {
    const char* name;
    std::string input;
    // before
    int col = 1, row = 1;
    uint16_t attribute = 0x0F00;
    bool unprotected = false;  // rows 1-24 hold unprotected blanks first
    bool protect = false;      // protectEnabled
    std::vector<PutRow> puts = {};
    std::vector<CellAt> writes = {};
    int tabStop = 0;  // a ruler stop besides 80
    bool row25Shown = false;
    // after
    std::pair<int, int> cursor = {1, 1};
    std::string sent = {};
    int endAttribute = -1;
    int endEraseCell = -1;
    std::vector<CellAt> cells = {};
    std::vector<RowText> rows = {};
    int endInsertMode = -1, endAutoWrap = -1, endRollEnabled = -1, endPageEditMode = -1, endProtect = -1;
    int endRow25Shown = -1;
    std::optional<std::string> line25Text = std::nullopt;
};

inline void PrintTo(const DgCase& c, std::ostream* os) { *os << c.name; }

// Fed whole, or a byte at a time with an idle call after each.
inline void runDgCase(const DgCase& c, bool byteByByte = false) {
    DgRig rig;
    if (c.unprotected) unprotectedScreen(rig);
    rig.t.protectEnabled = c.protect;
    for (const PutRow& p : c.puts) rig.put(p.row, p.text, p.attribute);
    for (const CellAt& w : c.writes)
        for (int n = 0; n < w.count; ++n) writeCell(rig.t, cellOffset(unsigned(w.col + n), unsigned(w.row)), w.cell);
    if (c.tabStop) rig.t.tabRuler.at(size_t(c.tabStop)) = 'T';
    rig.t.line25Shown = c.row25Shown;
    rig.t.currentAttribute = c.attribute;
    rig.at(c.col, c.row);
    if (byteByByte) {
        for (char ch : c.input) {
            rig.feed(std::string_view(&ch, 1));
            rig.pc.int28();
        }
    } else {
        rig.feed(c.input);
    }

    EXPECT_EQ(rig.cursor(), c.cursor);
    EXPECT_EQ(rig.sent(), c.sent);
    EXPECT_EQ(rig.t.parserState, 0);
    if (c.endAttribute >= 0) {
        EXPECT_EQ(rig.t.currentAttribute, c.endAttribute);
    }
    if (c.endEraseCell >= 0) {
        EXPECT_EQ(rig.t.eraseCell, c.endEraseCell);
    }
    for (const CellAt& e : c.cells)
        for (int n = 0; n < e.count; ++n)
            EXPECT_EQ(rig.cell(e.col + n, e.row), e.cell) << "column " << e.col + n << " row " << e.row;
    for (const RowText& e : c.rows)
        for (int r = e.row; r <= std::max(e.row, e.through); ++r) EXPECT_EQ(rig.row(r), e.text) << "row " << r;
    auto flag = [](const char* what, int want, uint8_t got) {
        if (want >= 0) {
            EXPECT_EQ(got, want) << what;
        }
    };
    flag("insertMode", c.endInsertMode, rig.t.insertMode);
    flag("autoWrap", c.endAutoWrap, rig.t.autoWrap);
    flag("rollEnabled", c.endRollEnabled, rig.t.rollEnabled);
    flag("pageEditMode", c.endPageEditMode, rig.t.pageEditMode);
    flag("protectEnabled", c.endProtect, rig.t.protectEnabled);
    flag("line25Shown", c.endRow25Shown, rig.t.line25Shown);
    if (c.line25Text) {
        EXPECT_EQ(rig.t.line25Text.str(), *c.line25Text);
    }
}

// A table of cases, each run whole and a byte at a time.
class DgScript : public testing::TestWithParam<std::tuple<DgCase, bool>> {};

inline std::string dgCaseName(const testing::TestParamInfo<std::tuple<DgCase, bool>>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "ByteByByte" : "");
}

}  // namespace zemu::test
