#include "terminal/main_loop.h"

#include "terminal/diagnostics/diagnostics.h"
#include "terminal/emulation/emulator.h"
#include "terminal/keyboard/keyboard_translation.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/editing.h"
#include "terminal/screen/text_page.h"
#include "terminal/serial/driver.h"
#include "terminal/setup/setup_mode.h"
#include "terminal/startup/command_line.h"

namespace zemu {

namespace {
constexpr std::string_view kHint = "[press ALT 0 for SETUP/QUIT]";
constexpr std::string_view kShellNotice = "Type EXIT to return to terminal session...";
constexpr uint8_t kShellEscapeKey = 255;

template <typename Bytes>
void sendAll(Terminal& t, const Bytes& bytes) {
    for (uint8_t b : bytes) sendByte(t, b);
}

void sendView(Terminal& t, std::string_view bytes) {
    for (char c : bytes) sendByte(t, static_cast<uint8_t>(c));
}

void drainRing(Terminal& t) {
    while (receivePending(t)) emulateByte(t, takeReceivedByte(t));
}

[[noreturn]] void refuseAbsentPort(Terminal& t) {
    std::string port = std::to_string(t.currentPort);
    std::string text = "COM" + port + " has no connection (give it one with --com" + port + "=CONNECTION)\r\n";
    writeToHandle(t, 2, text);
    t.pc.dosExit(1);
}
}  // namespace

uint16_t readCursorShape(Terminal& t) {
    pc::Regs r;
    r.ax = 0x0300;
    t.pc.int10(r);
    return r.cx;
}

void setCursorShape(Terminal& t, uint16_t shape) {
    pc::Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    t.pc.int10(r);
}

void runProgram(Terminal& t) {
    initDiagnostics(t);
    pc::Console& con = t.pc.console();
    con.initialise();
    con.clearScreen();
    pc::Regs r;
    r.ax = 0x0F00;
    t.pc.int10(r);
    t.videoSegment = r.al() == 7 ? pc::kMonoSegment : pc::kColourSegment;
    processCommandLine(t);
    t.page = t.pc.pointer(t.videoSegment, 0);
    if (t.outputSelector == 0) openPrintFile(t);
    t.printReportsOnScreen = true;  // from here on standard error is not in sight
    placeHardwareCursor(t, 50, 25);
    con.write(kHint);
    if (t.currentPort < 1 || t.currentPort > 4 || !installSerialDriver(t, t.currentPort)) refuseAbsentPort(t);
    if (t.startupStringLoaded || !t.startupStringOnlyFromFile[size_t(t.currentPort)]) sendAll(t, t.macroStrings[0]);
    if (t.startInSetup) runSetupMode(t);
    mainLoop(t);
    t.pc.dosExit(0);  // not reached: the loop never ends by itself
}


void mainLoop(Terminal& t) {
    pc::Console& con = t.pc.console();
    for (;;) {
        placeHardwareCursor(t, t.cursorCol, t.cursorRow);
        t.savedCursorShape = readCursorShape(t);
        for (;;) {
            if (con.keyWaiting()) {
                uint8_t code = con.readKey();
                if (code == 0) {
                    uint8_t k = con.readKey();
                    if (k == t.setupKey) {
                        runSetupMode(t);
                        break;  // back to the loop entry
                    }
                    if (isMacroKey(k)) {
                        sendAll(t, macroForKey(t, k));
                    } else {
                        if (isQuitKey(t, k)) quitProgram(t);
                        sendView(t, keyDefinition(t, k));
                    }
                } else if (code == 13) {
                    sendAll(t, t.enterString);
                } else if (code == 8) {
                    sendByte(t, t.backspaceCode);
                } else if (code == kShellEscapeKey) {
                    shellEscape(t);
                } else {
                    sendByte(t, code);
                }
            }
            drainRing(t);
            idleStep(t);
        }
    }
}

void idleStep(Terminal& t) {
    pc::Console& con = t.pc.console();
    uint8_t col = con.whereX();
    uint8_t row = con.whereY();
    // Checked before the idle call too: with every input ended it could
    // only wait for a signal.
    if (t.exitOnEof && !receivePending(t) && t.pc.inputFinished()) quitProgram(t);
    t.pc.int28();
    if (!receivePending(t)) {
        placeHardwareCursor(t, col, row);
        if (t.exitOnEof && t.pc.inputFinished()) quitProgram(t);
    }
}

void quitProgram(Terminal& t) {
    t.pc.announceEnding();
    t.pc.console().clearScreen();
    setCursorShape(t, t.savedCursorShape);
    t.printReportsOnScreen = false;  // the screen is gone
    if (t.outputSelector == 0) closePrintFile(t);
    t.pc.dosExit(0);
}

void shellEscape(Terminal& t) {
    pc::Console& con = t.pc.console();
    saveScreenPage(t);
    con.clearScreen();
    con.writeLine(kShellNotice);
    // What was printed so far is in the file while the shell runs.
    flushPrintFile(t);
    t.pc.dosExec("C:\\COMMAND.COM", "");
    restoreScreenPage(t);
}

}  // namespace zemu
