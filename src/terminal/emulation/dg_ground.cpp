// DG ground state: the single control characters and displayable bytes.
#include <array>

#include "terminal/emulation/dg.h"
#include "terminal/emulation/dg_states.h"
#include "terminal/emulation/reply.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/editing.h"
#include "terminal/screen/text_page.h"

namespace zemu {

namespace {
constexpr unsigned kLastScreenCell = ScreenState::bottomRow * kRowCells - 1;  // row 24, column 80

unsigned backgroundOf(uint16_t a) { return (a >> 12) & 7; }

// 024: underline shows as foreground 1; in reverse video as background 1.
void underscoreOn(Terminal& t) {
    uint16_t a = t.currentAttribute;
    t.currentAttribute = backgroundOf(a) == 7 ? uint16_t((a & 0x8F00) + 0x1000) : uint16_t((a & 0xF800) + 0x0100);
}

// 025
void underscoreOff(Terminal& t) {
    uint16_t a = t.currentAttribute;
    t.currentAttribute = backgroundOf(a) == 0 ? uint16_t((a & 0xF800) + 0x0700) : uint16_t((a & 0x8800) + 0x7000);
}

// Up and down wrap between rows 1 and 24 without scrolling, then back off
// a protected cell.
void stepOffProtectedBackward(Terminal& t) {
    while (isCursorProtected(t) && cursorBackward(t)) {
    }
}

void cursorUp(Terminal& t) {
    t.cursorRow = t.cursorRow > 1 ? uint8_t(t.cursorRow - 1) : t.bottomRow;
    stepOffProtectedBackward(t);
}

void cursorDown(Terminal& t) {
    t.cursorRow = t.cursorRow < t.bottomRow ? uint8_t(t.cursorRow + 1) : uint8_t(1);
    stepOffProtectedBackward(t);
}

void cursorRight(Terminal& t) {
    while (cursorForward(t) && isCursorProtected(t)) {
    }
}

void cursorLeft(Terminal& t) {
    while (cursorBackward(t) && isCursorProtected(t)) {
    }
}

// 005: each value is read as it goes out, since bytes interpreted while the
// transmitter is busy may move the cursor in between.
void sendCursorAddress(Terminal& t) {
    static constexpr uint8_t kLead[] = {0x1F};
    sendReply(t, cursorReport(kLead));
}

// 001 and 021: the cells from the cursor to the end of the screen, a line
// end before each row start; the host gets ACK even when nothing printed.
void printFromCursor(Terminal& t) {
    PrintOutput out(t);
    unsigned first = (t.cursorRow - 1u) * kRowCells + (t.cursorCol - 1u);
    for (unsigned n = first; n <= kLastScreenCell; ++n) {
        if (n % t.rightMargin == 0) {
            printByte(out, 0x0D);
            printByte(out, 0x0A);
        }
        printByte(out, t.page[n * 2]);
    }
    sendReply(t, answer(kAck));
}
}  // namespace

void cursorHome(Terminal& t) {
    t.cursorCol = 1;
    t.cursorRow = 1;
}

void eraseScreen(Terminal& t, bool force) {
    cursorHome(t);
    eraseToScreenEnd(t, t.eraseCell, force);
}

namespace {
// The controls that only change currentAttribute: an AND mask, then an OR.
struct AttributeChange {
    uint16_t keep = 0xFFFF;
    uint16_t set = 0;
    bool applies = false;
};

constexpr auto attributeControls = [] {
    std::array<AttributeChange, 0x20> a{};
    a[0x0E] = {0xFFFF, 0x8000, true};  // blink on
    a[0x0F] = {0x7FFF, 0x0000, true};  // blink off
    a[0x1C] = {0xF7FF, 0x0000, true};  // dim on
    a[0x1D] = {0xFFFF, 0x0800, true};  // dim off
    return a;
}();
}  // namespace

void dgGroundByte(Terminal& t, uint8_t b) {
    // Hosts switch attributes between runs of text: no jump through the
    // switch for them.
    if (b < attributeControls.size() && attributeControls[b].applies) {
        const AttributeChange& a = attributeControls[b];
        t.currentAttribute = uint16_t((t.currentAttribute & a.keep) | a.set);
        return;
    }
    switch (b) {  // 016, 017, 034 and 035 are in attributeControls
    case 0x00: break;                                                   // NUL: ignored
    case 0x01: printFromCursor(t); break;                               // print from cursor
    case 0x02: break;                                                   // ignored
    case 0x03: break;                                                   // accepted
    case 0x04: break;                                                   // accepted
    case 0x05: sendCursorAddress(t); break;                             // read cursor address
    case 0x06: displayChar(t, b); break;
    case 0x07: t.pc.console().write("\a"); break;                       // bell
    case 0x08: cursorHome(t); break;
    case 0x09: horizontalTab(t); break;
    case 0x0A: lineFeed(t); break;                                      // new line
    case 0x0B: eraseToLineEnd(t, t.eraseCell, false); break;            // erase to end of line
    case 0x0C: eraseScreen(t, true); break;                             // erase screen
    case 0x0D: carriageReturn(t); break;
    case 0x10: setDgState(t, DgState::CursorColumn); break;             // write cursor address
    case 0x11: printFromCursor(t); break;
    case 0x12: t.autoWrap = t.rollEnabled = 1; break;                   // roll enable
    case 0x13: t.autoWrap = t.rollEnabled = 0; break;                   // roll disable
    case 0x14: underscoreOn(t); break;
    case 0x15: underscoreOff(t); break;
    case 0x16: displayChar(t, b); break;
    case 0x17: cursorUp(t); break;
    case 0x18: cursorRight(t); break;
    case 0x19: cursorLeft(t); break;
    case 0x1A: cursorDown(t); break;
    case 0x1B: break;                                                   // ESC: ignored
    case 0x1E: setDgState(t, DgState::Command); break;                  // RS
    case 0x1F: displayChar(t, b); break;
    case 0x7F: break;                                                   // DEL: ignored
    case 0x99: cursorLeft(t); break;                                    // 231: cursor left
    default: displayChar(t, b); break;
    }
}

}  // namespace zemu
