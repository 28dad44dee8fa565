// The print destination: LPTn through the BIOS printer service, COMn
// through the BIOS serial service, or a named file or device.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

void printByte(Terminal& t, uint8_t c);
// Binds printFile to outputName and opens it for appending: the name must
// be an existing file or a device. A file still open is closed first.
// Returns false (after reporting it) when it could not be opened.
bool openPrintFile(Terminal& t);
// Writes a disk file's buffered bytes now, keeping it open.
void flushPrintFile(Terminal& t);
// Writes what is buffered and closes; nothing happens when it is not open.
void closePrintFile(Terminal& t);

}  // namespace zemu
