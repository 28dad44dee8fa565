// Each byte goes to the BIOS printer, the BIOS serial port, or printFile.
// A disk file collects bytes in a 128-byte buffer; a device gets each one
// at once. A failure is reported once per opening, never per byte.
#include "terminal/print/print_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "terminal/diagnostics/diagnostics.h"
#include "terminal/screen/text_page.h"

namespace zemu {

namespace {
constexpr uint8_t kDosEndOfFile = 0x1A;
constexpr uint16_t kTailBytes = 128;
constexpr uint8_t kReadWrite = 2;
constexpr uint8_t kSeekSet = 0, kSeekEnd = 2;
// A report on row 25 stays left of the start-up hint at column 50.
constexpr unsigned kReportColumns = 49;
constexpr uint16_t kReportAttribute = 0x7000;
constexpr uint8_t kLevelInformation = 1;

// The name DOS is given: the blanks a definition file leaves before the
// value are not part of it.
std::string dosName(const Terminal& t) {
    std::string_view n = t.outputName.view();
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    return std::string(n);
}

void showOnRow25(Terminal& t, std::string_view text) {
    for (unsigned c = 0; c < std::max<size_t>(kReportColumns, text.size()) && c < 80; ++c) {
        uint8_t ch = c < text.size() ? uint8_t(text[c]) : ' ';
        uint16_t attribute = c < text.size() ? kReportAttribute : 0x0700;
        writeCell(t, uint16_t(kRow25Offset + 2 * c), uint16_t(attribute | ch));
    }
    t.pc.markDisplayDirty();
}

void reportFailure(Terminal& t, std::string_view what) {
    PrintFile& f = t.printFile;
    if (f.failed) return;
    f.failed = true;
    std::string text = std::string(what) + t.outputName.str();
    if (t.printReportsOnScreen) {
        showOnRow25(t, text);
    } else if (t.messageClass2 != kLevelInformation) {
        // The report's form, without its power to end the program: the
        // terminal works on without a print destination.
        writeToHandle(t, 2, "\t --> Warning: " + text + "\r\n");
    }
}

void writeBuffer(Terminal& t) {
    PrintFile& f = t.printFile;
    if (f.count == 0) return;
    uint16_t written = 0;
    uint16_t error = t.pc.dosWrite(f.handle, f.buffer.data(), f.count, written);
    if (error != pc::DosOk || written != f.count) reportFailure(t, "Cannot write print file: ");
    f.count = 0;
}

// For a disk file: a DOS end-of-file mark within the last 128 bytes cuts
// the file at the first such mark; writing continues at the end.
bool seekAppendPosition(Terminal& t, uint16_t handle) {
    uint32_t size = 0, pos = 0;
    if (t.pc.dosSeek(handle, kSeekEnd, 0, size) != pc::DosOk) return false;
    uint32_t start = size > kTailBytes ? size - kTailBytes : 0;
    std::array<uint8_t, kTailBytes> tail{};
    uint16_t got = 0;
    if (t.pc.dosSeek(handle, kSeekSet, int32_t(start), pos) != pc::DosOk ||
        t.pc.dosRead(handle, tail.data(), uint16_t(size - start), got) != pc::DosOk)
        return false;
    auto mark = std::find(tail.begin(), tail.begin() + got, kDosEndOfFile);
    if (mark == tail.begin() + got) return t.pc.dosSeek(handle, kSeekEnd, 0, pos) == pc::DosOk;
    uint16_t written = 0;
    return t.pc.dosSeek(handle, kSeekSet, int32_t(start + uint32_t(mark - tail.begin())), pos) == pc::DosOk &&
           t.pc.dosWrite(handle, tail.data(), 0, written) == pc::DosOk;  // a write of nothing cuts there
}

void printEndOfProgram(Terminal& t) {
    t.pc.setEndHandler(t.printOldEndHandler);
    t.printReportsOnScreen = false;
    closePrintFile(t);
}

void endThunk(void* t) { printEndOfProgram(*static_cast<Terminal*>(t)); }

// Once per run: Ctrl-Break and the reports that end the program do not
// pass through quitProgram, and would otherwise lose the buffered bytes.
void installEndHandler(Terminal& t) {
    if (!(t.printEndHandler == pc::FarPtr{})) return;
    t.printEndHandler = t.pc.registerRoutine(&endThunk, &t);
    t.printOldEndHandler = t.pc.endHandler();
    t.pc.setEndHandler(t.printEndHandler);
}
}  // namespace

void printByte(Terminal& t, uint8_t c) {
    pc::Regs r;
    if (t.outputSelector > 0) {
        r.ax = c;
        r.dx = uint16_t(t.outputSelector - 1);
        t.pc.int17(r);  // the printer status is not examined
        return;
    }
    if (t.outputSelector < 0) {
        r.ax = uint16_t(0x0100 | c);
        r.dx = uint16_t(-t.outputSelector - 1);
        t.pc.int14(r);  // nor the line status
        return;
    }
    PrintFile& f = t.printFile;
    if (!f.open) return;  // the failed open was reported
    if (f.device) {
        uint16_t written = 0;
        if (t.pc.dosWrite(f.handle, &c, 1, written) != pc::DosOk || written != 1)
            reportFailure(t, "Cannot write print file: ");
        return;
    }
    f.buffer[f.count++] = c;
    if (f.count == f.buffer.size()) writeBuffer(t);
}

bool openPrintFile(Terminal& t) {
    closePrintFile(t);
    PrintFile& f = t.printFile;
    f = PrintFile{};
    uint16_t handle = 0;
    uint16_t error = t.pc.dosOpen(dosName(t), kReadWrite, handle);
    if (error != pc::DosOk) {
        bool missing = error == pc::DosFileNotFound || error == pc::DosPathNotFound;
        reportFailure(t, missing ? "Print file not found: " : "Cannot open print file: ");
        return false;
    }
    bool device = t.pc.dosIsDevice(handle);
    if (!device && !seekAppendPosition(t, handle)) {
        t.pc.dosClose(handle);
        reportFailure(t, "Cannot open print file: ");
        return false;
    }
    f.open = true;
    f.device = device;
    f.handle = handle;
    installEndHandler(t);
    return true;
}

void flushPrintFile(Terminal& t) {
    if (t.printFile.open) writeBuffer(t);
}

void closePrintFile(Terminal& t) {
    PrintFile& f = t.printFile;
    if (!f.open) return;
    writeBuffer(t);
    t.pc.dosClose(f.handle);  // the result of the close is not examined
    f.open = false;
}

}  // namespace zemu
