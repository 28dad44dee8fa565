// The DOS shell escape: the screen set aside while a command shell runs.
#pragma once
#include "terminal/state/terminal.h"

namespace zemu {

void shellEscape(Terminal& t);

}  // namespace zemu
