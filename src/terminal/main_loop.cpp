/*
 * Starts the terminal, then alternates between keyboard and line without end: each pass handles at
 * most one key, drains the receive ring and takes an idle step. Bytes for the host go out through
 * sendByte, which may itself interpret received bytes while it waits.
 */
#include "terminal/main_loop.h"

#include "terminal/emulation/emulator.h"
#include "terminal/emulation/transmit.h"
#include "terminal/keyboard/keyboard_translation.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/session/session.h"
#include "terminal/session/shell_escape.h"
#include "terminal/setup/setup_mode.h"
#include "terminal/startup/startup.h"
#include "terminal/state/key_codes.h"

namespace zemu {

namespace {
void sendAll(Terminal& t, std::string_view bytes) {
    for (char c : bytes) sendByte(t, static_cast<uint8_t>(c));
}
}  // namespace

void runProgram(Terminal& t) {
    startUp(t);
    mainLoop(t);
}

void mainLoop(Terminal& t) {
    pc::Console& con = t.pc.console();
    for (;;) {
        placeHardwareCursor(t.pc, t.cursorCol, t.cursorRow);
        // Read again after set-up too, so the saved shape is the one in force on re-entry.
        t.savedCursorShape = readCursorShape(t.pc);
        for (;;) {
            if (con.keyWaiting()) {
                uint8_t code = con.readKey();
                if (code == kExtendedKey) {
                    uint8_t k = con.readKey();
                    // Tested first, so the set-up key wins over a macro or definition on the same
                    // code.
                    if (k == t.setupKey) {
                        runSetupMode(t);
                        break;  // back to the loop entry
                    }
                    if (isMacroKey(k)) {
                        sendAll(t, macroForKey(t, k));
                    } else {
                        // Checked before the send, while none of the definition's bytes have gone
                        // out.
                        if (isQuitKey(t, t.terminalType, k)) quitProgram(t);
                        sendAll(t, keyDefinition(t, t.terminalType, k));
                    }
                } else if (code == kEnterKey) {
                    sendAll(t, t.enterString.view());
                } else if (code == kBackspaceKey) {
                    sendByte(t, t.backspaceCode);
                } else if (code == kShellEscapeKey) {
                    shellEscape(t);
                } else {
                    sendByte(t, code);
                }
            }
            drainReceiveRing(t);
            idleStep(t);
        }
    }
}

}  // namespace zemu
