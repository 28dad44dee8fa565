/*
 * Checks the state of the terminal model for the fuzz targets and stops the process at the first
 * broken rule. Every check ends in fail, which prints the rule with one number and aborts.
 * checkTerminal accepts states in the middle of a sequence or with bytes still waiting, while
 * checkAtRest is stricter and holds only once the ring has been drained. MemoryGuard reads the
 * model memory through a pointer taken at construction and finds stray writes afterwards, by
 * looking for bytes that are no longer zero.
 */
#include "fuzz_rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/types.h"
#include "terminal/emulation/ansi_parameters.h"
#include "terminal/emulation/ansi_states.h"
#include "terminal/emulation/dg_states.h"

namespace zemu::fuzz {

namespace {
constexpr uint32_t kTextPage = 0xB8000;
constexpr uint32_t kTextPageEnd = kTextPage + pc::kPageBytes;
constexpr uint32_t kFirstFree = 0x500;   // after the vectors and the BIOS data area
constexpr uint32_t kMemoryEnd = 0x100000;

// Compares the block with itself shifted by one byte: if the first byte is 0 and each byte equals
// the next, all are 0. The n == 0 test must come first, because p[0] is read right after it; for n
// = 1 the memcmp covers no bytes and returns 0.
bool allZero(const uint8_t* p, size_t n) {
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// The range includes from and excludes to. The slower byte search runs only after allZero has
// failed, so it finds a byte before to.
void requireZero(const uint8_t* memory, uint32_t from, uint32_t to) {
    if (allZero(memory + from, to - from)) return;
    const uint8_t* hit = std::find_if(memory + from, memory + to, [](uint8_t b) { return b != 0; });
    fail("model memory written outside the text page at linear address", long(hit - memory));
}

// The cast accepts any byte; one that matches no enumerator falls through the switch to the final
// return.
bool knownAnsiState(uint8_t s) {
    switch (AnsiState(s)) {
    case AnsiState::Ground:
    case AnsiState::Escape:
    case AnsiState::ControlSequence:
    case AnsiState::PrivateSequence: return true;
    }
    return false;
}

// Listed one by one: a state added to the interpreter must be added here
// (the switch warns about it).
bool knownDgState(uint8_t s) {
    switch (DgState(s)) {
    case DgState::Ground:
    case DgState::Command:
    case DgState::ExtendedCommand:
    case DgState::EscKeySelector:
    case DgState::CursorType:
    case DgState::CursorColumn:
    case DgState::ReadBackSelector:
    case DgState::DiscardAfterRsBackslash:
    case DgState::Row25Text:
    case DgState::EraseCharacter:
    case DgState::FunctionKeyNumber:
    case DgState::DiscardAfterRsX:
    case DgState::BaudSelector:
    case DgState::Digit:
    case DgState::DiscardRsFB2:
    case DgState::DiscardRsFB3:
    case DgState::DiscardCounted:
    case DgState::DiscardRsFR:
    case DgState::ExtendedCursorColumn:
    case DgState::DiscardAfterRsFUnderscore:
    case DgState::DiscardRsFB1:
    case DgState::DiscardAfterRsFT:
    case DgState::DiscardRsFX1:
    case DgState::DiscardAfterRsFf:
    case DgState::DiscardRsFX2:
    case DgState::DiscardRsFX3:
    case DgState::DiscardRsFX4:
    case DgState::ForegroundColour:
    case DgState::BackgroundColour:
    case DgState::DiscardUntilRsP:
    case DgState::EscKeyPgUp:
    case DgState::DiscardAfterRsFU:
    case DgState::EscKeyEnd:
    case DgState::DiscardRsSeen:
    case DgState::DiscardOne:
    case DgState::CursorRow:
    case DgState::EscKeyCtrlEnd:
    case DgState::EscKey182:
    case DgState::FunctionKeyIgnored:
    case DgState::FunctionKeyBytes:
    case DgState::StopBits:
    case DgState::Parity:
    case DgState::DataBits: return true;
    }
    return false;
}

// The destructor prints at normal exit. After fail no totals appear, since abort does not run the
// destructors of static objects.
struct Totals {
    unsigned long long inputs = 0, bytes = 0;
    ~Totals() { std::fprintf(stderr, "zemu-fuzz: %llu inputs, %llu bytes fuzzed\n", inputs, bytes); }
};
// libFuzzer's entry point carries no context, so the totals live here.
Totals& totals() {
    static Totals t;
    return t;
}
}  // namespace

void fail(const char* what, long value) {
    std::fprintf(stderr, "zemu-fuzz: invariant broken: %s (%ld)\n", what, value);
    std::abort();
}

// Both interpreters use the same parserState byte, so the caller must say which one ran for the
// number to be read against the right enumeration.
void checkTerminal(const Terminal& t, Interpreter ran) {
    require(t.rightMargin == 80, "rightMargin changed", t.rightMargin);
    require(t.bottomRow == 24, "bottomRow changed", t.bottomRow);
    require(t.cursorCol >= 1 && t.cursorCol <= 80, "cursorCol off the screen", t.cursorCol);
    require(t.cursorRow >= 1 && t.cursorRow <= 24, "cursorRow off the screen", t.cursorRow);
    if (ran == Interpreter::Ansi) {
        require(knownAnsiState(t.parserState), "ANSI interpreter left an unknown parserState", t.parserState);
        require(t.ansiParamCount >= 0 && t.ansiParamCount <= kMaxAnsiParams + 1, "ansiParamCount out of bounds",
                t.ansiParamCount);
    } else {
        require(knownDgState(t.parserState), "DG interpreter left an unknown parserState", t.parserState);
        // RS F R counts ten discarded bytes.
        require(t.skipCount >= 0 && t.skipCount <= 10, "skipCount out of bounds", t.skipCount);
    }
    require(t.sendNesting >= 0 && t.sendNesting <= kMaxSendNesting, "sendNesting past its bound", t.sendNesting);
    require(t.currentPage >= '0' && t.currentPage <= '3', "currentPage not a page", t.currentPage);
    // The cast makes the difference wrap at 256: head 3 and tail 250 give 9 bytes held.
    uint8_t held = uint8_t(t.ring.head - t.ring.tail);
    // 255 is the fullest this difference can show, as 256 bytes would make the indices equal and
    // look like an empty ring.
    require(!t.receiveHeld || held == 255, "UART held while the ring has room", held);
    // An empty ring with XOFF outstanding passes only while head is not 0, that is, before the
    // indices are reset.
    require(!t.xoffSent || held > 0 || t.ring.head != 0, "XOFF outstanding with the ring reset", held);
}

void checkAtRest(const Terminal& t) {
    require(t.sendNesting == 0, "sendNesting not back to 0", t.sendNesting);
    // Both indices are packed into the one reported number: head 2 and tail 1 show as 513.
    require(t.ring.head == 0 && t.ring.tail == 0, "empty ring not reset", t.ring.head * 256 + t.ring.tail);
    require(!t.xoffSent, "XOFF still outstanding with the ring empty", 0);
    require(!t.receiveHeld, "UART still held with the ring empty", 0);
}

MemoryGuard::MemoryGuard(pc::Machine& pc) : memory_(pc.pointer(0, 0)) {}

void MemoryGuard::checkNearPage() const { requireZero(memory_, kTextPageEnd, kTextPageEnd + 0x10000); }

void MemoryGuard::checkAll() const {
    // The two ranges leave out the first 0x500 bytes and the text page itself, where nonzero bytes
    // are expected.
    requireZero(memory_, kFirstFree, kTextPage);
    requireZero(memory_, kTextPageEnd, kMemoryEnd);
}

void countInput(size_t bytes) {
    Totals& t = totals();
    ++t.inputs;
    t.bytes += bytes;
}

}  // namespace zemu::fuzz
