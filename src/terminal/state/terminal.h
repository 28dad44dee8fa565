// The terminal program's process-wide state: the settings block and the
// run-time state of every subsystem, in one object bound to one model PC.
// Tests make a fresh one.
#pragma once
#include <array>
#include <cstdint>

#include "pc/machine.h"
#include "terminal/state/diagnostics_state.h"
#include "terminal/state/emulation_state.h"
#include "terminal/state/keyboard_state.h"
#include "terminal/state/screen_state.h"
#include "terminal/state/serial_state.h"
#include "terminal/state/setup_state.h"

namespace zemu {

struct ControlState {
    uint16_t savedCursorShape = 0;
    uint8_t startInSetup = 0;
    // Machine binding: end at the first idle call once every input has ended.
    bool exitOnEof = false;
    // Machine binding: the ports (1..4) whose host is a program or a network
    // peer, which would take a start-up string for typed input: they get
    // one only when a definition file sets it.
    std::array<bool, 5> startupStringOnlyFromFile{};
    bool startupStringLoaded = false;  // a definition file set entry 10
};

struct Terminal : ControlState,
                  KeyboardState,
                  SerialState,
                  PrintState,
                  ScreenState,
                  EmulationState,
                  SetupState,
                  DiagnosticsState {
    explicit Terminal(pc::Machine& machine) : pc(machine) { page = pc.pointer(videoSegment, 0); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    pc::Machine& pc;
};

}  // namespace zemu
