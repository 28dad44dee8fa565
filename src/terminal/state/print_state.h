// Data of the print output: the destination and the open print file.
#pragma once
#include <array>
#include <cstdint>

#include "pc/types.h"
#include "terminal/state/pascal_string.h"

namespace zemu {

// The print destination.
struct PrintFile {
    bool open = false;
    bool device = false;
    uint16_t handle = 0;
    std::array<uint8_t, 128> buffer{};
    uint8_t count = 0;
    bool failed = false;     // a failure was already reported
};

struct PrintState {
    int16_t outputSelector = 1;
    PString<22> outputName{"LPT1"};
    PrintFile printFile{};
    // Once start-up is over, print failures are shown on row 25 instead
    // of standard error.
    bool printReportsOnScreen = false;
    // Writes a disk file's buffered bytes on every end path.
    pc::FarPtr printEndHandler{};
    pc::FarPtr printOldEndHandler{};
};

}  // namespace zemu
