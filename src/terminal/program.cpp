/*
 * Builds the terminal state from the machine and the start options, then gives the host a narrow
 * view of it; run does not come back, since runProgram never returns.
 */
#include "terminal/program.h"

#include "terminal/main_loop.h"
#include "terminal/state/terminal.h"

namespace zemu {

Program::Program(pc::Machine& machine, const ProgramOptions& options) : terminal_(std::make_unique<Terminal>(machine)) {
    Terminal& t = *terminal_;
    t.terminalType = options.terminalType;
    t.exitOnEof = options.exitOnEof;
    t.hostKeyProgramming = options.hostKeyProgramming;
    t.startupStringOnlyFromFile = options.startupStringOnlyFromFile;
}

// Defined here, where Terminal is a complete type: unique_ptr needs that to delete it.
Program::~Program() = default;

void Program::run() { runProgram(*terminal_); }

std::string_view Program::terminalTypeName() const { return zemu::terminalTypeName(terminal_->terminalType); }

// A currentPort that is no COM port is reported as 1.
int Program::currentPort() const { return isComPort(terminal_->currentPort) ? terminal_->currentPort : 1; }

void Program::setRowObserver(ScreenRowObserver* observer) { terminal_->rowObserver = observer; }

std::string_view Program::programFileName() const { return terminal_->programFileName.view(); }

}  // namespace zemu
