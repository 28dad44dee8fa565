// The print destination: LPTn through the BIOS printer service, COMn
// through the BIOS serial service, or a named file or device.
#pragma once
#include <cstdint>

#include "control/terminal.h"

namespace zemu {

void printByte(Terminal& t, uint8_t c);
// Binds printFile to outputName and opens it for appending. Returns false
// when it could not be opened.
bool openPrintFile(Terminal& t);
void closePrintFile(Terminal& t);

}  // namespace zemu
