// Interim: plain warnings only; the message classes come later.
#include "diagnostics/diagnostics.h"

namespace zemu {

void initDiagnostics(Terminal&) {}

void writeToHandle(Terminal& t, uint16_t handle, std::string_view text) {
    uint16_t written = 0;
    t.lastDosError = t.pc.dosWrite(handle, reinterpret_cast<const uint8_t*>(text.data()),
                                   uint16_t(text.size()), written);
}

void reportAtLevel(Terminal& t, std::string_view text, uint8_t) {
    std::string line = "\t --> Warning: ";
    line += text;
    line += "\r\n";
    writeToHandle(t, 2, line);
    // A status that is already set is kept. Otherwise a lastDosError of 5 gives 5, while 0 or 1
    // gives 1; the write above must come first because it sets lastDosError.
    if (t.exitStatus == 0) t.exitStatus = t.lastDosError > 1 ? t.lastDosError : 1;
}

void reportMessage(Terminal& t, std::string_view text) { reportAtLevel(t, text, t.messageClass2); }

}  // namespace zemu
