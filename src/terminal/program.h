// The terminal program as the host sees it: the options it starts with, and
// what the host needs to know of it while it runs. The host reaches the
// program through this face alone.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "terminal/state/key_codes.h"
#include "terminal/state/screen_rows.h"
#include "terminal/state/terminal_type.h"

namespace zemu {

namespace pc {
class Machine;
}
struct Terminal;

struct ProgramOptions {
    TerminalType terminalType = TerminalType::D460;
    // End at the first idle call once every input has ended (replays).
    bool exitOnEof = false;
    // Off: the host's key programming (RS 7Ch, RS U) is consumed and changes nothing.
    bool hostKeyProgramming = true;
    // The ports (1..4) whose host is a program or a network peer, which would
    // take a start-up string for typed input: they get one only when a
    // definition file sets it.
    std::array<bool, 5> startupStringOnlyFromFile{};
};

class Program {
public:
    Program(pc::Machine& machine, const ProgramOptions& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up, then the main loop, inside Machine::run: the program ends
    // through the machine's exit service.
    void run();
    // The name of the terminal type emulated now: what a telnet line offers.
    std::string_view terminalTypeName() const;
    // The COM port (1..4) the terminal talks to the host on now.
    int currentPort() const;
    // The DOS name of the program's own file, which the set-up save command opens.
    std::string_view programFileName() const;
    // Told of the rows that scroll off the top or are erased whole; nullptr: nobody.
    void setRowObserver(ScreenRowObserver* observer);

private:
    std::unique_ptr<Terminal> terminal_;
};

}  // namespace zemu
