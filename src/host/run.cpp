#include "host/run.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "control/main_loop.h"
#include "control/terminal.h"
#include "emulation/emulator.h"
#include "host/connections.h"
#include "host/curses_display.h"
#include "host/dump.h"
#include "host/screenshot_font.h"
#include "host/screenshot_html.h"
#include "host/screenshot_png.h"
#include "host/file_line.h"
#include "host/headless_display.h"
#include "host/key_decoder.h"
#include "host/key_set.h"
#include "host/options.h"
#include "host/posix_host.h"
#include "host/printer_sinks.h"
#include "host/program_arguments.h"
#include "host/script_keyboard.h"
#include "host/signals.h"
#include "host/terminal_keyboard.h"

namespace zemu::host {

namespace {
void writeWholeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

// The path of the running binary, or empty when the system does not say.
std::string ownExecutable() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return (n > 0 && size_t(n) < sizeof buf) ? std::string(buf, size_t(n)) : std::string();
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
    if (!o.dumpFile.empty() && o.dump.empty()) {
        std::fprintf(stderr, "zemu: --dump-file needs --dump=text, cells, html or png\n");
        return 2;
    }
    std::optional<BitmapFont> font;
    if (o.dump == "png") {
        std::string why;
        font = loadPsfFont(kDefaultScreenshotFont, why);
        if (!font) {
            std::fprintf(stderr, "zemu: --dump=png needs a console font: %s (Debian package console-data)\n", why.c_str());
            return 2;
        }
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
        // What printers and lines have to say goes to the standard error
        // when there is no screen: headless, or once the screen is gone.
        bool screenGone = !curses;
        auto notice = [display, &screenGone](const std::string& text) {
            if (screenGone) std::fprintf(stderr, "zemu: %s\n", oneLine(text).c_str());
            else display->notice(text);
        };
        std::array<std::unique_ptr<SpoolPrinter>, 5> printers;
        for (int n = 1; n <= 4; ++n) {
            std::string spec = o.lpt[size_t(n)];
            bool named = !spec.empty();
            if (!named && n == 1) spec = kDefaultPrintFile;
            if (!spec.empty()) printers[size_t(n)] = makePrinter(spec, "LPT" + std::to_string(n), notice, named);
        }
        pc::Machine machine(host, *display, keys);
        for (int n = 1; n <= 4; ++n) machine.attachPrinter(n, printers[size_t(n)].get());
        machine.setMonochrome(o.mono || (curses && curses->monochrome()));
        const Terminal* running = nullptr;  // set once the terminal exists
        ConnectionContext connection;
        connection.notice = notice;
        connection.terminalType = [&running] {
            uint8_t type = running ? running->terminalType : 7;
            return std::string(terminalTypeNames[type < terminalTypeNames.size() ? type : 7]);
        };
        // Without a COM1 connection the terminal runs the user's shell.
        if (o.com[1].empty() && !o.headless) o.com[1] = "exec:";
        // One key set for every line: the key tables are the terminal's.
        const ChosenKeySet keySet = chooseKeySet(o.keySet, o.com[1]);
        if (keySet.missing) notice("the Unix key set is not installed: the keys are a DASHER keyboard's");
        connection.keySet = keySet.keys;
        // Programs are started last: a connection that fails ends zemu before
        // any program has run.
        for (bool programs : {false, true}) {
            for (int n = 1; n <= 4; ++n) {
                const std::string& spec = o.com[size_t(n)];
                if (spec.empty() || (spec.rfind("exec:", 0) == 0) != programs) continue;
                lines[size_t(n)] = makeConnection(spec, connection);
            }
        }
        // Only once every connection is made: a refused start leaves the record as it was.
        for (int n = 1; n <= 4; ++n) {
            pc::Line* line = lines[size_t(n)].get();
            if (!line) continue;
            if (n == 1 && !o.sentFile.empty()) {
                recorder = std::make_unique<RecordingLine>(*line, o.sentFile);
                line = recorder.get();
            }
            machine.attachLine(n, line);
        }
        std::vector<std::string> arguments = o.programArguments;
        // First, so that the user's definition files can change any key of it.
        if (!keySet.file.empty()) arguments.insert(arguments.begin(), keySet.file);
        machine.setArguments(bindProgramArguments(arguments, machine));
        Terminal t(machine);
        running = &t;
        // A local program would take the start-up string for typed input (a
        // stray "," at the shell prompt); a definition file can still set one.
        if (o.com[1].rfind("exec:", 0) == 0) t.macroStrings[0].clear();
        // The program's own DOS name, in the current directory, is this binary.
        host.ownProgram = ownExecutable();
        if (!host.ownProgram.empty()) machine.setFileAlias(t.programFileName.str(), host.ownProgramFile());
        t.exitOnEof = o.exitOnEof;
        machine.setEndWhenInputEnds(o.exitOnEof);
        std::array<uint8_t, pc::kPageBytes> snapshot{};
        pc::ScreenView shot;
        shot.page = snapshot.data();
        shot.monochrome = machine.monochrome();
        machine.onEnding = [&] {
            std::memcpy(snapshot.data(), machine.textPage(), snapshot.size());
            pc::Regs r;
            r.ax = 0x0300;
            machine.int10(r);
            shot.cursorCol = r.dl();
            shot.cursorRow = r.dh();
            shot.cursorShape = r.cx;
        };
        int code = machine.run([&] { runProgram(t); });
        if (curses) curses->end();  // the user's terminal first, then anything printed
        screenGone = true;
        std::string out;
        if (o.dump == "text") out = dumpText(snapshot.data());
        else if (o.dump == "cells") out = dumpCells(snapshot.data(), shot.cursorCol, shot.cursorRow);
        else if (o.dump == "html") out = screenshotHtml(shot);
        else if (o.dump == "png") out = screenshotPng(shot, *font);
        if (!o.dumpFile.empty()) writeWholeFile(o.dumpFile, out);
        else if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zemu: %s\n", oneLine(e.what()).c_str());
        return 2;
    }
}

}  // namespace zemu::host
