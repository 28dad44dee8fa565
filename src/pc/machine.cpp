#include "pc/machine.h"

#include <cstring>

#include "pc/upper_case.h"

namespace zemu::pc {

namespace {
constexpr uint16_t kBdaCursorPos = 0x50;
constexpr uint16_t kBdaCursorShape = 0x60;
constexpr uint16_t kBdaVideoMode = 0x49;
constexpr uint16_t kBdaColumns = 0x4A;
}  // namespace

Machine::Machine(HostSystem& host, EventLoop& events, Display& display, Keyboard& keyboard)
    : host_(host), events_(events), display_(display), keyboard_(keyboard), console_(*this),
      memory_(new uint8_t[1 << 20]()) {
    portMap_[0x20] = portMap_[0x21] = kPicDevice;
    for (int n = 0; n < 256; ++n) setVector(uint8_t(n), kBiosIret);
    pokeWord(kBiosDataSegment, kBdaVideoMode, 3);
    pokeWord(kBiosDataSegment, kBdaColumns, 80);
    pokeWord(kBiosDataSegment, kBdaCursorShape, 0x0607);
    // The page as a PC shows it once DOS has started: blanks in 07h.
    uint8_t* page = textPage();
    for (int i = 0; i < kPageBytes; i += 2) {
        page[i] = 0x20;
        page[i + 1] = 0x07;
    }
    handles_[0].kind = HandleKind::StdIn;
    handles_[1].kind = HandleKind::StdOut;
    handles_[2].kind = HandleKind::StdErr;
    handles_[3].kind = HandleKind::Serial;  // AUX
    handles_[4].kind = HandleKind::Printer;  // PRN
}

Machine::~Machine() = default;

void Machine::attachLine(int port, Line* line) {
    if (port < 1 || port > 4) return;
    for (int r = 0; r < 8; ++r) portMap_[kComBase[port - 1] + r] = line ? uint8_t(kUartDevice + port - 1) : 0;
    if (!line) {
        uarts_[port - 1].reset();
        pokeWord(kBiosDataSegment, uint16_t(2 * (port - 1)), 0);
        updateIrqLines();
        return;
    }
    Uart& u = uarts_[port - 1].emplace(line);
    u.irqChanged = &Machine::irqChangedThunk;
    u.irqContext = this;
    pokeWord(kBiosDataSegment, uint16_t(2 * (port - 1)), kComBase[port - 1]);
}

void Machine::attachPrinter(int lpt, Printer* printer) {
    if (lpt < 1 || lpt > 4) return;
    printers_[lpt - 1] = printer;
    static constexpr uint16_t kLptBase[4] = {0x378, 0x278, 0x3BC, 0x2BC};
    if (lpt <= 3) pokeWord(kBiosDataSegment, uint16_t(8 + 2 * (lpt - 1)), printer ? kLptBase[lpt - 1] : 0);
}

void Machine::setMonochrome(bool mono) {
    monochrome_ = mono;
    pokeWord(kBiosDataSegment, kBdaVideoMode, mono ? 7 : 3);
}

void Machine::setFileAlias(const std::string& dosName, const std::string& hostPath) {
    aliases_.emplace_back(upper(dosName), hostPath);
}

uint8_t* Machine::pointer(uint16_t segment, uint16_t offset) {
    uint32_t linear = (uint32_t(segment) << 4) + offset;
    // One adapter: the page answers at B000h as well as at B800h.
    if (linear >= 0xB0000 && linear < 0xB0000 + 0x1000) linear += 0x8000;
    return memory_.get() + (linear & 0xFFFFF);
}

uint16_t Machine::peekWord(uint16_t seg, uint16_t off) {
    const uint8_t* p = pointer(seg, off);
    return uint16_t(p[0] | (p[1] << 8));
}

void Machine::pokeWord(uint16_t seg, uint16_t off, uint16_t value) {
    uint8_t* p = pointer(seg, off);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

size_t Machine::readReceiveRun(uint16_t uartBase, uint8_t* dst, size_t max) {
    window();
    Uart* u = uartAt(uartBase);
    if (exactReceive_ || !u) return 0;
    return u->readRun(dst, max);
}

FarPtr Machine::vector(uint8_t n) {
    return FarPtr{peekWord(0, uint16_t(n * 4 + 2)), peekWord(0, uint16_t(n * 4))};
}

void Machine::setVector(uint8_t n, FarPtr p) {
    pokeWord(0, uint16_t(n * 4), p.offset);
    pokeWord(0, uint16_t(n * 4 + 2), p.segment);
}

FarPtr Machine::registerRoutine(RoutineFn fn, void* context) {
    routines_.push_back(Routine{fn, context});
    return FarPtr{kProgramCodeSegment, uint16_t(routines_.size())};
}

void Machine::callVector(uint8_t n) {
    const uint8_t* v = memory_.get() + n * 4;
    callRoutine(FarPtr{uint16_t(v[2] | (v[3] << 8)), uint16_t(v[0] | (v[1] << 8))});
}

void Machine::callRoutine(FarPtr p) {
    // Offsets count from 1, so one unsigned compare rejects 0 and the rest.
    if (p.segment == kProgramCodeSegment && unsigned(p.offset - 1) < routines_.size()) {
        const Routine& r = routines_[p.offset - 1];
        r.fn(r.context);
    }
    // Anything else is the BIOS's default handler: an IRET.
}

void Machine::updateIrqLines() {
    // COM1 is wired to IRQ4; COM2 to COM4 share IRQ3 on this machine.
    bool irq4 = uarts_[0] && uarts_[0]->irq();
    bool irq3 = false;
    for (int i = 1; i < 4; ++i) irq3 = irq3 || (uarts_[i] && uarts_[i]->irq());
    pic_.setRequest(4, irq4);
    pic_.setRequest(3, irq3);
}

void Machine::deliverInterrupts() {
    // Called only while an interrupt is deliverable; one per window, the
    // next one waits for the next window.
    if (deliveryDepth_ > 8) return;  // a handler that never acknowledges
    ++deliveryDepth_;
    int irq = pic_.acknowledgeNext();
    interruptFlag_ = false;  // the CPU clears IF on entry; IRET restores it
    callVector(uint8_t(Pic::kVectorBase + irq));
    interruptFlag_ = true;
    --deliveryDepth_;
}

bool Machine::keyAvailable() { return keyHead_ != keyTail_; }

KeyCode Machine::takeKey() {
    KeyCode k = keyBuffer_[keyHead_ % keyBuffer_.size()];
    ++keyHead_;
    if (keyHead_ == keyTail_) keyHead_ = keyTail_ = 0;
    return k;
}

bool Machine::breakPending() {
    if (keyboard_.takeBreak()) breakPending_ = true;
    return breakPending_;
}

void Machine::ringBell() { display_.bell(); }

bool Machine::inputFinished() {
    for (auto& u : uarts_)
        // A port whose bytes nobody takes (receive interrupt off) cannot hold
        // the end back; a port the driver holds off has bytes in its ring.
        if (u && u->receiveServed() && (!u->receiveIdle() || !u->line()->finished())) return false;
    return keyboard_.finished() && !keyAvailable();
}

bool Machine::readBackAllowed(uint16_t uartBase) const {
    unsigned dev = uartBase < kPortMapSize ? portMap_[uartBase] : 0;
    return dev < kUartDevice || readBack_[dev - kUartDevice];
}

bool Machine::lineTakesReply(uint16_t uartBase, const uint8_t* bytes, size_t n) {
    Uart* u = uartAt(uartBase);
    if (!u || !u->line()) return true;
    if (u->transmitRoom() < n) u->flush();
    return u->line()->takesReply(bytes, n, u->transmitRoom() >= n);
}

bool Machine::linePacesByReading(uint16_t uartBase) {
    Uart* u = uartAt(uartBase);
    return u && u->line() && u->line()->pacesByReading();
}

void Machine::render() {
    ScreenView v;
    v.page = textPage();
    uint16_t pos = peekWord(kBiosDataSegment, kBdaCursorPos);
    v.cursorCol = uint8_t(pos);
    v.cursorRow = uint8_t(pos >> 8);
    v.cursorShape = peekWord(kBiosDataSegment, kBdaCursorShape);
    v.monochrome = monochrome_;
    display_.render(v);
    displayDirty_ = false;
    events_.frameDrawn();
}

void Machine::flushOutputs() {
    for (auto& u : uarts_)
        if (u) u->flush();
    for (int i = 0; i < 4; ++i) {
        if (printBuffers_[i].empty()) continue;
        if (printers_[i]) {
            printers_[i]->write(printBuffers_[i].data(), printBuffers_[i].size());
            printers_[i]->flush();
        }
        printBuffers_[i].clear();
    }
}

bool Machine::pendingWork() {
    if (keyAvailable() || breakPending()) return true;
    // Bytes already read from a line arrive with the next pass, not after a wait.
    for (auto& u : uarts_)
        if (u && u->arrivalPending()) return true;
    return interruptFlag_ && pic_.anyDeliverable();
}

void Machine::takeInput() {
    bool quiet = true;
    for (auto& u : uarts_) {
        if (!u) continue;
        if (u->pull()) {
            quiet = false;
            displayDirty_ = true;
        }
        // A byte nobody takes (the receive interrupt is off: a port the
        // driver does not serve, or a full ring while set-up runs) would
        // hold scripted keys back for good.
        if (u->receiveServed() && !u->receiveIdle()) quiet = false;
    }
    offerKeys(quiet);
}

void Machine::pollPeripherals(bool block, bool idleCall) {
    takeInput();
    if (!block || pendingWork()) return;
    // The end of the last input may have shown just now: the idle call
    // lets the program see it rather than wait for a signal.
    if (idleCall && endWhenInputEnds_ && inputFinished()) return;

    EventLoop::Wants wants;
    addLineWants(wants);
    wants.keyboard = &keyboard_;
    if (displayDirty_) {
        // A stream that only paused between two reads gets no frame of its
        // own: the frame waits until nothing is ready, or until one is due.
        if (!events_.frameDue()) {
            events_.wait(EventLoop::Wait::Glance, wants);
            takeInput();
            if (pendingWork()) return;
        }
        render();
    }
    events_.wait(EventLoop::Wait::Idle, wants);
    takeInput();
}

void Machine::serviceDuringExec() {
    // The program waits in the exec call, but its interrupt handlers still
    // take received bytes into its ring (and send XOFF when it fills). The
    // keyboard belongs to the child meanwhile.
    for (auto& u : uarts_) {
        if (!u) continue;
        u->flush();
        u->pull();
    }
    for (int i = 0; i < 4096 && interruptFlag_ && pic_.anyDeliverable(); ++i) deliverInterrupts();
    for (auto& u : uarts_)
        if (u) u->flush();
    EventLoop::Wants wants;
    addLineWants(wants);
    events_.wait(EventLoop::Wait::Exec, wants);
}

void Machine::addLineWants(EventLoop::Wants& wants) {
    for (auto& u : uarts_) {
        if (!u) continue;
        const Line& line = *u->line();
        bool receive = u->hasRoom() && !line.finished() && !line.receiveHeld();
        bool transmit = u->transmitPending() || line.outputPending();
        if (receive || transmit) wants.add(line, receive, transmit);
    }
}

void Machine::offerKeys(bool linesQuiet) {
    // Scripted keys wait until the lines have nothing more to deliver, one
    // key at a time, so that a run is the same every time.
    bool scripted = keyboard_.waitsForQuietLines();
    if (scripted && (!linesQuiet || keyAvailable())) return;
    KeyCode k;
    while (keyTail_ - keyHead_ < keyBuffer_.size() && keyboard_.readKey(k)) {
        keyBuffer_[keyTail_ % keyBuffer_.size()] = k;
        ++keyTail_;
        displayDirty_ = true;
        if (scripted) break;
    }
}

void Machine::waitTransmitter(Uart& u) {
    // The program polls LSR while the Line is full: wait for room (or for
    // received bytes, which the program drains meanwhile) instead of spinning.
    if (u.flush() || !u.transmitFull()) return;
    // Nobody takes keys while the program waits here: the keyboard is read
    // for a Ctrl-Break all the same, which ends the wait as any other.
    keyboard_.scan();
    if (breakPending()) console_.checkBreak();
    // A received byte is due, or a run is in hand: the program is busy
    // taking it, not spinning.
    if (u.irq() || u.heldAfterRun()) return;
    if (!events_.watches(*u.line())) return;
    EventLoop::Wants wants;
    wants.add(*u.line(), u.hasRoom() && !u.line()->receiveHeld(), true);
    wants.keyboard = &keyboard_;
    if (displayDirty_) render();
    events_.wait(EventLoop::Wait::Transmitter, wants);
    if (u.pull()) displayDirty_ = true;
    u.flush();
}

void Machine::int28() {
    window();
    flushOutputs();
    pollPeripherals(true, true);
    if (displayDirty_ && events_.frameDue()) render();
    window();
}

void Machine::waitForKey() {
    while (!keyAvailable()) {
        if (breakPending()) return;
        flushOutputs();
        window();
        if (endWhenInputEnds_ && keyboard_.finished()) {
            announceEnding();
            dosExit(0);
        }
        pollPeripherals(true);
        if (displayDirty_ && events_.frameDue()) render();
    }
}

void Machine::announceEnding() {
    if (ending_) return;
    ending_ = true;
    if (onEnding) onEnding();
}

void Machine::dosExit(int code) {
    announceEnding();
    throw ProgramExit{code};
}

void Machine::halt() {
    announceEnding();
    flushOutputs();
    render();
    // Interrupts stay enabled; only a reset ends this. Keys typed meanwhile
    // are taken and dropped: left in the buffer they would end every wait
    // at once, and a Ctrl-Break behind them would never be seen.
    while (!breakPending()) {
        flushKeyBuffer();
        window();
        pollPeripherals(true);
    }
    throw ProgramExit{kBreakExitCode};
}

int Machine::run(const std::function<void()>& program) {
    int code = 0;
    try {
        program();
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (...) {
        // A failure of the machine itself: the program's end handlers still
        // give back the UART, its vector and what was printed.
        announceEnding();
        runEndHandlers();
        flushOutputs();
        throw;
    }
    runEndHandlers();
    flushOutputs();
    return code;
}

void Machine::runEndHandlers() {
    // The end-of-program chain, newest first; each handler puts back the
    // one it replaced.
    for (int guard = 0; guard < 64 && !(endHandler_ == FarPtr{}); ++guard) {
        FarPtr p = endHandler_;
        endHandler_ = FarPtr{};
        try {
            callRoutine(p);
        } catch (const ProgramExit&) {
        }
    }
}

}  // namespace zemu::pc
