// The terminal program's process-wide state: the settings block and the
// run-time state of every subsystem, in one object bound to one model PC.
// Tests make a fresh one.
#pragma once
#include "pc/machine.h"
#include "terminal/state/diagnostics_state.h"
#include "terminal/state/emulation_state.h"
#include "terminal/state/keyboard_state.h"
#include "terminal/state/print_state.h"
#include "terminal/state/screen_state.h"
#include "terminal/state/serial_state.h"
#include "terminal/state/session_state.h"
#include "terminal/state/setup_state.h"

namespace zemu {

struct Terminal : SessionState,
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
