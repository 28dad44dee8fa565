// Builds the peripherals from the command line, plugs them into the model
// PC and runs the terminal program.
#pragma once

namespace zemu::host {

int runZemu(int argc, const char* const* argv);

}  // namespace zemu::host
