// The machine binding's long options (--com1=..., --headless, ...). Every
// other argument is handed to the program's own command line.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/lines/key_set.h"
#include "terminal/program.h"

namespace zemu::host {

struct Options {
    std::array<std::string, 5> com{};   // 1..4: connection text, empty for none
    std::array<std::string, 5> lpt{};   // 1..4
    bool headless = false;
    bool mono = false;
    bool exitOnEof = false;
    bool readBack = false;              // row-25 and status read-back to exec: programs too
    bool noHostKeys = false;            // the host cannot program keys
    bool reconnect = false;             // network lines and serial devices come back
    bool exact = false;                 // one interrupt per received byte, as on the PC
    std::string keysFile;
    std::string sentFile;
    std::string logFile;                // --log: every byte received on COM1
    std::string textLogFile;            // --log-text: rows as they leave the screen
    size_t scrollbackRows = 10000;      // 0: none kept
    bool dumpScrollback = false;        // --dump=text starts with the scrollback
    std::string dump;                   // "", "text", "cells", "html", "png"
    std::string dumpFile;               // empty: standard output
    std::string shell;
    std::optional<KeySet> keySet;       // unset: COM1's connection decides
    bool window = false;                // a desktop window of its own
    int scale = 0;                      // the window's; 0: chosen to fit
    std::string windowShot;             // PNG of the window's last frame
    std::vector<std::string> programArguments;
    std::optional<TerminalType> terminalType;  // --type
    bool userDefinitionFile = true;       // read the user's zemu.def first
    bool help = false;
    bool version = false;
};

// Returns an empty string on success, else one line naming the bad argument.
std::string parseOptions(int argc, const char* const* argv, Options& out);
std::string usage();

}  // namespace zemu::host
