/*
 * Received bytes pass from the Line into wire_, arrive there piece by piece, and leave through the
 * one-byte rbr_. Written bytes collect in tx_ until flush() offers them to the Line. Register
 * reads drive this too: emptying rbr_ pulls more in, and a look at the line status flushes a full
 * tx_. Code that changes the interrupt enables, OUT2 or a pending source has to run updateIrq()
 * afterwards, or the Machine sees a stale request.
 */
#include "pc/uart.h"

#include <algorithm>
#include <cstring>

namespace zemu::pc {

namespace {
constexpr uint8_t LcrDlab = 0x80;
constexpr uint8_t McrDtr = 0x01, McrRts = 0x02, McrOut2 = 0x08;
constexpr uint8_t IerReceive = 0x01, IerTransmit = 0x02;
}  // namespace

Uart::Uart(Line* line) : line_(line), wire_(kWireCapacity) {
    // Room for 4096 + 64 bytes up front, the most tx_ ever holds, so no write reallocates it.
    tx_.reserve(kTxHardLimit);
    // No change is pending at power-on: the delta bits start clear.
    if (line_) lastMsr_ = uint8_t(line_->modemStatus() & 0xF0);
}

// An unread byte in rbr_ is never overwritten; later ones wait in wire_. The caller runs
// updateIrq().
void Uart::loadReceiveBuffer() {
    if (dataReady_ || wireStart_ == arrivedEnd_) return;
    rbr_ = wire_[wireStart_++];
    if (wireStart_ == wireEnd_) wireStart_ = arrivedEnd_ = wireEnd_ = 0;
    dataReady_ = true;
}

void Uart::updateIrq() {
    bool pending = ((ier_ & IerReceive) && dataReady_) || ((ier_ & IerTransmit) && thrInterrupt_);
    bool out = pending && (mcr_ & McrOut2);
    if (out != irq_) {
        // Stored before the call, so that the callback reads the new level from irq().
        irq_ = out;
        if (irqChanged) irqChanged(irqContext);
    }
}

void Uart::receiveBufferEmptied() {
    dataReady_ = false;
    if (wireStart_ == wireEnd_) wireStart_ = arrivedEnd_ = wireEnd_ = 0;
    // If bytes arrive here, data ready is set again before the request is worked out, so it stays
    // up without a gap; otherwise updateIrq() drops it.
    pull();
    updateIrq();
}

uint8_t Uart::readOther(uint8_t reg) {
    switch (reg & 7) {
    case 0: return dll_;
    case 1: return (lcr_ & LcrDlab) ? dlm_ : ier_;
    case 2: {
        uint8_t iir = 0x01;
        // Received data hides a THR-empty source, which stays pending for a later IIR read.
        if ((ier_ & IerReceive) && dataReady_) iir = 0x04;
        else if ((ier_ & IerTransmit) && thrInterrupt_) {
            iir = 0x02;
            thrInterrupt_ = false;  // reading IIR clears a THR-empty source
            updateIrq();
        }
        return iir;
    }
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: return readLineStatus();
    case 6: {
        uint8_t lines = line_ ? line_->modemStatus() & 0xF0 : 0;
        // CTS, DSR and DCD flag any change, RI only its fall. CTS rising alone gives 0x10 >> 4 =
        // 0x01. Storing the lines afterwards clears the deltas for the next read.
        uint8_t delta = uint8_t(((lines ^ lastMsr_) >> 4) & 0x0B);
        if ((lastMsr_ & ModemRi) && !(lines & ModemRi)) delta |= 0x04;
        lastMsr_ = lines;
        return uint8_t(lines | delta);
    }
    default: return scr_;
    }
}

void Uart::writeOther(uint8_t reg, uint8_t value) {
    switch (reg & 7) {
    case 0:
        if (lcr_ & LcrDlab) {
            dll_ = value;
        } else {
            if (tx_.size() < kTxHardLimit) tx_.push_back(value);
            if (transmitFull()) flush();
            // Still full after the flush: the interrupt waits until a later flush() makes room.
            thrInterrupt_ = !transmitFull();
            updateIrq();
        }
        break;
    case 1:
        if (lcr_ & LcrDlab) {
            dlm_ = value;
        } else {
            bool txWasOff = !(ier_ & IerTransmit);
            ier_ = value & 0x0F;
            if (ier_ & IerReceive) runLeftBytes_ = false;
            // Switching the interrupt on with room in tx_ raises it at once, so a program can
            // start sending from its handler.
            if (txWasOff && (ier_ & IerTransmit) && !transmitFull()) thrInterrupt_ = true;
            updateIrq();
        }
        break;
    case 3:
        lcr_ = value;
        // Waits until the divisor latch is switched out, so a half-written divisor never reaches
        // the Line.
        if (!(lcr_ & LcrDlab)) applyLineSettings();
        break;
    case 4:
        mcr_ = value & 0x1F;
        if (line_ && (!modemApplied_ || bool(mcr_ & McrDtr) != lastDtr_ || bool(mcr_ & McrRts) != lastRts_)) {
            lastDtr_ = mcr_ & McrDtr;
            lastRts_ = mcr_ & McrRts;
            modemApplied_ = true;
            line_->setModemControl(lastDtr_, lastRts_);
        }
        updateIrq();
        break;
    case 7: scr_ = value; break;
    default: break;
    }
}

void Uart::applyLineSettings() {
    if (!line_) return;
    static constexpr char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
    LineSettings s;
    s.divisor = uint16_t(dll_ | (dlm_ << 8));
    s.dataBits = uint8_t(5 + (lcr_ & 3));
    s.stopBits = (lcr_ & 4) ? 2 : 1;
    // The index is parity enable plus the two select bits: LCR 0x1B gives 3, even, with 8 data
    // bits and 1 stop bit.
    s.parity = (lcr_ & 0x08) ? kParity[(lcr_ >> 3) & 7] : 'N';
    s.breakOn = lcr_ & 0x40;
    if (appliedValid_ && s == applied_) return;
    applied_ = s;
    appliedValid_ = true;
    line_->configure(s);
}

size_t Uart::readRun(uint8_t* dst, size_t max) {
    size_t n = 0;
    while (n < max && dataReady_ && !(lcr_ & LcrDlab)) {
        // The receive buffer, then the bytes that arrived behind it: each
        // read moves the next one in, the last one leaves it empty.
        size_t behind = arrivedEnd_ - wireStart_;
        // The extra one is rbr_. With 5 bytes behind and max 3, rbr_ and two more are copied, the
        // next moves into rbr_ and two stay in wire_.
        size_t take = std::min(max - n, behind + 1);
        dst[n] = rbr_;
        std::memcpy(dst + n + 1, wire_.data() + wireStart_, take - 1);
        n += take;
        wireStart_ += take - 1;
        if (take <= behind) {
            rbr_ = wire_[wireStart_++];
            break;
        }
        receiveBufferEmptied();  // may bring the next bytes in
    }
    runLeftBytes_ = dataReady_;
    return n;
}

bool Uart::pull() {
    if (!line_) return false;
    // Gathered even when a pause brings no bytes, and kept until LSR is read.
    lineErrors_ = uint8_t(lineErrors_ | (line_->lineErrors() & 0x1E));
    size_t piece = line_->arrivalPiece();
    if (piece && pauseNext_) {
        pauseNext_ = false;
        return false;
    }
    if (wireStart_ == wireEnd_) wireStart_ = arrivedEnd_ = wireEnd_ = 0;
    // The Line is read only once all earlier bytes have arrived and less than half the buffer is
    // unread, so the move to the front below frees at least half.
    if (arrivedEnd_ == wireEnd_ && hasRoom()) {
        if (wireStart_ > 0 && wireEnd_ == wire_.size()) {
            std::copy(wire_.begin() + long(wireStart_), wire_.begin() + long(wireEnd_), wire_.begin());
            wireEnd_ -= wireStart_;
            arrivedEnd_ -= wireStart_;
            wireStart_ = 0;
        }
        if (wireEnd_ < wire_.size()) wireEnd_ += line_->receive(wire_.data() + wireEnd_, wire_.size() - wireEnd_);
    }
    size_t n = wireEnd_ - arrivedEnd_;
    // With a piece of 16, 100 bytes arrive as six pieces of 16 and one of 4, each followed by a
    // pull that brings nothing.
    if (piece && n > piece) n = piece;
    arrivedEnd_ += n;
    pauseNext_ = piece && n;
    if (n && !dataReady_) {
        loadReceiveBuffer();
        updateIrq();
    }
    return n > 0;
}

bool Uart::flush() {
    if (tx_.empty()) {
        if (line_ && line_->outputPending()) line_->transmit(nullptr, 0);
        return true;
    }
    // With no Line the bytes are dropped, so the transmitter cannot stay full.
    if (!line_) {
        tx_.clear();
        return true;
    }
    size_t n = line_->transmit(tx_.data(), tx_.size());
    if (n >= tx_.size()) tx_.clear();
    else if (n) tx_.erase(tx_.begin(), tx_.begin() + long(n));
    if (!transmitFull() && (ier_ & IerTransmit)) {
        thrInterrupt_ = true;
        updateIrq();
    }
    return tx_.empty();
}

uint16_t Uart::status() {
    // These are real register reads: they clear the error and delta bits and may flush.
    uint8_t lsr = read(5);
    uint8_t msr = read(6);
    return uint16_t((lsr << 8) | msr);
}

}  // namespace zemu::pc
