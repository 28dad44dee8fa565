/*
 * Brings a Terminal from its defaults to a ready screen and serial port. The print file, port and
 * start-up string are chosen from Terminal's fields only after processCommandLine has run.
 */
#include "terminal/startup/startup.h"

#include <string>
#include <string_view>

#include "terminal/diagnostics/diagnostics.h"
#include "terminal/emulation/transmit.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/serial/driver.h"
#include "terminal/setup/setup_mode.h"
#include "terminal/startup/command_line.h"

namespace zemu {

namespace {
constexpr std::string_view kHint = "[press ALT 0 for SETUP/QUIT]";

[[noreturn]] void refuseAbsentPort(Terminal& t) {
    std::string port = std::to_string(t.currentPort);
    std::string text = "COM" + port + " has no connection (give it one with --com" + port + "=CONNECTION)\r\n";
    writeToHandle(t, t.pc, 2, text);
    t.pc.dosExit(1);
}
}  // namespace

void startUp(Terminal& t) {
    initDiagnostics(t, t.pc);
    pc::Console& con = t.pc.console();
    con.initialise();
    con.clearScreen();
    pc::Regs r;
    r.ax = 0x0F00;
    t.pc.int10(r);
    t.videoSegment = r.al() == 7 ? pc::kMonoSegment : pc::kColourSegment;
    processCommandLine(t);
    // The constructor took page from the default segment, so it is derived again now that mode 7
    // may have selected the monochrome one.
    t.page = t.pc.pointer(t.videoSegment, 0);
    if (t.outputSelector == 0) openPrintFile(t);
    t.printReportsOnScreen = true;  // from here on standard error is not in sight
    placeHardwareCursor(t.pc, 50, 25);
    con.write(kHint);
    // Must precede the start-up string: refuseAbsentPort ends the run before any byte is sent.
    if (!installSerialDriver(t, t.currentPort)) refuseAbsentPort(t);
    // Unmarked ports get even the default ","; a marked one needs startupStringLoaded.
    if (t.startupStringLoaded || !t.startupStringOnlyFromFile[size_t(t.currentPort)])
        for (uint8_t b : t.macroStrings[0]) sendByte(t, b);
    if (t.startInSetup) runSetupMode(t);
}

}  // namespace zemu
