// In-memory peripherals and a rig that builds a model PC and a terminal
// around them. A whole run happens in-process, with no sleeps.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/event_loop.h"
#include "pc/machine.h"
#include "terminal/state/terminal.h"

namespace zemu::test {

// The far end of a COM port: the test writes the host's bytes and reads
// what the terminal sent.
class MemoryLine : public pc::Line {
public:
    size_t receive(uint8_t* buf, size_t cap) override;
    size_t transmit(const uint8_t* buf, size_t n) override;
    void configure(const pc::LineSettings& s) override {
        settings = s;
        ++configureCount;
    }
    void setModemControl(bool d, bool r) override {
        dtr = d;
        rts = r;
    }
    uint8_t modemStatus() override { return msr; }
    bool finished() const override {
        return endWhenEmpty && pos >= incoming.size() && (!endOnlyWhenRead || endRead);
    }

    void hostSends(std::string_view s) { incoming.append(s); }

    std::string incoming;       // host to terminal
    size_t pos = 0;
    size_t chunk = SIZE_MAX;    // at most this many bytes per receive()
    std::string sent;           // terminal to host
    int busyTransmits = 0;      // transmit() refuses this many calls first
    bool endWhenEmpty = true;
    // Like a socket: the end is known only once a read has found it.
    bool endOnlyWhenRead = false;
    bool endRead = false;
    int quietReadsBeforeEnd = 0;  // reads that find nothing before the end shows
    int fd = -1;                  // what the machine would poll
    int pollFd() const override { return fd; }
    size_t piece = 0;             // arrivalPiece(): 0 for all at once
    size_t arrivalPiece() const override { return piece; }
    int dataReads = 0;            // receive() calls that returned bytes
    pc::LineSettings settings{};
    int configureCount = 0;
    bool dtr = false, rts = false;
    uint8_t msr = pc::ModemCts | pc::ModemDsr;
    // Called at the start of each receive(): a host that sends later.
    std::function<void(MemoryLine&)> beforeReceive;
    // Called after each transmit that took bytes: a host that reacts.
    std::function<void(MemoryLine&)> onTransmit;
    // What takesReply answers (nullptr: every reply); the replies offered.
    std::function<bool(std::string_view reply)> replyFilter;
    std::vector<std::string> offered;
    bool takesReply(const uint8_t* b, size_t n, bool) override {
        offered.emplace_back(reinterpret_cast<const char*>(b), n);
        return !replyFilter || replyFilter(offered.back());
    }
    bool paces = false;  // pacesByReading()
    bool pacesByReading() const override { return paces; }
};

// A printer that keeps everything it is given.
class RecordingPrinter : public pc::Printer {
public:
    bool write(const uint8_t* data, size_t n) override {
        got.append(reinterpret_cast<const char*>(data), n);
        return true;
    }
    std::string got;
};

class TestKeyboard : public pc::Keyboard {
public:
    bool readKey(pc::KeyCode& k) override;
    bool takeBreak() override {
        bool b = breakNow || (breakWhen && breakWhen());
        breakNow = false;
        return b;
    }
    bool finished() const override { return keys.empty(); }
    bool waitsForQuietLines() const override { return waitForQuiet; }

    void type(std::string_view text);                   // character keys
    void press(uint8_t ext) { keys.push_back({0, ext}); }  // an extended key
    void code(uint8_t ch) { keys.push_back({ch, 0}); }

    std::deque<pc::KeyCode> keys;
    bool waitForQuiet = true;
    bool breakNow = false;
    // Ctrl-Break pressed as soon as this holds (asked whenever the machine looks).
    std::function<bool()> breakWhen;
    // Called before each key is handed out (to change the world between keys).
    std::function<void(const pc::KeyCode&)> beforeKey;
};

class TestDisplay : public pc::Display {
public:
    void render(const pc::ScreenView& v) override {
        ++renders;
        last = v;
    }
    void bell() override { ++bells; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    int renders = 0, bells = 0, suspends = 0, resumes = 0;
    pc::ScreenView last{};
};

// Files, environment and programs in memory, and waits that only let the
// clock run.
class FakeHost : public pc::HostSystem, public pc::EventLoop {
public:
    std::optional<std::string> environment(const std::string& name) override;
    pc::HostFile openFile(const std::string& path, pc::OpenMode mode, int& error) override;
    long readFile(int id, uint8_t* buf, size_t n) override;
    long writeFile(int id, const uint8_t* buf, size_t n) override;
    long seekFile(int id, long offset, int whence) override;
    bool truncateFile(int id, long length) override;
    bool closeFile(int id) override;
    bool writeStandardError(const uint8_t* buf, size_t n) override {
        standardError.append(reinterpret_cast<const char*>(buf), n);
        return stderrWorks;
    }
    bool execute(const std::string& program, const std::string& tail,
                 const std::function<void()>& service) override {
        executed.push_back(program + (tail.empty() ? "" : " " + tail));
        serviceDuringExecute = service;
        if (onExecute) onExecute();
        serviceDuringExecute = nullptr;
        return canExecute;
    }
    // While onExecute runs: what the real host calls while the child runs.
    std::function<void()> serviceDuringExecute;
    void wait(Wait kind, const Wants& wants) override;
    bool watches(const pc::Line& line) const override { return line.pollFd() >= 0; }
    // A frame every 16 ms of the clock, as the real host draws them.
    bool frameDue() override { return clockMs - lastFrameMs >= 16; }
    void frameDrawn() override { lastFrameMs = clockMs; }

    std::map<std::string, std::string> env;
    std::map<std::string, std::string> files;  // path -> contents
    std::vector<std::string> devices;           // paths that are character devices
    std::vector<std::string> readOnly;          // paths that refuse writing
    std::vector<std::string> failingWrites;     // paths that open but fail every write (a full disk)
    std::string standardError;
    bool stderrWorks = true;
    std::vector<std::string> executed;
    std::function<void()> onExecute;
    bool canExecute = true;
    uint64_t clockMs = 0;
    uint64_t lastFrameMs = 0;
    int waits = 0;
    int waitsForSignalOnly = 0;  // blocked with nothing but a signal to end it
    // Called at the start of each wait: what the world does meanwhile.
    std::function<void()> onWait;
    // A wait with nothing that could ever end it fails the test instead of hanging.
    int maxWaits = 100000;

private:
    struct Open {
        std::string path;
        long pos = 0;
        bool writable = false;
        bool append = false;
    };
    std::map<int, Open> open_;
    int nextId_ = 100;
};

// A model PC with a line on COM1, a keyboard and a display, and a terminal.
struct Rig {
    FakeHost host;
    TestDisplay display;
    TestKeyboard keyboard;
    MemoryLine line;
    pc::Machine pc{host, host, display, keyboard};
    Terminal t{pc};

    Rig() {
        pc.attachLine(1, &line);
        t.exitOnEof = true;
        pc.setEndWhenInputEnds(true);
    }
    // Runs the whole program to its end; returns the exit code.
    int run();
    // Installs the serial driver on COM1 the way start-up does.
    void install();
    // Lets the machine idle until the line has delivered what it can (one
    // interrupt arrives per window).
    void settle(int idleCalls = 600);
    // Feeds bytes straight into the emulator.
    void feed(std::string_view bytes);
    // Row text (1-based row), NUL as blank, trailing blanks removed.
    std::string row(int r) const;
    uint16_t cell(int col, int r) const;
    // The screen as it stood when the program began to end.
    std::vector<uint8_t> endScreen;
    std::string endRow(int r) const;
};

std::string bytes(std::initializer_list<int> values);

// For real lines (pty, sockets, devices): waits in poll() on the line's
// descriptor. Reads until done(received) holds, the line finishes or
// timeoutMs passes; returns what was received.
std::string readLineUntil(pc::Line& line, const std::function<bool(const std::string&)>& done, int timeoutMs = 5000);
// Reads until text has arrived (or the line ends or the time is up).
std::string readLineFor(pc::Line& line, std::string_view text, int timeoutMs = 5000);
// Sends all of data, waiting for room; false when the time ran out.
bool writeLineAll(pc::Line& line, std::string_view data, int timeoutMs = 5000);

// Sets an environment variable (nullopt: unsets it) until the end of the
// scope, for code that reads the user's environment.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace zemu::test
