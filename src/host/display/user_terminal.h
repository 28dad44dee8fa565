// What the user's terminal description (TERM) says zemu needs to know:
// whether it can place the cursor, its colours, the key sequences and the
// cursor style strings, the mouse reports.
#pragma once
#include <string>
#include <vector>

#include "host/keyboard/key_decoder.h"

namespace zemu::host {

struct UserTerminal {
    std::string name;
    bool canPlaceCursor = false;  // cup: without it there is no full-screen drawing
    int colours = 0;
    int pairs = 0;
    std::vector<KeyDecoder::Sequence> keys;
    std::string cursorStyle;  // Ss with one parameter (DECSCUSR), empty when absent
    std::string cursorReset;  // Se
    // Turn the terminal's mouse reports on and off (XM, else the xterm
    // form where kmous says the terminal reports): empty when it has none.
    std::string mouseOn, mouseOff;
};

// Throws std::runtime_error naming TERM when there is no usable description.
UserTerminal readUserTerminal(int fd);

}  // namespace zemu::host
