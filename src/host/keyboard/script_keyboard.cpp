/*
 * Parses a whole key script into a queue when constructed, so a bad token throws before any key is
 * delivered. Quoted text gives one key per byte, other tokens go through keyByName, and readKey
 * hands the keys out in order.
 */
#include "host/keyboard/script_keyboard.h"

#include <cctype>
#include <stdexcept>

#include "host/keyboard/key_names.h"

namespace zemu::host {

ScriptKeyboard::ScriptKeyboard(const std::string& script) {
    size_t i = 0;
    while (i < script.size()) {
        if (std::isspace(static_cast<unsigned char>(script[i]))) {
            ++i;
            continue;
        }
        if (script[i] == '"') {
            size_t j = i + 1;
            for (; j < script.size() && script[j] != '"'; ++j) {
                char c = script[j];
                // A backslash takes the next character literally, so \n gives the letter n and not
                // a line end.
                if (c == '\\' && j + 1 < script.size()) c = script[++j];
                keys_.push_back(pc::KeyCode{static_cast<uint8_t>(c), 0});
            }
            if (j >= script.size()) throw std::runtime_error("unterminated text in key script: " + script.substr(i));
            // No blank is needed after the closing quote: "ab"Enter gives a, b and Enter.
            i = j + 1;
            continue;
        }
        size_t j = i;
        while (j < script.size() && !std::isspace(static_cast<unsigned char>(script[j]))) ++j;
        std::string token = script.substr(i, j - i);
        auto k = keyByName(token);
        if (!k) throw std::runtime_error("unknown key in key script: " + token);
        keys_.push_back(*k);
        i = j;
    }
}

bool ScriptKeyboard::readKey(pc::KeyCode& key) {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
}

}  // namespace zemu::host
