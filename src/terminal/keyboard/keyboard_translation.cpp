/*
 * Looks extended key codes up in the tables of KeyboardState. The views returned borrow those
 * tables' storage, so keys must outlive them.
 */
#include "terminal/keyboard/keyboard_translation.h"

namespace zemu {

std::string_view keyDefinition(const KeyboardState& keys, TerminalType type, uint8_t k) {
    return type == TerminalType::Ansi ? keys.KeyTableAnsi[k].view() : keys.KeyTableDg[k].view();
}

std::string_view macroForKey(const KeyboardState& keys, uint8_t k) {
    if (!isMacroKey(k)) return {};
    // Slot 0 is skipped: code 120 reads macroStrings[1], code 128 macroStrings[9].
    return keys.macroStrings[size_t(k - (kFirstMacroKey - 1))].view();
}

bool isQuitDefinition(const KeyboardState& keys, std::string_view definition) {
    return definition == keys.quitDefinition.view();
}

bool isQuitKey(const KeyboardState& keys, TerminalType type, uint8_t k) {
    // Host bytes must never be able to end the user's session.
    if (type != TerminalType::Ansi && keys.hostDefinedKeys[k]) return false;
    return isQuitDefinition(keys, keyDefinition(keys, type, k));
}

}  // namespace zemu
