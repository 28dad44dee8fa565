// Interim: printable bytes only.
#include "emulation/ansi.h"

#include "screen/text_page.h"

namespace zemu {

void emulateAnsiByte(Terminal& t, uint8_t b) {
    if (b < 0x20 || b == 0x7F) return;
    putChar(t, b);
    if (t.cursorCol < t.rightMargin) ++t.cursorCol;
}

}  // namespace zemu
