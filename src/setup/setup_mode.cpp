// Interim: set-up mode only sets the screen aside until a key is pressed;
// Q ends the program.
#include "setup/setup_mode.h"

#include "control/main_loop.h"
#include "screen/editing.h"

namespace zemu {

void runSetupMode(Terminal& t) {
    saveScreenPage(t);
    pc::Console& con = t.pc.console();
    for (;;) {
        while (!con.keyWaiting()) idleStep(t);
        uint8_t k = con.readKey();
        if (k >= 'a' && k <= 'z') k = uint8_t(k - 32);
        t.setupCommand = k;
        if (k == 'Q' || k == 27) quitProgram(t);
        if (k == 'R') break;
    }
    restoreScreenPage(t);
}

}  // namespace zemu
