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
        update();
    }

    void setRequest(int irq, bool on) {
        irr_ = on ? uint8_t(irr_ | (1 << irq)) : uint8_t(irr_ & ~(1 << irq));
        update();
    }

    // The IRQ that would be delivered now, or -1.
    int deliverable() const { return due_ ? __builtin_ctz(ready()) : -1; }
    // Asked at every port access, so kept up to date rather than computed.
    bool anyDeliverable() const { return due_; }

    void acknowledge(int irq) {
        isr_ = uint8_t(isr_ | (1 << irq));
        update();
    }
    // Puts the deliverable IRQ in service and returns it; only while one
    // is deliverable. Nothing else can be then: every other request is of
    // lower priority than the one now in service.
    int acknowledgeNext() {
        int irq = __builtin_ctz(ready());
        isr_ = uint8_t(isr_ | (1 << irq));
        due_ = false;
        return irq;
    }

    uint8_t mask() const { return imr_; }
    uint8_t inService() const { return isr_; }

private:
    unsigned ready() const { return irr_ & ~imr_ & 0xFFu; }
    // A request is delivered when its line is open and nothing of equal or
    // higher priority (a lower number) is in service.
    void update() {
        unsigned r = ready();
        due_ = r && (!isr_ || __builtin_ctz(r) < __builtin_ctz(isr_));
    }

    // Power-on mask as DOS leaves it: timer, keyboard and cascade open.
    uint8_t imr_ = 0xB8;
    uint8_t isr_ = 0;
    uint8_t irr_ = 0;
    bool due_ = false;
};

}  // namespace zemu::pc
