/*
 * Turns a run of screen cells into UTF-8 text, and passes text to and from the desktop through
 * SDL.
 */
#include "host/window/clipboard.h"

#include <SDL_clipboard.h>
#include <SDL_stdinc.h>

#include "host/text/cp437.h"

namespace zemu::host::window {

std::string selectionText(const uint8_t* page, const Selection& s) {
    std::string out;
    const int first = s.first(), last = s.last();
    // Cells 85 to 170 give row 1 from column 5 to 79, then row 2 from column 0 to 10.
    for (int row = first / 80; row <= last / 80; ++row) {
        const int from = row == first / 80 ? first % 80 : 0;
        const int to = row == last / 80 ? last % 80 : 79;
        std::string line;
        size_t kept = 0;  // bytes up to the last character that is not a blank
        for (int col = from; col <= to; ++col) {
            const uint8_t code = page[size_t(row * 80 + col) * 2];
            line += utf8(kCp437[code]);
            // Code 0 counts as a blank too; kept counts bytes because one character can take
            // several in UTF-8.
            if (code != ' ' && code != 0) kept = line.size();
        }
        line.resize(kept);
        out += line;
        if (row < last / 80) out += '\n';
    }
    return out;
}

void copyToDesktop(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
    SDL_SetPrimarySelectionText(text.c_str());
}

std::string desktopText(bool primary) {
    char* t = primary ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
    std::string out = t ? t : "";
    // SDL hands over a copy that the caller must free; null is allowed.
    SDL_free(t);
    return out;
}

}  // namespace zemu::host::window
