// An 8250 UART without FIFO, bound to one Line.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/peripherals.h"

namespace zemu::pc {

// Aligned so that the Machine finds one of its four by a shift.
class alignas(128) Uart {
public:
    explicit Uart(Line* line);

    // The receive buffer and line status are read once per byte: inline.
    uint8_t read(uint8_t reg) {
        if (reg == 0 && !(lcr_ & 0x80)) return readReceiveBuffer();
        if (reg == 5) return readLineStatus();
        return readOther(reg);
    }
    void write(uint8_t reg, uint8_t value) {
        if (reg == 0 && !(lcr_ & 0x80) && !(ier_ & 0x02) && tx_.size() + 1 < kTxCapacity) {
            tx_.push_back(value);
            return;
        }
        writeOther(reg, value);
    }

    // Up to max received bytes, as that many reads of the receive buffer
    // would give them (only bytes that have arrived; none while the divisor
    // latch is switched in).
    size_t readRun(uint8_t* dst, size_t max);

    // Interrupt request output, already gated by MCR OUT2.
    bool irq() const { return irq_; }

    // Machine side: move bytes between the wire buffers and the Line.
    // pull() lets the next bytes arrive: the next piece of what was read,
    // else at most one chunk read from the Line (when there is room);
    // returns true when bytes arrived.
    bool pull();
    bool flush();
    bool hasRoom() const { return wireEnd_ - wireStart_ < kWireCapacity / 2 || wireStart_ == wireEnd_; }
    bool receiveIdle() const { return !dataReady_ && wireStart_ == wireEnd_; }
    bool receiveInterruptOn() const { return ier_ & 0x01; }
    // Bytes a run left behind wait while the program takes the run: it
    // turned the receive interrupt off until then.
    bool heldAfterRun() const { return runLeftBytes_ && dataReady_ && !(ier_ & 0x01); }
    // Someone takes this UART's bytes: by interrupt, or after the run in hand.
    bool receiveServed() const { return (ier_ & 0x01) || heldAfterRun(); }
    // Bytes read from the Line wait for their turn to arrive.
    bool arrivalPending() const { return arrivedEnd_ != wireEnd_; }
    bool transmitPending() const { return !tx_.empty(); }
    bool transmitFull() const { return tx_.size() >= kTxCapacity; }
    // Bytes the program can write now without waiting for the transmitter.
    size_t transmitRoom() const { return transmitFull() ? 0 : kTxCapacity - tx_.size(); }
    Line* line() const { return line_; }

    // Line status and modem status as BIOS int 14h 03h reports them.
    uint16_t status();

private:
    static constexpr size_t kWireCapacity = 1 << 16;
    static constexpr size_t kTxCapacity = 4096;
    // Past this, a write to the full holding register is lost, as on the
    // chip (only the XOFF and XON written without a look at the status
    // get here).
    static constexpr size_t kTxHardLimit = kTxCapacity + 64;

    uint8_t readReceiveBuffer() {
        uint8_t b = rbr_;
        if (wireStart_ != arrivedEnd_) {
            rbr_ = wire_[wireStart_++];  // the next byte: still data ready, no change of IRQ
            return b;
        }
        receiveBufferEmptied();
        return b;
    }
    uint8_t readLineStatus() {
        uint8_t lsr = uint8_t((dataReady_ ? 0x01 : 0x00) | lineErrors_);
        lineErrors_ = 0;  // the error bits clear when LSR is read
        if (transmitFull()) flush();
        if (!transmitFull()) lsr |= 0x20;
        if (tx_.empty()) lsr |= 0x40;
        return lsr;
    }
    void receiveBufferEmptied();
    uint8_t readOther(uint8_t reg);
    void writeOther(uint8_t reg, uint8_t value);
    void loadReceiveBuffer();
    void updateIrq();
    void applyLineSettings();

    Line* line_;
    uint8_t rbr_ = 0;
    bool dataReady_ = false;
    uint8_t lineErrors_ = 0;  // LSR bits 1-4 the far end reported
    uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
    uint8_t dll_ = 12, dlm_ = 0;
    uint8_t lastMsr_ = 0;
    bool thrInterrupt_ = false;  // THR-empty interrupt pending
    bool irq_ = false;
    LineSettings applied_{};
    bool appliedValid_ = false;
    bool modemApplied_ = false;
    bool lastDtr_ = false, lastRts_ = false;
    std::vector<uint8_t> wire_;  // host bytes not yet in the receive buffer
    // [wireStart_, arrivedEnd_) have arrived at the UART, the rest up to
    // wireEnd_ was read from the Line ahead of its arrival.
    size_t wireStart_ = 0, arrivedEnd_ = 0, wireEnd_ = 0;
    bool pauseNext_ = false;  // a piece arrived: the next pull brings nothing
    bool runLeftBytes_ = false;  // the last run left bytes here
    std::vector<uint8_t> tx_;    // bytes written to THR, not yet taken by the Line

public:
    // The Machine is told when irq() may have changed.
    void (*irqChanged)(void* ctx) = nullptr;
    void* irqContext = nullptr;
};

}  // namespace zemu::pc
