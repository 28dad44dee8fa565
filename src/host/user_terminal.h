// What the user's terminal description (TERM) says zemu needs to know:
// colours, the key sequences, the cursor style strings and the bytes that
// leave the full-screen state.
#pragma once
#include <string>
#include <vector>

#include "host/key_decoder.h"

namespace zemu::host {

struct UserTerminal {
    std::string name;
    int colours = 0;
    int pairs = 0;
    std::vector<KeyDecoder::Sequence> keys;
    std::string cursorStyle;  // Ss with one parameter (DECSCUSR), empty when absent
    std::string cursorReset;  // Se
    std::string leaveFullScreen;  // sgr0, cnorm, rmcup
};

// Throws std::runtime_error naming TERM when there is no usable description.
UserTerminal readUserTerminal(int fd);

}  // namespace zemu::host
