#include "terminal/keyboard/keyboard_translation.h"

namespace zemu {

std::string_view keyDefinition(const KeyboardState& keys, uint8_t terminalType, uint8_t k) {
    return terminalType == 0 ? keys.KeyTableAnsi[k].view() : keys.KeyTableDg[k].view();
}

std::string_view macroForKey(const KeyboardState& keys, uint8_t k) {
    if (!isMacroKey(k)) return {};
    return keys.macroStrings[size_t(k - (kFirstMacroKey - 1))].view();
}

bool isQuitDefinition(const KeyboardState& keys, std::string_view definition) {
    return definition == keys.quitDefinition.view();
}

bool isQuitKey(const KeyboardState& keys, uint8_t terminalType, uint8_t k) {
    // Host bytes must never be able to end the user's session.
    if (terminalType != 0 && keys.hostDefinedKeys[k]) return false;
    return isQuitDefinition(keys, keyDefinition(keys, terminalType, k));
}

}  // namespace zemu
