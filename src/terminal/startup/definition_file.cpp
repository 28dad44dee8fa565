#include "terminal/startup/definition_file.h"

#include <array>
#include <string>

#include "pc/upper_case.h"
#include "terminal/diagnostics/diagnostics.h"
#include "terminal/startup/number_text.h"

namespace zemu {

namespace {
constexpr size_t kMaxNameLength = 80;
constexpr size_t kMaxValueLength = 255;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;

// The file as DOS text: it ends at the end of its data or at the first
// Ctrl-Z. Read in small blocks so that a file of any size costs nothing.
class TextReader {
public:
    TextReader(pc::Machine& pc, uint16_t handle) : pc_(pc), handle_(handle) {}

    bool atEnd() {
        fill();
        return ended_;
    }
    // The next character; call only when not atEnd().
    uint8_t peek() { return buffer_[pos_]; }
    void advance() { ++pos_; }

private:
    void fill() {
        if (ended_ || pos_ < count_) return;
        pos_ = count_ = 0;
        uint16_t got = 0;
        if (!lastBlock_ && pc_.dosRead(handle_, buffer_.data(), uint16_t(buffer_.size()), got) == pc::DosOk)
            count_ = got;
        for (size_t i = 0; i < count_; ++i) {
            if (buffer_[i] != kCtrlZ) continue;
            count_ = i;  // what follows is never looked at
            lastBlock_ = true;
        }
        if (count_ == 0) ended_ = true;
    }

    pc::Machine& pc_;
    uint16_t handle_;
    std::array<uint8_t, 512> buffer_{};
    size_t pos_ = 0, count_ = 0;
    bool lastBlock_ = false;
    bool ended_ = false;
};

// The entry number: the first run of characters above 32, empty when the
// file ends first. A run too long to be any number comes back as "?".
std::string readEntryToken(TextReader& in) {
    while (!in.atEnd() && in.peek() <= 32) in.advance();
    std::string token;
    bool tooLong = false;
    while (!in.atEnd() && in.peek() > 32) {
        if (token.size() < kMaxValueLength) token += char(in.peek());
        else tooLong = true;
        in.advance();
    }
    return tooLong ? "?" : token;
}

// Up to the CR; the rest of a long line is skipped, then the CR and an LF
// that follows it.
std::string readValue(TextReader& in) {
    std::string value;
    while (!in.atEnd() && in.peek() != kCr) {
        if (value.size() < kMaxValueLength) value += char(in.peek());
        in.advance();
    }
    if (!in.atEnd()) in.advance();  // CR
    if (!in.atEnd() && in.peek() == kLf) in.advance();
    return value;
}

// "^c" is c AND 1Fh. Worked from the end, so a run of carets collapses onto
// the character after it and a caret in the last position stays.
void applyCarets(std::string& value) {
    for (size_t i = value.size(); i-- > 1;) {
        // i is the 1-based position L-1 .. 1, here 0-based i-1.
        size_t at = i - 1;
        if (value[at] != '^') continue;
        value.erase(at, 1);
        value[at] = char(uint8_t(value[at]) & 0x1F);
    }
}

uint8_t lowByteOf(std::string_view value) {
    std::optional<int16_t> n = smallWholeNumberText(value);
    return n ? uint8_t(*n & 0xFF) : 0;
}

void storePortField(Terminal& t, int32_t entry, std::string_view value) {
    PortSettings& port = t.portTable[size_t(entry / 1000)];
    switch (entry % 100) {
    case 0: port.baud = realNumberText(value).value_or(0); break;
    case 1: {
        size_t i = value.find_first_not_of(' ');
        if (i != std::string_view::npos) port.parity = pc::upper(value[i]);
        break;
    }
    case 2: port.dataBits = lowByteOf(value); break;
    case 3: port.stopBits = lowByteOf(value); break;
    case 4: port.handshake = lowByteOf(value); break;
    default: break;
    }
}

void store(Terminal& t, int32_t entry, std::string_view value) {
    if (entry >= 1 && entry <= 9) {
        t.macroStrings[size_t(entry)].assign(value);
    } else if (entry == 10) {
        t.macroStrings[0].assign(value);
        t.startupStringLoaded = true;
    } else if (entry >= 11 && entry <= 255) {
        t.KeyTableDg[size_t(entry)].assign(value);
    } else if (entry >= -255 && entry <= -1) {
        t.KeyTableAnsi[size_t(-entry)].assign(value);
    } else if (entry >= 1000 && entry <= 4009) {
        storePortField(t, entry, value);
    } else if (entry == 999) {
        // Only COM1 to COM4 exist; any other number leaves the port alone.
        std::optional<int16_t> port = smallWholeNumberText(value);
        if (port && isComPort(*port)) t.currentPort = *port;
    } else if (entry == 900) {
        t.outputName.assign(value);
    } else if (entry == 800) {
        t.tabRuler.assign(value);
    }
}
}  // namespace

void loadDefinitionFile(Terminal& t, std::string_view fullName) {
    std::string name(fullName.substr(0, kMaxNameLength));
    uint16_t handle = 0;
    if (t.pc.dosOpen(name, 0, handle) != pc::DosOk) {
        reportMessage(t, t.pc, "Cannot find file: " + name);
        return;
    }
    TextReader in(t.pc, handle);
    while (!in.atEnd()) {
        std::string token = readEntryToken(in);
        std::string value = readValue(in);
        // A line that does not start with a whole number (a comment, or
        // "10ATZ") sets nothing; the next line is read as usual.
        std::optional<int32_t> entry = token.empty() ? 0 : wholeNumberText(token);
        if (!entry) continue;
        applyCarets(value);
        store(t, *entry, value);
    }
    t.pc.dosClose(handle);
}

}  // namespace zemu
