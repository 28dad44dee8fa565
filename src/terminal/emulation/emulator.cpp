#include "terminal/emulation/emulator.h"

#include <array>

#include "terminal/emulation/ansi.h"
#include "terminal/emulation/dg.h"
#include "terminal/emulation/dg_cursor_address.h"
#include "terminal/emulation/dg_states.h"
#include "terminal/emulation/pass_through.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/serial/driver.h"

namespace zemu {

namespace {
// All seven DG types share this interpreter; the name only shows in set-up.
void emulateDgByte(Terminal& t, uint8_t b) {
    switch (dgState(t)) {
    case DgState::Ground:
        dgGroundByte(t, b);
        // Every ground byte is passed through, control characters included;
        // bytes of a sequence never are.
        if (t.printPassThrough) printPassedThrough(t, b);
        break;
    case DgState::CursorColumn:
    case DgState::ExtendedCursorColumn: cursorAddressColumn(t, b); break;
    case DgState::CursorRow: cursorAddressRow(t, b); break;
    case DgState::Command: dgCommandByte(t, b); break;
    case DgState::ExtendedCommand: dgExtendedCommandByte(t, b); break;
    default: dgParameterByte(t, b); break;
    }
}
}  // namespace

void interpretByte(Terminal& t, uint8_t b) {
    // The type is read for every byte, so RS F @ takes effect with the next one.
    bool ansi = t.terminalType == TerminalType::Ansi;
    if (ansi != t.parserIsAnsi) {
        t.parserIsAnsi = ansi;
        t.parserState = 0;
    }
    if (ansi)
        emulateAnsiByte(t, b);
    else
        emulateDgByte(t, b);
    followWithHardwareCursor(t);
}

}  // namespace zemu
