/*
 * Escapes control bytes one at a time and lets the other bytes through.
 */
#include "host/text/one_line.h"

namespace zemu::host {

std::string oneLine(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 whole; ESC (0x1B) becomes \x1b.
        if (b >= 0x20 && b != 0x7F) {
            out += c;
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace zemu::host
