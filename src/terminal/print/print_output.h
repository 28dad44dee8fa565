// The print destination: LPTn through the BIOS printer service, COMn
// through the BIOS serial service, or a named file or device.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "terminal/state/diagnostics_state.h"
#include "terminal/state/print_state.h"
#include "terminal/state/screen_state.h"

namespace zemu {

struct Terminal;

// What the print output reaches: its own state and the machine's services;
// for a failure, row 25 of the screen and the message classes; and the
// program's data, which the machine gives back to the end routine.
struct PrintOutput {
    PrintOutput(Terminal& t);  // NOLINT(google-explicit-constructor): the terminal hands over these parts
    PrintState& print;
    ScreenState& screen;
    DiagnosticsState& diagnostics;
    pc::Machine& pc;
    void* program;
};

void printByte(PrintOutput out, uint8_t c);
// Binds printFile to outputName and opens it for appending: the name must
// be an existing file or a device. A file still open is closed first.
// Returns false (after reporting it) when it could not be opened.
bool openPrintFile(PrintOutput out);
// Writes a disk file's buffered bytes now, keeping it open.
void flushPrintFile(PrintOutput out);
// Writes what is buffered and closes; nothing happens when it is not open.
void closePrintFile(PrintOutput out);

}  // namespace zemu
