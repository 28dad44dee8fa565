// Interim: only the rule rows and the macros. The full default tables
// replace this.
#include "control/keyboard_translation.h"

namespace zemu {

KeyboardState::KeyboardState() {
    for (int k = 0; k < 256; ++k) {
        const uint8_t dg[2] = {0x1E, uint8_t(k)};
        const uint8_t ansi[2] = {0x1B, uint8_t(k)};
        KeyTableDg[size_t(k)].assign(dg, 2);
        KeyTableAnsi[size_t(k)].assign(ansi, 2);
    }
    macroStrings[0].assign(",");
    macroStrings[1].assign("++++\rATDT");
}

std::string_view keyDefinition(const Terminal& t, uint8_t k) {
    return t.terminalType == 0 ? t.KeyTableAnsi[k].view() : t.KeyTableDg[k].view();
}

const PString<80>& macroForKey(const Terminal& t, uint8_t k) { return t.macroStrings[size_t(k - 119)]; }

bool isQuitDefinition(const Terminal& t, std::string_view definition) {
    return definition == t.quitDefinition.view();
}

}  // namespace zemu
