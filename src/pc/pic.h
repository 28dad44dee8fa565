// The 8259 interrupt controller at 20h/21h: mask, request and in-service
// registers, fixed priority, non-specific end of interrupt.
#pragma once
#include <cstdint>

namespace zemu::pc {

class Pic {
public:
    static constexpr uint8_t kVectorBase = 0x08;

    uint8_t read(uint16_t port) const { return (port & 1) ? imr_ : isr_; }
    void write(uint16_t port, uint8_t value) {
        if (port & 1) {
            imr_ = value;
        } else if (value == 0x20) {  // non-specific EOI: clear the highest in-service bit
            isr_ = uint8_t(isr_ & (isr_ - 1));
        } else if ((value & 0xF8) == 0x60) {  // specific EOI
            isr_ = uint8_t(isr_ & ~(1 << (value & 7)));
        }
    }

    void setRequest(int irq, bool on) {
        irr_ = on ? uint8_t(irr_ | (1 << irq)) : uint8_t(irr_ & ~(1 << irq));
    }

    // The IRQ that would be delivered now, or -1.
    int deliverable() const {
        unsigned ready = irr_ & ~imr_ & 0xFFu;
        if (!ready) return -1;
        int irq = __builtin_ctz(ready);
        // An equal or higher priority in service holds it back.
        if (isr_ && __builtin_ctz(isr_) <= irq) return -1;
        return irq;
    }
    bool anyDeliverable() const {
        unsigned ready = irr_ & ~imr_ & 0xFFu;
        // Lowest set bit of ready must be of higher priority than any in service.
        return ready && (!isr_ || (ready & -ready) < (isr_ & -isr_));
    }

    void acknowledge(int irq) { isr_ = uint8_t(isr_ | (1 << irq)); }

    uint8_t mask() const { return imr_; }
    uint8_t inService() const { return isr_; }

private:
    // Power-on mask as DOS leaves it: timer, keyboard and cascade open.
    uint8_t imr_ = 0xB8;
    uint8_t isr_ = 0;
    uint8_t irr_ = 0;
};

}  // namespace zemu::pc
