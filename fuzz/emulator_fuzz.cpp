// The whole emulator on arbitrary host bytes, in every terminal type, with
// the type switched mid-stream: the bytes go over the line into the UART,
// through the receive interrupt and the ring into emulateByte, drained the
// way the main loop drains them; replies and keys go back over the line.
//
// The input is a list of records; the first byte of each says what it is:
//   op & 0xC0 == 0x00 or 0x40: host bytes for terminal type
//       op & 7; the next byte is their count (0: the rest of the input).
//   op & 0xC0 == 0x80: a key for terminal type op & 7; the next byte is its
//       extended key code, sent as the main loop sends it.
//   op & 0xC0 == 0xC0: local mode = bit 0, half duplex = bit 1.
// A capture becomes a seed as 07 00 followed by the capture.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_rig.h"
#include "support.h"
#include "terminal/emulation/emulator.h"
#include "terminal/emulation/transmit.h"
#include "terminal/keyboard/keyboard_translation.h"
#include "terminal/serial/driver.h"

namespace zemu::fuzz {
namespace {

class CountingPrinter : public pc::Printer {
public:
    bool write(const uint8_t*, size_t n) override {
        bytes += n;
        return true;
    }
    size_t bytes = 0;
};

// What the screen tells of rows leaving it always lies in rows 1 to 24.
class RowsInScreen : public ScreenRowObserver {
public:
    explicit RowsInScreen(const uint8_t* page) : page_(page) {}
    void rowScrolledOff(const uint8_t* row) override {
        require(row == page_, "a scrolled row is not row 1", row - page_);
    }
    void rowsErased(const uint8_t* rows, unsigned count) override {
        require(count >= 1 && count <= 24, "rows erased", long(count));
        require(rows >= page_ && (rows - page_) % kRowBytes == 0, "erased rows start off a row", rows - page_);
        require(rows + count * kRowBytes <= page_ + 24 * kRowBytes, "erased rows end past row 24", rows - page_);
    }

private:
    const uint8_t* page_;
};

struct EmulatorRig {
    test::Rig rig;
    CountingPrinter printer;
    MemoryGuard guard{rig.pc};
    RowsInScreen rows{rig.t.page};

    EmulatorRig() {
        rig.t.rowObserver = &rows;
        rig.pc.attachPrinter(1, &printer);
        rig.install();
        // Nothing the input does may make the machine wait for ever.
        rig.host.maxWaits = 1 << 20;
    }

    Interpreter interpreter() const { return rig.t.terminalType == zemu::TerminalType::Ansi ? Interpreter::Ansi : Interpreter::Dg; }
    // The parser state belongs to the interpreter that ran last, which is
    // not the type in force when the type changed since.
    Interpreter lastRan = Interpreter::Dg;

    // Lets the line deliver everything it holds; every byte is interpreted
    // as the main loop would, and the invariants are checked after each.
    void drain() {
        Terminal& t = rig.t;
        pc::Uart& uart = *rig.pc.uart(1);
        for (long pass = 0;; ++pass) {
            require(pass < 1000000, "the line never drained", pass);
            while (receivePending(t)) {
                lastRan = interpreter();
                emulateByte(t, takeReceivedByte(t));
                checkTerminal(t, lastRan);
            }
            if (rig.line.pos == rig.line.incoming.size() && uart.receiveIdle()) break;
            rig.pc.int28();
        }
        rig.pc.int28();  // lets the transmitter hand its bytes to the line
        checkAtRest(t);
    }

    void hostSends(const uint8_t* data, size_t n) {
        rig.line.hostSends(std::string_view(reinterpret_cast<const char*>(data), n));
        drain();
    }

    void pressKey(uint8_t k) {
        Terminal& t = rig.t;
        std::string_view def = isMacroKey(k) ? macroForKey(t, k) : keyDefinition(t, t.terminalType, k);
        if (!isMacroKey(k) && isQuitKey(t, t.terminalType, k)) return;
        for (char c : def) sendByte(t, uint8_t(c));
        if ((t.localMode || t.halfDuplex) && !def.empty()) lastRan = interpreter();  // the key was echoed
        checkTerminal(t, lastRan);
        drain();
    }
};

}  // namespace
}  // namespace zemu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zemu::fuzz;
    countInput(size);
    EmulatorRig r;
    zemu::Terminal& t = r.rig.t;
    size_t i = 0;
    while (i < size) {
        uint8_t op = data[i++];
        switch (op & 0xC0) {
        case 0xC0:
            t.localMode = op & 1;
            t.halfDuplex = (op >> 1) & 1;
            break;
        case 0x80:
            t.terminalType = zemu::TerminalType(op & 7);
            if (i < size) r.pressKey(data[i++]);
            break;
        default: {
            t.terminalType = zemu::TerminalType(op & 7);
            size_t n = i < size ? data[i++] : 0;
            if (n == 0 || n > size - i) n = size - i;
            r.hostSends(data + i, n);
            i += n;
            break;
        }
        }
        r.guard.checkNearPage();
    }
    r.guard.checkAll();
    return 0;
}
