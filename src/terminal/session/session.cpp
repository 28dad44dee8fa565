#include "terminal/session/session.h"

#include "terminal/print/print_output.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/serial/driver.h"

namespace zemu {

void idleStep(Terminal& t) {
    pc::Console& con = t.pc.console();
    uint8_t col = con.whereX();
    uint8_t row = con.whereY();
    // Checked before the idle call too: with every input ended it could
    // only wait for a signal.
    if (t.exitOnEof && !receivePending(t) && t.pc.inputFinished()) quitProgram(t);
    t.pc.int28();
    if (!receivePending(t)) {
        placeHardwareCursor(t.pc, col, row);
        if (t.exitOnEof && t.pc.inputFinished()) quitProgram(t);
    }
}

void quitProgram(Terminal& t) {
    t.pc.announceEnding();
    t.pc.console().clearScreen();
    setCursorShape(t.pc, t.savedCursorShape);
    t.printReportsOnScreen = false;  // the screen is gone
    if (t.outputSelector == 0) closePrintFile(t);
    t.pc.dosExit(0);
}

}  // namespace zemu
