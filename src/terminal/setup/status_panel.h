// The set-up status panel and the save command.
#pragma once
#include "terminal/state/terminal.h"

namespace zemu {

// What the Write command names: the settings, the saved pages, or both.
enum class SaveSelection : char {
    Config = 'C',
    Screen = 'S',
    Both = 'B',
};

void drawSetupStatus(Terminal& t);
// Saving is not provided: this says so and only checks that the program's
// own file can be opened.
void saveConfiguration(Terminal& t, SaveSelection selection);

}  // namespace zemu
