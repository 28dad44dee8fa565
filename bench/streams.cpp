/*
 * Builds repeatable benchmark text by turning pseudo-random draws into screen operations spelled
 * as DG or ANSI control bytes. makeStream calls chunk in a loop, and chunk hands the kind's
 * generator a Writer to append to and a Random to draw from. The generators never look at the
 * dialect; Writer alone knows the spelling. Two streams stay in step because of this, so a draw
 * must not depend on the dialect.
 */
#include "streams.h"

#include <cstdint>

namespace zemu::bench {

namespace {

// xorshift64: the same streams on every machine and every run.
class Random {
public:
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }

private:
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // Must not start at zero: shifts and XORs of zero give zero, so every draw would be 0.
    uint64_t s_ = 0x9E3779B97F4A7C15ull;
};

constexpr std::string_view kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                       "terminal", "host", "line", "screen", "DASHER", "cursor", "42",
                                       "(x)", "end;", "=", "tab", "file"};

// Spells screen operations in one dialect. Attributes used are the ones
// whose effect is the same bit change in both interpreters: blink and
// intensity.
class Writer {
public:
    explicit Writer(Dialect d) : d_(d) {}
    std::string out;

    void text(std::string_view s) { out += s; }
    void newLine() { out += "\r\n"; }
    // DG takes column then row as raw zero-based bytes, ANSI row then column as decimal text:
    // moveTo(1, 24) is hex 10 00 17 or ESC [24;1H.
    void moveTo(int col, int row) {  // 1-based
        if (d_ == Dialect::Dg) {
            out += '\x10';
            out += char(col - 1);
            out += char(row - 1);
        } else {
            out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
        }
    }
    void eraseLineEnd() { out += d_ == Dialect::Dg ? "\x0b" : "\x1b[K"; }
    void blink(bool on) {
        if (d_ == Dialect::Dg) out += on ? '\x0e' : '\x0f';
        else out += on ? "\x1b[5m" : "\x1b[25m";
    }
    void bright(bool on) {
        if (d_ == Dialect::Dg) out += on ? '\x1d' : '\x1c';
        else out += on ? "\x1b[1m" : "\x1b[22m";
    }

private:
    Dialect d_;
};

// Stops at the first word that does not fit, even if a shorter one would. The test counts a space
// before the first word too, so with maxLen 4 a first draw of "quick" (5 + 1) returns an empty
// string.
std::string words(Random& r, size_t maxLen) {
    std::string s;
    for (;;) {
        std::string_view w = kWords[r.below(std::size(kWords))];
        if (s.size() + w.size() + 1 > maxLen) break;
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

void plainChunk(Writer& w, Random& r) {
    w.text(words(r, r.between(10, 79)));
    w.newLine();
}

void attrsChunk(Writer& w, Random& r) {
    int col = 0;
    while (col < 78) {
        int n = int(r.between(1, 8));
        // Trims the last run so the line ends at 79 characters: at col 77 a run of 8 becomes 2.
        if (col + n > 79) n = 79 - col;
        for (int i = 0; i < n; ++i) w.text(std::string(1, char('a' + r.below(26))));
        col += n;
        if (r.below(2)) w.blink(r.below(2));
        else w.bright(r.below(2));
    }
    w.newLine();
}

void cupChunk(Writer& w, Random& r) {
    // Column 70 plus at most 10 characters ends at column 79, short of the 80-column edge.
    w.moveTo(int(r.between(1, 70)), int(r.between(1, 24)));
    w.text(words(r, r.between(4, 10)));
}

void mixedChunk(Writer& w, Random& r) {
    // Four of the six values fall to default, so line redraws are about two thirds of the chunks.
    switch (r.below(6)) {
        case 0:  // a status line redrawn
            w.moveTo(1, 24);
            w.bright(false);
            w.text(words(r, 60));
            w.eraseLineEnd();
            w.bright(true);
            break;
        case 1:  // a few lines scrolled in at the bottom
            w.moveTo(1, 24);
            for (int i = int(r.between(1, 3)); i > 0; --i) {
                w.newLine();
                w.text(words(r, 70));
            }
            break;
        default: {  // a line of the file redrawn
            int row = int(r.between(1, 23));
            w.moveTo(1, row);
            w.text(words(r, r.between(0, 40)));
            if (r.below(3) == 0) {
                w.blink(true);
                w.text(words(r, 12));
                w.blink(false);
            }
            w.eraseLineEnd();
        }
    }
}

void chunk(StreamKind kind, Writer& w, Random& r) {
    switch (kind) {
        case StreamKind::Plain: plainChunk(w, r); break;
        case StreamKind::Attrs: attrsChunk(w, r); break;
        case StreamKind::Cup: cupChunk(w, r); break;
        case StreamKind::Mixed: mixedChunk(w, r); break;
    }
}

}  // namespace

std::string_view kindName(StreamKind k) {
    switch (k) {
        case StreamKind::Plain: return "plain";
        case StreamKind::Attrs: return "attrs";
        case StreamKind::Cup: return "cup";
        case StreamKind::Mixed: return "mixed";
    }
    return "?";
}

std::string_view dialectName(Dialect d) { return d == Dialect::Dg ? "dg" : "ansi"; }

bool parseKind(std::string_view name, StreamKind& k) {
    // k is left alone when no name matches.
    for (StreamKind c : kStreamKinds)
        if (kindName(c) == name) {
            k = c;
            return true;
        }
    return false;
}

bool parseDialect(std::string_view name, Dialect& d) {
    if (name == "dg") d = Dialect::Dg;
    else if (name == "ansi") d = Dialect::Ansi;
    else return false;
    return true;
}

std::string makeStream(StreamKind kind, Dialect dialect, size_t bytes) {
    // The DG spelling sets the length, so both dialects carry the same
    // operations: the same random choices, made in step.
    Random rd, ro;
    Writer dg(Dialect::Dg), other(dialect);
    // Leaves room for the last chunk, which may start one byte short of the target; the longest,
    // three scrolled lines, adds at most 3 + 3 * 72 = 219 bytes.
    dg.out.reserve(bytes + 256);
    while (dg.out.size() < bytes) {
        chunk(kind, dg, rd);
        if (dialect != Dialect::Dg) chunk(kind, other, ro);
    }
    // The moves are needed: a conditional expression is not a plain local name, so the string
    // would otherwise be copied.
    return dialect == Dialect::Dg ? std::move(dg.out) : std::move(other.out);
}

}  // namespace zemu::bench
