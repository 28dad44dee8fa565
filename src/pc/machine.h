// The model PC: a 1 MiB real-mode address space (interrupt vectors, BIOS
// data area, text page), the I/O port bus with four 8250 UARTs and an 8259,
// the CPU interrupt flag, BIOS and DOS services, and the console facility.
// Deterministic and single-threaded; its edges are the peripherals.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/event_loop.h"
#include "pc/peripherals.h"
#include "pc/pic.h"
#include "pc/types.h"
#include "pc/uart.h"

namespace zemu::pc {

// The exit code of a program that Ctrl-Break (or a reset) ended.
inline constexpr int kBreakExitCode = 255;

// Thrown by the DOS exit service to unwind to Machine::run.
struct ProgramExit {
    int code;
};

// DOS error codes the file services return.
enum DosError : uint16_t {
    DosOk = 0,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosWriteFault = 29,
};

class Machine {
public:
    static constexpr uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static constexpr uint16_t kBiosDataSegment = 0x0040;
    static constexpr uint16_t kProgramCodeSegment = 0x1000;
    static constexpr FarPtr kBiosIret{0xF000, 0xFF53};

    Machine(HostSystem& host, EventLoop& events, Display& display, Keyboard& keyboard);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- wiring (before the program runs) ---
    void attachLine(int port, Line* line);        // port 1..4; nullptr: no connection
    void attachPrinter(int lpt, Printer* printer);  // lpt 1..4
    void setMonochrome(bool mono);
    void setArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    // A wait for a key that can never come (every input has ended) ends the
    // program instead of hanging: for replays and scripted runs.
    void setEndWhenInputEnds(bool on) { endWhenInputEnds_ = on; }
    // The exact model delivers one received byte per interrupt. Otherwise a
    // receive handler that asks for runs (readReceiveRun) gets many bytes
    // at one interrupt; on by default, off for the reference it is
    // checked against.
    void setExactReceive(bool exact) { exactReceive_ = exact; }
    bool receiveRuns() const { return !exactReceive_; }
    void setDriveC(std::string hostDirectory) { driveC_ = std::move(hostDirectory); }
    void setFileAlias(const std::string& dosName, const std::string& hostPath);
    // Called once when the program starts to end (before it clears anything).
    std::function<void()> onEnding;
    // Called the first time the program prints to a port with no printer
    // (lpt 1..4); the BIOS reports a time-out and the bytes go nowhere.
    std::function<void(int lpt)> onNoPrinter;

    // --- memory ---
    uint8_t* pointer(uint16_t segment, uint16_t offset);
    uint8_t* textPage() { return memory_.get() + 0xB8000; }
    uint8_t peekByte(uint16_t seg, uint16_t off) { return *pointer(seg, off); }
    uint16_t peekWord(uint16_t seg, uint16_t off);
    void pokeWord(uint16_t seg, uint16_t off, uint16_t value);

    // --- CPU ---
    void cli() { interruptFlag_ = false; }
    void sti() {
        interruptFlag_ = true;
        window();
    }
    bool interruptFlag() const { return interruptFlag_; }
    [[gnu::always_inline]] uint8_t inb(uint16_t port) {
        window();
        unsigned dev = port < kPortMapSize ? portMap_[port] : 0;
        if (dev >= kUartDevice) return uartRead(dev - kUartDevice, uint8_t(port & 7));
        return dev == kPicDevice ? pic_.read(port) : 0xFF;  // nothing else answers
    }
    [[gnu::always_inline]] void outb(uint16_t port, uint8_t value) {
        window();
        unsigned dev = port < kPortMapSize ? portMap_[port] : 0;
        if (dev >= kUartDevice) uarts_[dev - kUartDevice]->write(uint8_t(port & 7), value);
        else if (dev == kPicDevice) pic_.write(port, value);
    }
    // Reads up to max received bytes from the UART at this address, as
    // that many reads of its receive buffer after a look at the line status
    // would; 0 on the exact model, where each byte has an interrupt of its own.
    size_t readReceiveRun(uint16_t uartBase, uint8_t* dst, size_t max);
    FarPtr vector(uint8_t n);
    void setVector(uint8_t n, FarPtr p);
    using RoutineFn = void (*)(void* context);
    // Gives a routine of the program a code address that vectors can hold.
    FarPtr registerRoutine(RoutineFn fn, void* context);
    void callRoutine(FarPtr p);
    void callVector(uint8_t n);
    // A hardware interrupt would be delivered at the next window.
    bool interruptDue() const { return interruptFlag_ && pic_.anyDeliverable(); }
    // Delivers the hardware interrupt that is due now, if any.
    [[gnu::always_inline]] void window() {
        if (interruptDue()) deliverInterrupts();
    }

    // --- BIOS ---
    void int10(Regs& r);  // video
    void int14(Regs& r);  // serial
    void int17(Regs& r);  // printer

    // --- DOS ---
    void int28();  // idle
    uint16_t dosWrite(uint16_t handle, const uint8_t* data, uint16_t len, uint16_t& written);
    uint16_t dosOpen(const std::string& name, uint8_t access, uint16_t& handle);  // access 0 read, 1 write, 2 both
    uint16_t dosRead(uint16_t handle, uint8_t* buf, uint16_t len, uint16_t& got);
    uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
    uint16_t dosClose(uint16_t handle);
    bool dosIsDevice(uint16_t handle);
    std::optional<std::string> dosEnvironment(const std::string& name);
    bool dosExec(const std::string& program, const std::string& tail);
    [[noreturn]] void dosExit(int code);
    FarPtr endHandler() const { return endHandler_; }
    void setEndHandler(FarPtr p) { endHandler_ = p; }
    const std::vector<std::string>& programArguments() const { return arguments_; }

    // A machine halted for good: only a reset (a signal on the real
    // machine) gets it out, which ends the program with code 255.
    [[noreturn]] void halt();

    Console& console() { return console_; }

    // Runs the program; returns its exit code after the end-of-program
    // handlers have run, newest first.
    int run(const std::function<void()>& program);
    bool ending() const { return ending_; }
    void announceEnding();

    // --- for the console facility and the binding ---
    // Blocks until a key is in the BIOS buffer (interrupts keep flowing).
    void waitForKey();
    bool keyAvailable();
    KeyCode takeKey();
    void flushKeyBuffer() { keyHead_ = keyTail_ = 0; }
    bool breakPending();
    void clearBreak() { breakPending_ = false; }
    void ringBell();
    void markDisplayDirty() { displayDirty_ = true; }
    // Every line has ended, nothing waits in a UART and no key will come.
    bool inputFinished();

    // --- what the line behind a UART address allows (asked by the program) ---
    // Whether text the host loaded may be read back to it; per port, set
    // by the binding (on by default).
    void setReadBack(int port, bool allowed) {
        if (port >= 1 && port <= 4) readBack_[size_t(port - 1)] = allowed;
    }
    bool readBackAllowed(uint16_t uartBase) const;
    // Asks the line whether it takes this reply now (see Line::takesReply).
    bool lineTakesReply(uint16_t uartBase, const uint8_t* bytes, size_t n);
    bool linePacesByReading(uint16_t uartBase);
    Uart* uart(int port) { return (port >= 1 && port <= 4 && uarts_[port - 1]) ? &*uarts_[port - 1] : nullptr; }
    HostSystem& host() { return host_; }
    Display& display() { return display_; }
    bool monochrome() const { return monochrome_; }
    void render();

private:
    struct Routine {
        RoutineFn fn;
        void* context;
    };
    // A service entered by INT: what is due is delivered before the
    // instruction, then the CPU clears IF (so nothing arrives while the
    // service has the divisor latch switched in); IRET gives the caller's
    // flag back. Services that wait for the outside world enable it again.
    class InterruptEntry {
    public:
        explicit InterruptEntry(Machine& m) : m_(m), saved_(m.interruptFlag_) {
            m.window();
            m.interruptFlag_ = false;
        }
        ~InterruptEntry() { m_.interruptFlag_ = saved_; }
        InterruptEntry(const InterruptEntry&) = delete;
        InterruptEntry& operator=(const InterruptEntry&) = delete;

    private:
        Machine& m_;
        bool saved_;
    };
    enum class HandleKind : uint8_t { Closed, StdIn, StdOut, StdErr, File, Printer, Serial, Nul, Con };
    struct DosHandle {
        HandleKind kind = HandleKind::Closed;
        int id = 0;  // host file id, or printer / serial index
        bool device = false;  // a host character device opened as a file
    };

    static constexpr unsigned kPortMapSize = 0x400;
    static constexpr uint8_t kPicDevice = 1;
    static constexpr uint8_t kUartDevice = 2;  // + UART index
    // The UART answering at this port address, if any.
    Uart* uartAt(uint16_t base) {
        unsigned dev = base < kPortMapSize ? portMap_[base] : 0;
        return dev >= kUartDevice && uarts_[dev - kUartDevice] ? &*uarts_[dev - kUartDevice] : nullptr;
    }
    uint8_t uartRead(unsigned index, uint8_t reg) {
        Uart& u = *uarts_[index];
        uint8_t v = u.read(reg);
        if (reg == 5 && !(v & 0x20)) waitTransmitter(u);
        return v;
    }
    void deliverInterrupts();
    void updateIrqLines();
    static void irqChangedThunk(void* ctx) { static_cast<Machine*>(ctx)->updateIrqLines(); }
    // Moves what the lines and the keyboard have now into the UARTs and
    // the key buffer.
    void takeInput();
    void pollPeripherals(bool block, bool idleCall = false);
    void runEndHandlers();
    void serviceDuringExec();
    // The lines as a wait is for them: each for what its UART wants of it now.
    void addLineWants(EventLoop::Wants& wants);
    void offerKeys(bool linesQuiet);
    void waitTransmitter(Uart& u);
    void flushOutputs();
    bool pendingWork();
    void printerOut(int lpt, uint8_t byte);
    void noPrinter(int lpt);
    void dosBreakCheck();
    void serialOutWait(Uart& u);
    std::string hostPath(const std::string& dosName) const;
    int deviceFor(const std::string& dosName, HandleKind& kind) const;

    HostSystem& host_;
    EventLoop& events_;
    Display& display_;
    Keyboard& keyboard_;
    Console console_;
    std::unique_ptr<uint8_t[]> memory_;
    bool interruptFlag_ = true;
    Pic pic_;
    std::array<uint8_t, kPortMapSize> portMap_{};
    // Held in place, not behind pointers: every port access reaches one.
    std::array<std::optional<Uart>, 4> uarts_{};
    std::array<bool, 4> readBack_{true, true, true, true};
    std::array<Printer*, 4> printers_{};
    std::array<std::vector<uint8_t>, 4> printBuffers_{};
    std::array<bool, 4> noPrinterTold_{};
    std::vector<Routine> routines_;
    FarPtr endHandler_{};
    std::array<DosHandle, 20> handles_{};
    std::vector<std::string> arguments_;
    std::string driveC_;
    std::vector<std::pair<std::string, std::string>> aliases_;
    bool monochrome_ = false;
    std::array<KeyCode, 32> keyBuffer_{};
    unsigned keyHead_ = 0, keyTail_ = 0;
    bool breakPending_ = false;
    bool displayDirty_ = true;
    bool ending_ = false;
    int deliveryDepth_ = 0;
    bool endWhenInputEnds_ = false;
    bool exactReceive_ = false;
};

}  // namespace zemu::pc
