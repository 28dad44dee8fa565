/*
 * Decodes UTF-8 text and maps each character to the key code it types, or to nothing.
 */
#include "host/text/paste_text.h"

#include "host/text/cp437.h"

namespace zemu::host {

std::string pasteCodes(std::string_view text) {
    std::string out;
    char32_t previous = 0;
    for (char32_t c : fromUtf8(text)) {
        // The CR has already given Enter, so its LF is skipped; storing that LF lets CR LF LF give
        // two Enters, not one.
        if (c == '\n' && previous == '\r') {
            previous = c;
            continue;
        }
        previous = c;
        if (c == '\r' || c == '\n') {
            out += char(13);
        } else if (c == '\t') {
            out += char(9);
        } else if (c >= 0x20 && c != 0x7F) {
            const int code = typedCp437(c);
            // The glyphs of control codes stay glyphs: they would press keys.
            if (code >= 0x20 && code != 0x7F) out += char(code);
        }
    }
    return out;
}

}  // namespace zemu::host
