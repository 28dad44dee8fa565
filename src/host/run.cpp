#include "host/run.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "host/display/curses_display.h"
#include "host/display/headless_display.h"
#include "host/display/held_reports.h"
#include "host/display/scrollback.h"
#include "host/display/scrollback_view.h"
#include "host/keyboard/key_decoder.h"
#include "host/keyboard/script_keyboard.h"
#include "host/keyboard/terminal_keyboard.h"
#include "host/lines/connections.h"
#include "host/lines/file_line.h"
#include "host/lines/key_set.h"
#include "host/lines/session_log.h"
#include "host/options.h"
#include "host/os/log_file.h"
#include "host/os/posix_host.h"
#include "host/os/program_arguments.h"
#include "host/os/signals.h"
#include "host/os/user_definition_file.h"
#include "host/printers/printer_sinks.h"
#include "host/snapshot/dump.h"
#include "host/snapshot/output_writer.h"
#include "host/snapshot/screenshot_font.h"
#include "host/snapshot/screenshot_html.h"
#include "host/snapshot/screenshot_png.h"
#include "host/snapshot/text_log.h"
#include "host/text/one_line.h"
#include "host/window/window_session.h"
#include "terminal/program.h"

namespace zemu::host {

namespace {
// The path of the running binary, or empty when the system does not say.
std::string ownExecutable() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return (n > 0 && size_t(n) < sizeof buf) ? std::string(buf, size_t(n)) : std::string();
}

// A key script of any length would be typed for ever: one far beyond what
// anybody types is refused rather than read without end (/dev/zero).
constexpr std::streamsize kMaxKeyScript = 16 << 20;

std::string readKeyScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read key script " + path + ": " + std::strerror(errno));
    std::string text;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        if (std::streamsize(text.size()) > kMaxKeyScript)
            throw std::runtime_error("key script " + path + " is longer than 16 MiB");
    }
    if (in.bad()) throw std::runtime_error("cannot read key script " + path + ": " + std::strerror(errno));
    return text;
}

// The rows that leave the screen, to the scrollback and the text log.
class RowFanOut final : public ScreenRowObserver {
public:
    void add(ScreenRowObserver* o) {
        if (o) observers_.push_back(o);
    }
    bool empty() const { return observers_.empty(); }
    void rowScrolledOff(const uint8_t* row) override {
        for (ScreenRowObserver* o : observers_) o->rowScrolledOff(row);
    }
    void rowsErased(const uint8_t* rows, unsigned count) override {
        for (ScreenRowObserver* o : observers_) o->rowsErased(rows, count);
    }

private:
    std::vector<ScreenRowObserver*> observers_;
};

// The kept rows' text, oldest first, one line each.
std::string scrollbackText(const Scrollback& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) out += rowText(rows.row(i)) + "\n";
    return out;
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
    if (o.version) {
        std::printf("zemu %s\n", ZEMU_VERSION);
        return 0;
    }
    bool interactive = !o.headless && !o.window;
    if (interactive && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
        std::fprintf(stderr, "zemu: standard input and output must be a terminal (use --headless for replays)\n");
        return 2;
    }
    if (std::string refused = refusedDefinitionFile(o.programArguments); !refused.empty()) {
        std::fprintf(stderr, "zemu: %s\n", oneLine(refused).c_str());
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
        // Read before the signals are caught: nothing is taken yet, so a
        // break while it is read just ends zemu.
        std::optional<std::string> keyScript;
        if (!o.keysFile.empty()) keyScript = readKeyScript(o.keysFile);
        SignalEvents signals;
        // Ctrl-Alt-B, once the lines are made.
        std::function<void()> sendLineBreak;
        auto lineBreakKey = [&sendLineBreak] {
            if (sendLineBreak) sendLineBreak();
        };
        std::unique_ptr<window::WindowSession> win;
        if (o.window) win = window::openWindowSession({o.scale, lineBreakKey});
        std::unique_ptr<PosixHost> hostOwner = win ? win->makeHost() : std::make_unique<PosixHost>();
        PosixHost& host = *hostOwner;
        // Before the screen, so that it outlives it on every way out.
        HeldReports reports;
        host.standardError = [&reports](const uint8_t* data, size_t n) { return reports.standardError(data, n); };
        host.shellCommand = o.shell;
        host.events.signalFd = signals.fd();
        std::unique_ptr<CursesDisplay> curses;
        HeadlessDisplay headless;
        pc::Display* display = &headless;
        if (interactive) {
            curses = std::make_unique<CursesDisplay>(STDIN_FILENO, STDOUT_FILENO, o.mono);
            display = curses.get();
        }
        if (win) display = &win->display();
        // Rows are kept where they can be looked at, or dumped.
        std::unique_ptr<Scrollback> scrollback;
        std::unique_ptr<ScrollbackView> view;
        if (o.scrollbackRows > 0 && (interactive || win || o.dumpScrollback))
            scrollback = std::make_unique<Scrollback>(o.scrollbackRows);
        if (scrollback && (interactive || win)) {
            view = std::make_unique<ScrollbackView>(*display, *scrollback);
            if (curses) view->onShowing = [&curses](bool showing) { curses->reportWheel(showing); };
            display = view.get();
        }
        if (interactive || win) reports.holdOn(*display);
        std::unique_ptr<pc::Keyboard> keyboard;
        if (keyScript) keyboard = std::make_unique<ScriptKeyboard>(*keyScript);
        else if (curses) {
            auto terminalKeys =
                std::make_unique<TerminalKeyboard>(STDIN_FILENO, KeyDecoder(curses->keySequences(), curses->utf8()));
            terminalKeys->onLineBreak = lineBreakKey;
            keyboard = std::move(terminalKeys);
        }
        else keyboard = std::make_unique<NoKeyboard>();
        ScrollbackKeyboard viewKeys(win ? win->keyboard(*keyboard) : *keyboard, view.get());
        SignalKeyboard keys(viewKeys, signals);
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
        auto notice = [&reports](const std::string& text) { reports.notice(text); };
        // A printer only where the user names one: what the host prints
        // must never grow a file nobody asked for.
        std::array<std::unique_ptr<SpoolPrinter>, 5> printers;
        for (int n = 1; n <= 4; ++n) {
            const std::string& spec = o.lpt[size_t(n)];
            if (!spec.empty()) printers[size_t(n)] = makePrinter(spec, "LPT" + std::to_string(n), notice, true);
        }
        pc::Machine machine(host, host.events, *display, keys);
        for (int n = 1; n <= 4; ++n) machine.attachPrinter(n, printers[size_t(n)].get());
        machine.onNoPrinter = [&notice](int lpt) {
            std::string n = std::to_string(lpt);
            // Short enough for row 25 of an 80-column window.
            notice("LPT" + n + ": no printer, nothing is printed (use --lpt" + n + "=FILE or --lpt" + n + "='|lpr')");
        };
        machine.setMonochrome(o.mono || (curses && curses->monochrome()));
        // Without a COM1 connection the terminal runs the user's shell.
        if (o.com[1].empty() && !o.headless) o.com[1] = "exec:";
        ProgramOptions options;
        if (o.terminalType) options.terminalType = *o.terminalType;
        options.exitOnEof = o.exitOnEof;
        options.hostKeyProgramming = !o.noHostKeys;
        for (int n = 1; n <= 4; ++n) options.startupStringOnlyFromFile[size_t(n)] = typesAtAPrompt(o.com[size_t(n)]);
        Program program(machine, options);
        std::optional<LogFile> textLogFile;
        std::optional<TextLog> textLog;
        if (!o.textLogFile.empty()) {
            textLogFile.emplace(o.textLogFile, LogFile::Start::Append, "the text log", notice);
            textLog.emplace(*textLogFile);
        }
        RowFanOut rowObservers;
        rowObservers.add(scrollback.get());
        if (textLog) rowObservers.add(&*textLog);
        if (!rowObservers.empty()) program.setRowObserver(&rowObservers);
        ConnectionContext connection;
        connection.notice = notice;
        connection.breakWatch = signals.breakWatch();
        connection.reconnect = o.reconnect;
        connection.status = [&reports](const std::string& text) { reports.status(text); };
        connection.terminalType = [&program] { return std::string(program.terminalTypeName()); };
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
        std::optional<LogFile> sessionLogFile;
        std::unique_ptr<SessionLogLine> sessionLog;
        for (int n = 1; n <= 4; ++n) {
            pc::Line* line = lines[size_t(n)].get();
            if (!line) continue;
            if (n == 1 && !o.logFile.empty()) {
                sessionLogFile.emplace(o.logFile, LogFile::Start::Truncate, "the session log", notice);
                sessionLog = std::make_unique<SessionLogLine>(*line, *sessionLogFile);
                line = sessionLog.get();
            }
            if (n == 1 && !o.sentFile.empty()) {
                recorder = std::make_unique<RecordingLine>(*line, o.sentFile);
                line = recorder.get();
            }
            machine.attachLine(n, line);
            // Read-back returns text the host chose; a local program would
            // take it for typed input.
            if (o.com[size_t(n)].rfind("exec:", 0) == 0) machine.setReadBack(n, o.readBack);
        }
        if (!o.logFile.empty() && !lines[1]) notice("COM1 has no connection, so --log records nothing");
        sendLineBreak = [&] {
            int port = program.currentPort();
            std::string com = "COM" + std::to_string(port);
            pc::Line* line = machine.uart(port) ? machine.uart(port)->line() : nullptr;
            if (!line) return reports.status(com + " has no connection: no BREAK was sent");
            machine.uart(port)->flush();  // what was typed before goes first
            if (line->sendBreak()) return reports.status("BREAK sent on " + com);
            const std::string& spec = o.com[size_t(port)];
            const char* kind = spec.rfind("exec:", 0) == 0 ? "a program"
                               : spec.rfind("tcp:", 0) == 0 ? "raw TCP"
                               : spec.rfind("file:", 0) == 0 ? "a capture"
                                                             : nullptr;
            reports.status(kind ? com + " (" + kind + ") has no BREAK: nothing was sent"
                                : com + ": no BREAK was sent (the line is down, or takes none)");
        };
        if (o.userDefinitionFile) {
            std::string own = userDefinitionPath(), problem;
            if (readableUserFile(own, problem)) o.programArguments.insert(o.programArguments.begin(), own);
            else if (!problem.empty()) notice("your definition file is not read: " + problem);
        }
        // Before all of the user's definition files, which can change any key of it.
        if (!keySet.file.empty()) o.programArguments.insert(o.programArguments.begin(), keySet.file);
        machine.setArguments(bindProgramArguments(o.programArguments, machine));
        // The program's own DOS name, in the current directory, is this binary.
        host.ownProgram = ownExecutable();
        if (!host.ownProgram.empty()) machine.setFileAlias(std::string(program.programFileName()), host.ownProgramFile());
        machine.setEndWhenInputEnds(o.exitOnEof);
        machine.setExactReceive(o.exact);
        std::array<uint8_t, pc::kPageBytes> snapshot{};
        pc::ScreenView shot;
        shot.page = snapshot.data();
        shot.monochrome = machine.monochrome();
        machine.onEnding = [&] {
            if (win) machine.render();  // the window's last frame is the screen zemu ends on
            std::memcpy(snapshot.data(), machine.textPage(), snapshot.size());
            pc::Regs r;
            r.ax = 0x0300;
            machine.int10(r);
            shot.cursorCol = r.dl();
            shot.cursorRow = r.dh();
            shot.cursorShape = r.cx;
        };
        int code = machine.run([&] { program.run(); });
        sendLineBreak = nullptr;  // the machine it reaches ends before the keyboards
        if (curses) curses->end();  // the user's terminal first, then anything printed
        reports.release();
        // Ended by a break: a printer that is slow to take the rest does not hold the end.
        if (code == pc::kBreakExitCode)
            for (auto& p : printers)
                if (p) p->limitEndWait(std::chrono::milliseconds(300));
        // Every output that could not be written is one line, and the run fails.
        std::vector<std::string> failures;
        if (recorder) failures.push_back(recorder->finish());
        std::string out;
        if (o.dump == "text")
            out = (o.dumpScrollback && scrollback ? scrollbackText(*scrollback) : "") + dumpText(snapshot.data());
        else if (o.dump == "cells") out = dumpCells(snapshot.data(), shot.cursorCol, shot.cursorRow);
        else if (o.dump == "html") out = screenshotHtml(shot);
        else if (o.dump == "png") out = screenshotPng(shot, *font);
        if (win && !o.windowShot.empty())
            failures.push_back(writeFileAt(o.windowShot, win->lastFramePng(), signals.breakWatch()));
        if (!o.dumpFile.empty()) failures.push_back(writeFileAt(o.dumpFile, out, signals.breakWatch()));
        else if (!out.empty())
            failures.push_back(writeAllTo(STDOUT_FILENO, out, "the dump to standard output", signals.breakWatch()));
        for (const std::string& f : failures) {
            if (f.empty()) continue;
            std::fprintf(stderr, "zemu: %s\n", oneLine(f).c_str());
            if (code == 0) code = 1;
        }
        return code;
    } catch (const Interrupted& e) {
        std::fprintf(stderr, "zemu: %s\n", oneLine(e.what()).c_str());
        return pc::kBreakExitCode;  // as Ctrl-Break ends the program
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zemu: %s\n", oneLine(e.what()).c_str());
        return 2;
    }
}

}  // namespace zemu::host
