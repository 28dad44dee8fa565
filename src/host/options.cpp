#include "host/options.h"

namespace zemu::host {

namespace {
bool valueOf(const std::string& arg, const std::string& name, std::string& value) {
    if (arg.rfind(name + "=", 0) != 0) return false;
    value = arg.substr(name.size() + 1);
    return true;
}
}  // namespace

std::string oneLine(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out += c;
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string parseOptions(int argc, const char* const* argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            o.programArguments.push_back(a);
            continue;
        }
        std::string v;
        bool matched = false;
        for (int n = 1; n <= 4 && !matched; ++n) {
            if (valueOf(a, "--com" + std::to_string(n), v)) {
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
        else if (a == "--help") o.help = true;
        else if (a == "--version") o.version = true;
        else if (valueOf(a, "--keys", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.keysFile = v;
        } else if (valueOf(a, "--sent", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.sentFile = v;
        } else if (valueOf(a, "--key-set", v)) {
            o.keySet = keySetNamed(v);
            if (!o.keySet) return "zemu: " + oneLine(a) + ": --key-set takes unix or dasher";
        } else if (valueOf(a, "--shell", v)) {
            o.shell = v;
        } else if (valueOf(a, "--dump", v)) {
            if (v != "text" && v != "cells" && v != "html" && v != "png")
                return "zemu: " + oneLine(a) + ": --dump takes text, cells, html or png";
            o.dump = v;
        } else if (valueOf(a, "--dump-file", v)) {
            if (v.empty()) return "zemu: " + oneLine(a) + ": a file name is missing after '='";
            o.dumpFile = v;
        } else {
            return "zemu: unknown option " + oneLine(a) + " (try --help)";
        }
    }
    return {};
}

std::string usage() {
    return "usage: zemu [options] [DOS switches and definition files]\n"
           "  --com1=LINE .. --com4=LINE  connect a COM port to\n"
           "                                exec:COMMAND      a program (exec: alone: your shell,\n"
           "                                                  the default for COM1)\n"
           "                                telnet:HOST[:PORT] a telnet host\n"
           "                                tcp:HOST:PORT     a raw TCP connection\n"
           "                                /dev/ttyS0 ...    a serial device\n"
           "                                file:PATH         a capture, replayed\n"
           "  --lpt1=DEST .. --lpt4=DEST  printer: a file (appended to) or |COMMAND;\n"
           "                              LPT1 defaults to ./zemu-print.txt\n"
           "  --headless                  do not use the terminal; for replays and tests\n"
           "  --key-set=unix|dasher       the keys Unix programs know (the default on exec:)\n"
           "                              or a DASHER keyboard's (on other lines)\n"
           "  --keys=FILE                 type the keys of a key script\n"
           "  --sent=PATH                 record every byte sent on COM1\n"
           "  --exit-on-eof               end once all input is used up\n"
           "  --dump=text|cells|html|png  print the screen at the end\n"
           "  --dump-file=PATH            write the dump to PATH instead of standard output\n"
           "  --mono                      monochrome display adapter\n"
           "  --shell=COMMAND             what the shell escape runs\n";
}

}  // namespace zemu::host
