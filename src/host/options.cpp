/*
 * Turns the command line into an Options and supplies the help text. parseOptions walks the
 * arguments once, left to right; valueOf splits the long options that carry a value, and what does
 * not begin with "--", apart from -h, is collected unchanged for the program's own command line.
 * The first bad argument ends the walk with a message. Rules about how options combine are checked
 * after the walk, so the order they were typed in does not matter.
 */
#include "host/options.h"

#include "host/text/one_line.h"

namespace zemu::host {

namespace {
// The error message for --scrollback spells this number out, and the length check there allows for
// its seven digits, so the three change together.
constexpr size_t kMaxScrollbackRows = 1000000;  // 160 MB of rows

// The '=' is part of what must match at the start, so --log does not claim --log-text=x, nor
// --dump claim --dump-file=x. "--log=" matches with an empty value, which the caller has to judge.
// Without a match value keeps what it had.
bool valueOf(const std::string& arg, const std::string& name, std::string& value) {
    if (arg.rfind(name + "=", 0) != 0) return false;
    value = arg.substr(name.size() + 1);
    return true;
}

std::string terminalTypeList() {
    std::string list;
    // The separator goes before each name but the first, so the list needs no trimming at its end.
    for (std::string_view name : terminalTypeNames) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}
}  // namespace

// Fills o as it goes, so after an error o holds whatever came before the bad argument. An option
// given twice keeps its last value. Asking for help does not stop the walk: "-h --bogus" still
// returns the error.
std::string parseOptions(int argc, const char* const* argv, Options& o) {
    // The window's options as typed, for an error about how they combine.
    std::string windowOnly;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h") {
            o.help = true;
            continue;
        }
        // A single dash or a slash is not an error here: /C2 or -x passes through in the order
        // typed. -h has to be tested before this, or it would be passed on as well.
        if (a.rfind("--", 0) != 0) {
            o.programArguments.push_back(a);
            continue;
        }
        std::string v;
        bool matched = false;
        // The port number is the array index itself, so --com2=x lands in com[2] and element 0
        // stays empty. --com5=x matches nothing here and ends as an unknown option.
        for (int n = 1; n <= 4 && !matched; ++n) {
            if (valueOf(a, "--com" + std::to_string(n), v)) {
                // An empty string in o.com means no connection was given, so "--com2=" is refused
                // instead of being stored as if it had never been typed.
                if (v.empty()) return "zemu: " + oneLine(a) + ": a connection is missing after '='";
                o.com[size_t(n)] = v;
                matched = true;
            } else if (valueOf(a, "--lpt" + std::to_string(n), v)) {
                if (v.empty()) return "zemu: " + oneLine(a) + ": a file or |command is missing after '='";
                o.lpt[size_t(n)] = v;
                matched = true;
            }
        }
        if (matched) continue;
        if (a == "--headless") o.headless = true;
        else if (a == "--mono") o.mono = true;
        else if (a == "--exit-on-eof") o.exitOnEof = true;
        else if (a == "--read-back") o.readBack = true;
        else if (a == "--no-host-keys") o.noHostKeys = true;
        else if (a == "--reconnect") o.reconnect = true;
        else if (a == "--exact") o.exact = true;
        else if (a == "--help") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--no-user-config") o.userDefinitionFile = false;
        else if (a == "--dump-scrollback") o.dumpScrollback = true;
        else if (valueOf(a, "--type", v)) {
            // An unknown name gives an empty optional, the same state as no --type at all; the
            // next line turns it into an error so that the two are not confused.
            o.terminalType = terminalTypeNamed(v);
            if (!o.terminalType) return "zemu: " + oneLine(a) + ": the terminal types are " + terminalTypeList();
        }
        else if (valueOf(a, "--keys", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.keysFile = v;
        } else if (valueOf(a, "--sent", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.sentFile = v;
        } else if (valueOf(a, "--log", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.logFile = v;
        } else if (valueOf(a, "--log-text", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.textLogFile = v;
        } else if (valueOf(a, "--scrollback", v)) {
            // The tests run in this order for a reason: with one to seven digits and nothing else,
            // std::stoul can neither throw nor meet a sign. 9999999 passes the first three and
            // fails on the limit; 00000010 is refused for its eight characters although its value
            // is small.
            if (v.empty() || v.size() > 7 || v.find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(v) > kMaxScrollbackRows)
                return "zemu: " + oneLine(a) + ": --scrollback takes a number of rows from 0 to 1000000";
            o.scrollbackRows = std::stoul(v);
        } else if (valueOf(a, "--key-set", v)) {
            // Only a recognised name leaves keySet set; unset has to keep meaning that COM1's
            // connection decides.
            o.keySet = keySetNamed(v);
            if (!o.keySet) return "zemu: " + oneLine(a) + ": --key-set takes unix or dasher";
        } else if (valueOf(a, "--shell", v)) {
            o.shell = v;
        } else if (valueOf(a, "--dump", v)) {
            // After this o.dump is one of these four words, or still empty when no dump was asked
            // for.
            if (v != "text" && v != "cells" && v != "html" && v != "png")
                return "zemu: " + oneLine(a) + ": --dump takes text, cells, html or png";
            o.dump = v;
        } else if (a == "--window") {
            o.window = true;
        } else if (valueOf(a, "--scale", v)) {
            // Two digits at most keep std::stoi from throwing. 0 is refused because scale 0
            // already stands for a size chosen to fit; 08 is taken as 8, and 17 is too large.
            if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1 ||
                std::stoi(v) > 16)
                return "zemu: " + oneLine(a) + ": --scale takes a whole number from 1 to 16";
            o.scale = std::stoi(v);
            // Remembered instead of checked at once, because --window may still follow: "--scale=2
            // --window" is valid.
            windowOnly = a;
        } else if (valueOf(a, "--window-shot", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.windowShot = v;
            windowOnly = a;
        } else if (valueOf(a, "--dump-file", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.dumpFile = v;
        } else {
            // Also reached by a value option typed without its '=' ("--log") and by a plain switch
            // given a value ("--mono=1").
            return "zemu: unknown option " + oneLine(a) + " (try --help)";
        }
    }
    // This also catches --dump-scrollback with no --dump at all, since o.dump is then empty.
    if (o.dumpScrollback && o.dump != "text") return "zemu: --dump-scrollback needs --dump=text";
    if (o.window && o.headless) return "zemu: --window and --headless cannot be used together";
    // Names the last window option typed, as only that one was kept.
    if (!o.window && !windowOnly.empty()) return "zemu: " + oneLine(windowOnly) + ": needs --window";
    return {};
}

// Written out by hand: the defaults, limits and type names here do not follow the code, so a new
// option or a changed default in Options needs its line here too.
std::string usage() {
    return "usage: zemu [options] [/Cn] [/B=RATE] [/M] [definition files]\n"
           "  --com1=LINE .. --com4=LINE  connect a COM port to\n"
           "                                exec:COMMAND      a program (exec: alone: your shell,\n"
           "                                                  the default for COM1)\n"
           "                                telnet:HOST[:PORT] a telnet host\n"
           "                                tcp:HOST:PORT     a raw TCP connection\n"
           "                                rfc2217:HOST:PORT a remote serial port (ser2net)\n"
           "                                /dev/ttyS0 ...    a serial device\n"
           "                                file:PATH         a capture, replayed\n"
           "  --lpt1=DEST .. --lpt4=DEST  printer: a file (appended to) or |COMMAND such as '|lpr';\n"
           "                              without one, a port has no printer\n"
           "  --reconnect                 bring back a telnet, TCP or rfc2217 connection that\n"
           "                              closed, or a serial device that went away\n"
           "  --type=TYPE                 start as ANSI, D2, D200, D210, D215, DG10, D410\n"
           "                              or D460 (the default)\n"
           "  --no-user-config            do not read your default definition file\n"
           "                              ($XDG_CONFIG_HOME/zemu/zemu.def, ~/.config/zemu/zemu.def)\n"
           "  --headless                  do not use the terminal; for replays and tests\n"
           "  --key-set=unix|dasher       the keys Unix programs know (the default on exec:)\n"
           "                              or a DASHER keyboard's (on other lines)\n"
           "  --keys=FILE                 type the keys of a key script\n"
           "  --sent=PATH                 record every byte sent on COM1\n"
           "  --log=PATH                  record every byte received on COM1 (a capture that\n"
           "                              --com1=file:PATH replays); made anew\n"
           "  --log-text=PATH             append each row's text as it leaves the screen, timed\n"
           "  --scrollback=N              keep N rows that scrolled off (10000; 0: none);\n"
           "                              Ctrl-Alt-PgUp/PgDn and the wheel page through them\n"
           "  --exit-on-eof               end once all input is used up\n"
           "  --read-back                 answer RS Z (row 25 and status read-back) to exec:\n"
           "                              programs too; it types text the host chose\n"
           "  --dump=text|cells|html|png  print the screen at the end\n"
           "  --dump-file=PATH            write the dump to PATH instead of standard output\n"
           "  --dump-scrollback           --dump=text starts with the rows of the scrollback\n"
           "  --window                    show the screen in a desktop window of its own\n"
           "  --scale=N                   the window's size: N times 640 x 400\n"
           "  --window-shot=PATH          write the window's last frame to PATH as PNG at the end\n"
           "  --mono                      monochrome display adapter\n"
           "  --no-host-keys              the host cannot program function keys\n"
           "  --exact                     receive one byte per interrupt, as the PC's UART\n"
           "                              does (slower; what the fast path is checked against)\n"
           "  --shell=COMMAND             what the shell escape runs\n"
           "  --version                   print the version and end\n"
           "  -h, --help                  print this and end\n"
           "/C2 selects COM2, /B=19.2 sets its rate (19200); a definition file sets keys,\n"
           "macros and line settings. See zemu(1).\n";
}

}  // namespace zemu::host
