// What the program keeps of its own run: the cursor shape to give back,
// the choices of start-up, and when to end.
#pragma once
#include <array>
#include <cstdint>

namespace zemu {

struct SessionState {
    uint16_t savedCursorShape = 0;
    uint8_t startInSetup = 0;  // nothing sets it; when on, start-up opens set-up mode once
    // Machine binding: end at the first idle call once every input has ended.
    bool exitOnEof = false;
    // Machine binding: the ports (1..4) whose host is a program or a network
    // peer, which would take a start-up string for typed input: they get
    // one only when a definition file sets it.
    std::array<bool, 5> startupStringOnlyFromFile{};
    bool startupStringLoaded = false;  // a definition file set entry 10
};

}  // namespace zemu
