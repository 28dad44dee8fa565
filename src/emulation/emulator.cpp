// Interim: printable bytes go on the screen; the DG and ANSI interpreters
// replace this.
#include "emulation/emulator.h"

#include "emulation/ansi.h"
#include "screen/text_page.h"
#include "serial/driver.h"

namespace zemu {

void emulateByte(Terminal& t, uint8_t b) {
    if (t.terminalType == 0) {
        emulateAnsiByte(t, b);
    } else if (b >= 0x20 && b != 0x7F) {
        putChar(t, b);
        if (t.cursorCol < t.rightMargin) ++t.cursorCol;
    } else if (b == 0x0D) {
        t.cursorCol = 1;
    } else if (b == 0x0A) {
        if (t.cursorRow < t.bottomRow) ++t.cursorRow;
        t.cursorCol = 1;
    }
    if (!receivePending(t)) placeHardwareCursor(t, t.cursorCol, t.cursorRow);
}

}  // namespace zemu
