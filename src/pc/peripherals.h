// The edges of the model PC. The model calls these per chunk (a read of
// many bytes, a frame), never per byte. Real implementations live in
// host/, in-memory doubles in tests/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zemu::pc {

// Modem status bits as the 8250's MSR reports them (upper nibble).
enum ModemLine : uint8_t {
    ModemCts = 0x10,
    ModemDsr = 0x20,
    ModemRi = 0x40,
    ModemDcd = 0x80,
};

// What the UART's divisor latch and LCR say about the wire.
struct LineSettings {
    uint16_t divisor = 12;   // 115200 / divisor bits per second
    uint8_t dataBits = 8;    // 5..8
    char parity = 'N';       // N O E M S
    uint8_t stopBits = 1;    // 1 or 2
    bool breakOn = false;
    uint32_t bitsPerSecond() const { return divisor ? 115200u / divisor : 0; }
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The far end of one COM port's wire.
class Line {
public:
    virtual ~Line() = default;
    // Host to terminal. Never blocks; returns 0 when nothing is there now.
    virtual size_t receive(uint8_t* buf, size_t cap) = 0;
    // Terminal to host. Never blocks; returns how many bytes were taken.
    virtual size_t transmit(const uint8_t* buf, size_t n) = 0;
    virtual void configure(const LineSettings&) {}
    virtual void setModemControl(bool /*dtr*/, bool /*rts*/) {}
    virtual uint8_t modemStatus() { return ModemCts | ModemDsr | ModemDcd; }
    // Errors the far end reported since the last call, as LSR bits 1-4
    // (overrun, parity, framing, break); a line of its own has none.
    virtual uint8_t lineErrors() { return 0; }
    // A line break (the wire held at space for a quarter second or so),
    // which DG consoles take as "halt". false: the line has none.
    virtual bool sendBreak() { return false; }
    // The descriptor the host's event loop watches for this line, or -1
    // when it has none.
    virtual int pollFd() const { return -1; }
    // Bytes already taken that the line still has to hand on (its own
    // protocol, a partial write): the machine waits for the line to take
    // more, then transmit(nullptr, 0) pushes them.
    virtual bool outputPending() const { return false; }
    // The host has stopped sending for good (end of a file, hang-up).
    virtual bool finished() const { return false; }
    // How many received bytes reach the UART between two passes of the
    // program's loop, a pause following each such piece; 0: all at once.
    // Bytes are still read from the line in large chunks.
    virtual size_t arrivalPiece() const { return 0; }
    // Why the host went away, once it has; empty while the line is up.
    virtual std::string closedReason() const { return {}; }
    // A reply to the host's request is offered whole before it is sent;
    // false drops it whole. atOnce: the transmitter has room for all of it
    // now. A line to a local program refuses what that program's terminal
    // would act on.
    virtual bool takesReply(const uint8_t* /*bytes*/, size_t /*n*/, bool /*atOnce*/) { return true; }
    // The line holds back a host that runs ahead by not reading it; XOFF
    // and XON would reach such a host as typed bytes, so none are sent.
    virtual bool pacesByReading() const { return false; }
    // Output is backed up: the host is not read until it has taken what it
    // was sent, as a telnet client does.
    virtual bool receiveHeld() const { return false; }
};

// One key as the PC keyboard gives it: a character code, or 0 and an
// extended key code.
struct KeyCode {
    uint8_t ch = 0;
    uint8_t ext = 0;
    friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Never blocks. Returns false when no key is ready.
    virtual bool readKey(KeyCode& key) = 0;
    // Ctrl-Break (or a signal that stands for it) since the last call.
    virtual bool takeBreak() { return false; }
    // The descriptor the host's event loop watches for keys, or -1.
    virtual int pollFd() const { return -1; }
    // No key will ever come again (a key script that is used up).
    virtual bool finished() const { return false; }
    // Reads what was typed without handing keys out (up to a bound), so
    // that a Ctrl-Break behind keys nobody takes yet is seen.
    virtual void scan() {}
    // Keys that are only offered while the lines are quiet (key scripts).
    virtual bool waitsForQuietLines() const { return false; }
};

// What the display shows: the text page and the BIOS cursor.
struct ScreenView {
    const uint8_t* page = nullptr;  // kPageBytes bytes, character then attribute
    uint8_t cursorCol = 0;          // 0-based, as the BIOS keeps it
    uint8_t cursorRow = 0;
    uint16_t cursorShape = 0x0607;  // start line high byte, end line low byte
    bool monochrome = false;
};

class Display {
public:
    virtual ~Display() = default;
    virtual void render(const ScreenView& view) = 0;
    virtual void bell() {}
    // Around a program that uses the user's terminal itself (the shell).
    virtual void suspend() {}
    virtual void resume() {}
    // A message from the machine binding (a connection that went away).
    virtual void notice(const std::string& /*text*/) {}
};

class Printer {
public:
    virtual ~Printer() = default;
    // Returns false when the destination failed.
    virtual bool write(const uint8_t* data, size_t n) = 0;
    virtual bool flush() { return true; }
};

// A host file opened through the DOS file services.
struct HostFile {
    int id = -1;          // -1: not open
    bool device = false;  // a character device: no buffering, no seeking
};

enum class OpenMode { Read, ReadWrite, Append };

// Files, environment and program execution.
class HostSystem {
public:
    virtual ~HostSystem() = default;
    virtual std::optional<std::string> environment(const std::string& name) = 0;
    // On failure id is -1 and error holds a DOS error code (2 not found, 5 denied).
    virtual HostFile openFile(const std::string& path, OpenMode mode, int& error) = 0;
    virtual long readFile(int id, uint8_t* buf, size_t n) = 0;
    virtual long writeFile(int id, const uint8_t* buf, size_t n) = 0;
    virtual long seekFile(int id, long offset, int whence) = 0;   // SEEK_SET/CUR/END
    virtual bool truncateFile(int id, long length) = 0;
    virtual bool closeFile(int id) = 0;
    virtual bool writeStandardError(const uint8_t* buf, size_t n) = 0;
    // Runs a program to its end; false when it could not be started. While
    // it runs, service() is called at least every 50 ms: the model's
    // interrupts keep running as on the real machine.
    virtual bool execute(const std::string& program, const std::string& tail,
                         const std::function<void()>& service) = 0;
    // The path of the running program's own file, if known.
    virtual std::string ownProgramFile() { return {}; }
};

}  // namespace zemu::pc
