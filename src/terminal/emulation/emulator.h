// The single entry of terminal emulation, and the drain of the receive ring
// into it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "terminal/emulation/ansi_ground.h"
#include "terminal/emulation/ansi_parameters.h"
#include "terminal/emulation/ansi_states.h"
#include "terminal/screen/editing.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/serial/driver.h"
#include "terminal/state/terminal.h"

namespace zemu {

// Bytes that the ground state only draws: bit 0 for the DG interpreter
// (20-7E and 80-FF but 99), bit 1 for the ANSI one.
inline constexpr uint8_t kDgGroundText = 1, kAnsiGroundText = 2;
inline constexpr auto groundText = [] {
    std::array<uint8_t, 256> a{};
    for (int b = 0; b < 256; ++b) {
        bool dg = b >= 0x20 && b != 0x7F && b != 0x99;
        bool ansi = ansiGroundActions[size_t(b)] == AnsiGroundAction::Display;
        a[size_t(b)] = uint8_t((dg ? kDgGroundText : 0) | (ansi ? kAnsiGroundText : 0));
    }
    return a;
}();

// Printable ASCII is text to both interpreters, whatever the type.
inline bool isGroundText(const Terminal& t, uint8_t b) {
    return uint8_t(b - 0x20) < 0x5F ||
           (groundText[b] & (t.terminalType == TerminalType::Ansi ? kAnsiGroundText : kDgGroundText));
}

// Every byte but the commonest: through the interpreter of terminalType.
void interpretByte(Terminal& t, uint8_t b);

// The groundText bit of the interpreter in force while its parser is in
// the ground state and nothing is passed through; 0 otherwise.
inline uint8_t groundTextMask(const Terminal& t) {
    bool ansi = t.terminalType == TerminalType::Ansi;
    if (t.parserState != 0 || ansi != t.parserIsAnsi || t.printPassThrough) return 0;
    return ansi ? kAnsiGroundText : kDgGroundText;
}

// After a byte, when no further byte is waiting.
inline void followWithHardwareCursor(Terminal& t) {
    // One cursor update per burst: the BIOS call waits until the ring is empty.
    if (!receivePending(t)) placeHardwareCursor(t.pc, t.cursorCol, t.cursorRow);
}

// The type is ANSI and parserState is the ANSI interpreter's.
inline bool ansiParserRuns(const Terminal& t) { return t.terminalType == TerminalType::Ansi && t.parserIsAnsi; }

// The commonest bytes are handled here, inline: text in the ground state
// (ground is ground to both interpreters, so a change of type need not be
// looked at for it), and of an ANSI sequence the ESC, the "[" and the
// parameter digits. The rest go to interpretByte.
inline void emulateByte(Terminal& t, uint8_t b) {
    uint8_t state = t.parserState;
    if (state == 0) {
        if (isGroundText(t, b) && !t.printPassThrough && displayPlainChar(t, b)) {
            followWithHardwareCursor(t);
            return;
        }
        if (b == 0x1B && ansiParserRuns(t) && !t.printPassThrough) {
            t.parserState = uint8_t(AnsiState::Escape);
            followWithHardwareCursor(t);
            return;
        }
    } else if (ansiParserRuns(t)) {
        if (state == uint8_t(AnsiState::ControlSequence) && isAnsiDigit(b)) {
            collectAnsiParamChar(t, b);
            followWithHardwareCursor(t);
            return;
        }
        if (state == uint8_t(AnsiState::Escape) && b == '[') {
            beginControlSequence(t);
            followWithHardwareCursor(t);
            return;
        }
    }
    interpretByte(t, b);
}

// Bytes of a run up to the ring's last one: the UART holds what follows
// and nothing else is due, so the takes' cli and sti deliver nothing and a
// take is one step of tail; text only draws, so the ground-state test
// holds until a byte that is not text, which goes to the interpreter and
// ends the stretch.
inline void drainStretch(Terminal& t) {
    ReceiveRing& ring = t.ring;
    const uint8_t mask = groundTextMask(t), last = uint8_t(ring.head - 1);
    uint8_t tail = ring.tail;
    while (tail != last) {
        uint8_t b = ring.slots[++tail];
        if ((groundText[b] & mask) && displayPlainChar(t, b)) continue;
        ring.tail = tail;
        emulateByte(t, b);
        return;
    }
    ring.tail = tail;
}

// Every byte waiting in the ring, in order.
inline void drainReceiveRing(Terminal& t) {
    while (receivePending(t)) {
        if (t.runHeld && uint8_t(t.ring.head - t.ring.tail) > 1 && !t.pc.interruptDue()) drainStretch(t);
        else emulateByte(t, takeReceivedByte(t));
    }
}

}  // namespace zemu
