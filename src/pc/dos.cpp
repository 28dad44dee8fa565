// DOS services: handles, files and devices, environment, program
// execution and the exit. Names map to the host as the binding set up:
// C:\ to the drive C directory, device names to the model's devices.
#include <cctype>
#include <cstdio>

#include "pc/machine.h"
#include "pc/upper_case.h"

namespace zemu::pc {

// Reduces the name to its bare stem and matches that against the device names. Returns the port
// index and sets kind, or returns -1 with kind Closed when the name is no device. For example
// "c:\tmp\lpt2.txt" becomes "LPT2.TXT", then "LPT2", which gives Printer with index 1.
int Machine::deviceFor(const std::string& dosName, HandleKind& kind) const {
    std::string n = upper(dosName);
    // A device answers in any directory and with any extension.
    size_t slash = n.find_last_of("\\/:");
    // "LPT1:" loses its closing colon here.
    if (slash != std::string::npos && slash + 1 == n.size() && n.back() == ':') n.pop_back();
    slash = n.find_last_of("\\/");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    // A drive may stand before the name with no backslash: "C:NUL" has its colon at 1 and leaves
    // "NUL".
    if (size_t colon = n.find(':'); colon != std::string::npos && colon == 1) n = n.substr(2);
    if (size_t dot = n.find('.'); dot != std::string::npos) n = n.substr(0, dot);
    if (n == "PRN") { kind = HandleKind::Printer; return 0; }
    if (n == "AUX") { kind = HandleKind::Serial; return 0; }
    if (n == "NUL") { kind = HandleKind::Nul; return 0; }
    if (n == "CON") { kind = HandleKind::Con; return 0; }
    if (n.size() == 4 && n.compare(0, 3, "LPT") == 0 && n[3] >= '1' && n[3] <= '4') {
        kind = HandleKind::Printer;
        return n[3] - '1';
    }
    if (n.size() == 4 && n.compare(0, 3, "COM") == 0 && n[3] >= '1' && n[3] <= '4') {
        kind = HandleKind::Serial;
        return n[3] - '1';
    }
    kind = HandleKind::Closed;
    return -1;
}

// Once the program is ending the check is skipped, so that end handlers can still write and close
// their files.
void Machine::dosBreakCheck() {
    // Break checking is on: DOS looks for Ctrl-Break at its file and
    // device calls too, so a long read (a definition file) ends at once.
    if (!ending_ && breakPending()) console_.checkBreak();
}

// An alias must match the whole name, in any case, and wins over the drive mapping. With drive C
// at "/srv", "C:\DATA\X.TXT" gives "/srv/DATA/X.TXT"; the case of the name is kept. An empty
// result means that the drive is not mapped, which dosOpen reports as DosPathNotFound.
std::string Machine::hostPath(const std::string& dosName) const {
    std::string u = upper(dosName);
    for (const auto& [alias, path] : aliases_)
        if (alias == u) return path;
    if (dosName.size() >= 2 && dosName[1] == ':' && std::isalpha(static_cast<unsigned char>(dosName[0]))) {
        if (upper(dosName[0]) != 'C' || driveC_.empty()) return {};
        std::string rest = dosName.substr(2);
        for (char& c : rest)
            if (c == '\\') c = '/';
        if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        return driveC_ + "/" + rest;
    }
    // The second call sees a colon at index 1, so this recurses only once; aliases are tried again
    // with the "C:" in front.
    if (!dosName.empty() && dosName[0] == '\\') return hostPath("C:" + dosName);  // the current drive is C:
    std::string rel = dosName;
    for (char& c : rel)
        if (c == '\\') c = '/';
    return rel;
}

uint16_t Machine::dosOpen(const std::string& name, uint8_t access, uint16_t& handle) {
    InterruptEntry entry(*this);
    dosBreakCheck();
    // Slots 0 to 4 are the standard handles, never given out here even when closed; that leaves 15
    // of the 20 for opens.
    size_t slot = 5;
    while (slot < handles_.size() && handles_[slot].kind != HandleKind::Closed) ++slot;
    if (slot == handles_.size()) return DosTooManyOpenFiles;
    HandleKind kind;
    int dev = deviceFor(name, kind);
    if (dev >= 0) {
        handles_[slot] = DosHandle{kind, dev};
        handle = uint16_t(slot);
        return DosOk;
    }
    std::string path = hostPath(name);
    if (path.empty()) return DosPathNotFound;
    int error = 0;
    // Any access other than 0 opens the file for both reading and writing.
    OpenMode mode = access == 0 ? OpenMode::Read : OpenMode::ReadWrite;
    HostFile f = host_.openFile(path, mode, error);
    // The host's own error code goes through to the program; 0 stands for no particular reason and
    // becomes DosFileNotFound.
    if (f.id < 0) return uint16_t(error ? error : DosFileNotFound);
    handles_[slot] = DosHandle{HandleKind::File, f.id, f.device};
    handle = uint16_t(slot);
    return DosOk;
}

uint16_t Machine::dosWrite(uint16_t handle, const uint8_t* data, uint16_t len, uint16_t& written) {
    InterruptEntry entry(*this);
    dosBreakCheck();
    written = 0;
    if (handle >= handles_.size()) return DosInvalidHandle;
    DosHandle& h = handles_[handle];
    switch (h.kind) {
    case HandleKind::Closed:
    case HandleKind::StdIn: return DosInvalidHandle;
    case HandleKind::StdErr:
        if (len && !host_.writeStandardError(data, len)) return DosWriteFault;
        written = len;
        return DosOk;
    case HandleKind::StdOut:
    case HandleKind::Con:
        console_.write(std::string_view(reinterpret_cast<const char*>(data), len));
        written = len;
        return DosOk;
    case HandleKind::Nul: written = len; return DosOk;
    case HandleKind::Printer:
        // The port is checked before any byte goes out, so a missing printer fails the whole call
        // with written at 0.
        if (!printers_[h.id]) {
            noPrinter(h.id);
            return DosWriteFault;
        }
        for (uint16_t i = 0; i < len; ++i) printerOut(h.id, data[i]);
        written = len;
        return DosOk;
    case HandleKind::Serial:
        // Each byte goes through the BIOS send call (AH = 1, port in DX), and bit 7 of the
        // returned AH reports a time-out. written counts as it goes: if the third byte fails, the
        // caller sees 2.
        for (uint16_t i = 0; i < len; ++i) {
            Regs r;
            r.ax = uint16_t(0x0100 | data[i]);
            r.dx = uint16_t(h.id);
            int14(r);
            if (r.ah() & 0x80) return DosWriteFault;
            ++written;
        }
        return DosOk;
    case HandleKind::File: {
        if (len == 0) {  // a write of nothing cuts the file at the position
            long pos = host_.seekFile(h.id, 0, SEEK_CUR);
            return pos >= 0 && host_.truncateFile(h.id, pos) ? DosOk : DosAccessDenied;
        }
        long n = host_.writeFile(h.id, data, len);
        if (n < 0) return DosAccessDenied;
        written = uint16_t(n);
        return DosOk;
    }
    }
    return DosInvalidHandle;
}

uint16_t Machine::dosRead(uint16_t handle, uint8_t* buf, uint16_t len, uint16_t& got) {
    InterruptEntry entry(*this);
    dosBreakCheck();
    got = 0;
    if (handle >= handles_.size()) return DosInvalidHandle;
    DosHandle& h = handles_[handle];
    // DosOk with got at 0 is the end of file, which NUL gives at once.
    if (h.kind == HandleKind::Nul) return DosOk;
    if (h.kind != HandleKind::File) return DosAccessDenied;
    long n = host_.readFile(h.id, buf, len);
    if (n < 0) return DosAccessDenied;
    got = uint16_t(n);
    return DosOk;
}

uint16_t Machine::dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    InterruptEntry entry(*this);
    dosBreakCheck();
    if (handle >= handles_.size()) return DosInvalidHandle;
    DosHandle& h = handles_[handle];
    if (h.kind == HandleKind::Closed) return DosInvalidHandle;
    // Devices have no position, so a seek on one succeeds and reports 0.
    if (h.kind != HandleKind::File) {
        position = 0;
        return DosOk;
    }
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    long p = host_.seekFile(h.id, offset, whence);
    if (p < 0) return 25;  // seek error
    position = uint32_t(p);
    return DosOk;
}

uint16_t Machine::dosClose(uint16_t handle) {
    InterruptEntry entry(*this);
    dosBreakCheck();
    if (handle >= handles_.size() || handles_[handle].kind == HandleKind::Closed) return DosInvalidHandle;
    // A copy, because the slot is cleared next; the handle is free again even when the host's
    // close fails.
    DosHandle h = handles_[handle];
    handles_[handle] = DosHandle{};
    if (h.kind == HandleKind::File && !host_.closeFile(h.id)) return DosAccessDenied;
    if (h.kind == HandleKind::Printer && printers_[h.id]) {
        // The buffer belongs to the port, not to the handle, so this also sends what other handles
        // printed there. Clearing it keeps flushOutputs from sending the same bytes twice.
        auto& buf = printBuffers_[h.id];
        if (!buf.empty()) printers_[h.id]->write(buf.data(), buf.size());
        buf.clear();
        printers_[h.id]->flush();
    }
    return DosOk;
}

bool Machine::dosIsDevice(uint16_t handle) {
    if (handle >= handles_.size()) return false;
    const DosHandle& h = handles_[handle];
    // For a file the host's flag decides; every other open kind is a device.
    return h.kind == HandleKind::File ? h.device : h.kind != HandleKind::Closed;
}

std::optional<std::string> Machine::dosEnvironment(const std::string& name) {
    InterruptEntry entry(*this);
    return host_.environment(name);
}

// Hands the screen to another program and waits for it. There is no InterruptEntry here:
// serviceDuringExec delivers interrupts only while the interrupt flag is set, and received bytes
// must keep reaching the program's handlers.
bool Machine::dosExec(const std::string& program, const std::string& tail) {
    window();
    // Pending serial and printer output goes out before the other program starts.
    flushOutputs();
    std::string path = upper(program);
    render();  // what the program put on the screen before handing it over
    display_.suspend();
    bool ok = host_.execute(path, tail, [this] { serviceDuringExec(); });
    display_.resume();
    // The page in memory is unchanged, but the screen may not show it any more, so the next chance
    // to draw must take it.
    displayDirty_ = true;
    return ok;
}

}  // namespace zemu::pc
