// What the fuzz targets share: a check that stops the run and keeps the
// input, the terminal's invariants, a guard over the model memory around
// the text page, and a count of the bytes fuzzed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu::fuzz {

// Prints what broke and aborts, so libFuzzer saves the input as a crash.
[[noreturn]] void fail(const char* what, long value);
inline void require(bool ok, const char* what, long value = 0) {
    if (!ok) fail(what, value);
}

enum class Interpreter { Ansi, Dg };

// After any byte: the cursor on the 80 x 24 screen, the screen's size
// unchanged, the parser in a state the interpreter that ran knows,
// parameter count, nesting and ring within their bounds.
void checkTerminal(const Terminal& t, Interpreter ran);
// Between inputs, with nothing waiting: no reply half sent, the ring empty
// with both indices back at 0, no XOFF outstanding, the UART not held.
void checkAtRest(const Terminal& t);

// The model memory outside the vectors, the BIOS data area and the text
// page is never written: the machine leaves it zero, so any byte that is
// not zero there was written past the page (or anywhere else).
class MemoryGuard {
public:
    explicit MemoryGuard(pc::Machine& pc);
    // The 64 KiB after the page, where a bad cell offset would land.
    void checkNearPage() const;
    void checkAll() const;

private:
    const uint8_t* memory_;
};

// Counts the inputs and bytes fed; the totals are printed when the run ends.
void countInput(size_t bytes);

}  // namespace zemu::fuzz
