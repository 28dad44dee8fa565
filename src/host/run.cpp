#include "host/run.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "control/main_loop.h"
#include "control/terminal.h"
#include "host/curses_display.h"
#include "host/dump.h"
#include "host/file_line.h"
#include "host/headless_display.h"
#include "host/key_decoder.h"
#include "host/options.h"
#include "host/posix_host.h"
#include "host/script_keyboard.h"
#include "host/signals.h"
#include "host/terminal_keyboard.h"

namespace zemu::host {

namespace {
std::unique_ptr<pc::Line> makeLine(const std::string& spec) {
    if (spec.rfind("file:", 0) == 0) return std::make_unique<FileLine>(spec.substr(5));
    throw std::runtime_error("unknown connection '" + spec + "' (use file:PATH)");
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read key script " + path + ": " + std::strerror(errno));
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

int runZemu(int argc, const char* const* argv) {
    Options o;
    if (std::string err = parseOptions(argc, argv, o); !err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    bool interactive = !o.headless;
    if (interactive && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
        std::fprintf(stderr, "zemu: standard input and output must be a terminal (use --headless for replays)\n");
        return 2;
    }
    try {
        SignalEvents signals;
        PosixHost host;
        host.shellCommand = o.shell;
        host.extraWaitFd = signals.fd();
        std::unique_ptr<CursesDisplay> curses;
        HeadlessDisplay headless;
        pc::Display* display = &headless;
        if (interactive) {
            curses = std::make_unique<CursesDisplay>(STDIN_FILENO, STDOUT_FILENO, o.mono);
            display = curses.get();
        }
        std::unique_ptr<pc::Keyboard> keyboard;
        if (!o.keysFile.empty()) keyboard = std::make_unique<ScriptKeyboard>(readWholeFile(o.keysFile));
        else if (curses)
            keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, KeyDecoder(curses->keySequences(), curses->utf8()));
        else keyboard = std::make_unique<NoKeyboard>();
        SignalKeyboard keys(*keyboard, signals);
        if (curses) {
            keys.onResize = [&] { curses->resized(); };
            keys.onStop = [&] {
                curses->pause();
                ::raise(SIGSTOP);
                curses->repaint();
            };
            keys.onContinue = [&] { curses->repaint(); };
        }
        std::array<std::unique_ptr<pc::Line>, 5> lines;
        std::unique_ptr<RecordingLine> recorder;
        pc::Machine machine(host, *display, keys);
        machine.setMonochrome(o.mono || (curses && curses->monochrome()));
        for (int n = 1; n <= 4; ++n) {
            if (o.com[size_t(n)].empty()) continue;
            lines[size_t(n)] = makeLine(o.com[size_t(n)]);
            pc::Line* line = lines[size_t(n)].get();
            if (n == 1 && !o.sentFile.empty()) {
                recorder = std::make_unique<RecordingLine>(*line, o.sentFile);
                line = recorder.get();
            }
            machine.attachLine(n, line);
        }
        machine.setArguments(o.programArguments);
        Terminal t(machine);
        t.exitOnEof = o.exitOnEof;
        std::array<uint8_t, pc::kPageBytes> snapshot{};
        int snapCol = 0, snapRow = 0;
        machine.onEnding = [&] {
            std::memcpy(snapshot.data(), machine.textPage(), snapshot.size());
            pc::Regs r;
            r.ax = 0x0300;
            machine.int10(r);
            snapCol = r.dl();
            snapRow = r.dh();
        };
        int code = machine.run([&] { runProgram(t); });
        if (curses) curses->end();  // the user's terminal first, then anything printed
        std::string out;
        if (o.dump == "text") out = dumpText(snapshot.data());
        else if (o.dump == "cells") out = dumpCells(snapshot.data(), snapCol, snapRow);
        if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zemu: %s\n", e.what());
        return 2;
    }
}

}  // namespace zemu::host
