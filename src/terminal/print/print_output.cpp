// Each byte goes to the BIOS printer, the BIOS serial port, or printFile.
// A disk file collects bytes in a 128-byte buffer; a device gets each one
// at once. A failure is reported once per opening, never per byte.
#include "terminal/print/print_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "terminal/diagnostics/diagnostics.h"
#include "terminal/screen/text_page.h"
#include "terminal/state/terminal.h"

namespace zemu {

PrintOutput::PrintOutput(Terminal& t) : print(t), screen(t), diagnostics(t), pc(t.pc), program(&t) {}

namespace {
constexpr uint8_t kDosEndOfFile = 0x1A;
constexpr uint16_t kTailBytes = 128;
constexpr uint8_t kReadWrite = 2;
constexpr uint8_t kSeekSet = 0, kSeekEnd = 2;
// A report on row 25 stays left of the start-up hint at column 50.
constexpr unsigned kReportColumns = 49;
constexpr uint16_t kReportAttribute = 0x7000;

// The name DOS is given: the blanks a definition file leaves before the
// value are not part of it.
std::string dosName(const PrintState& p) {
    std::string_view n = p.outputName.view();
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    return std::string(n);
}

void showOnRow25(PrintOutput out, std::string_view text) {
    for (unsigned c = 0; c < std::max<size_t>(kReportColumns, text.size()) && c < kRowCells; ++c) {
        uint8_t ch = c < text.size() ? uint8_t(text[c]) : ' ';
        uint16_t attribute = c < text.size() ? kReportAttribute : 0x0700;
        writeCell(out.screen, uint16_t(kRow25Offset + 2 * c), uint16_t(attribute | ch));
    }
    out.pc.markDisplayDirty();
}

void reportFailure(PrintOutput out, std::string_view what) {
    PrintFile& f = out.print.printFile;
    if (f.failed) return;
    f.failed = true;
    std::string text = std::string(what) + out.print.outputName.str();
    // The terminal works on without a print destination.
    if (out.print.printReportsOnScreen) showOnRow25(out, text);
    else reportWithoutEnding(out.diagnostics, out.pc, text);
}

void writeBuffer(PrintOutput out) {
    PrintFile& f = out.print.printFile;
    if (f.count == 0) return;
    uint16_t written = 0;
    uint16_t error = out.pc.dosWrite(f.handle, f.buffer.data(), f.count, written);
    if (error != pc::DosOk || written != f.count) reportFailure(out, "Cannot write print file: ");
    f.count = 0;
}

// For a disk file: a DOS end-of-file mark within the last 128 bytes cuts
// the file at the first such mark; writing continues at the end.
bool seekAppendPosition(pc::Machine& pc, uint16_t handle) {
    uint32_t size = 0, pos = 0;
    if (pc.dosSeek(handle, kSeekEnd, 0, size) != pc::DosOk) return false;
    uint32_t start = size > kTailBytes ? size - kTailBytes : 0;
    std::array<uint8_t, kTailBytes> tail{};
    uint16_t got = 0;
    if (pc.dosSeek(handle, kSeekSet, int32_t(start), pos) != pc::DosOk ||
        pc.dosRead(handle, tail.data(), uint16_t(size - start), got) != pc::DosOk)
        return false;
    auto mark = std::find(tail.begin(), tail.begin() + got, kDosEndOfFile);
    if (mark == tail.begin() + got) return pc.dosSeek(handle, kSeekEnd, 0, pos) == pc::DosOk;
    uint16_t written = 0;
    return pc.dosSeek(handle, kSeekSet, int32_t(start + uint32_t(mark - tail.begin())), pos) == pc::DosOk &&
           pc.dosWrite(handle, tail.data(), 0, written) == pc::DosOk;  // a write of nothing cuts there
}

void printEndOfProgram(PrintOutput out) {
    out.pc.setEndHandler(out.print.printOldEndHandler);
    out.print.printReportsOnScreen = false;
    closePrintFile(out);
}

// The machine calls it with the program's data: the terminal.
void endRoutine(void* program) { printEndOfProgram(*static_cast<Terminal*>(program)); }

// Once per run: Ctrl-Break and the reports that end the program do not
// pass through quitProgram, and would otherwise lose the buffered bytes.
void installEndHandler(PrintOutput out) {
    PrintState& p = out.print;
    if (!(p.printEndHandler == pc::FarPtr{})) return;
    p.printEndHandler = out.pc.registerRoutine(&endRoutine, out.program);
    p.printOldEndHandler = out.pc.endHandler();
    out.pc.setEndHandler(p.printEndHandler);
}
}  // namespace

void printByte(PrintOutput out, uint8_t c) {
    pc::Regs r;
    if (out.print.outputSelector > 0) {
        r.ax = c;
        r.dx = uint16_t(out.print.outputSelector - 1);
        out.pc.int17(r);  // the printer status is not examined
        return;
    }
    if (out.print.outputSelector < 0) {
        r.ax = uint16_t(0x0100 | c);
        r.dx = uint16_t(-out.print.outputSelector - 1);
        out.pc.int14(r);  // nor the line status
        return;
    }
    PrintFile& f = out.print.printFile;
    if (!f.open) return;  // the failed open was reported
    if (f.device) {
        uint16_t written = 0;
        if (out.pc.dosWrite(f.handle, &c, 1, written) != pc::DosOk || written != 1)
            reportFailure(out, "Cannot write print file: ");
        return;
    }
    f.buffer[f.count++] = c;
    if (f.count == f.buffer.size()) writeBuffer(out);
}

bool openPrintFile(PrintOutput out) {
    closePrintFile(out);
    PrintFile& f = out.print.printFile;
    f = PrintFile{};
    uint16_t handle = 0;
    uint16_t error = out.pc.dosOpen(dosName(out.print), kReadWrite, handle);
    if (error != pc::DosOk) {
        bool missing = error == pc::DosFileNotFound || error == pc::DosPathNotFound;
        reportFailure(out, missing ? "Print file not found: " : "Cannot open print file: ");
        return false;
    }
    bool device = out.pc.dosIsDevice(handle);
    if (!device && !seekAppendPosition(out.pc, handle)) {
        out.pc.dosClose(handle);
        reportFailure(out, "Cannot open print file: ");
        return false;
    }
    f.open = true;
    f.device = device;
    f.handle = handle;
    installEndHandler(out);
    return true;
}

void flushPrintFile(PrintOutput out) {
    if (out.print.printFile.open) writeBuffer(out);
}

void closePrintFile(PrintOutput out) {
    PrintFile& f = out.print.printFile;
    if (!f.open) return;
    writeBuffer(out);
    out.pc.dosClose(f.handle);  // the result of the close is not examined
    f.open = false;
}

}  // namespace zemu
