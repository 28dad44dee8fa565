/*
 * In-memory doubles for a serial line, a keyboard and the host's files and clock, with helpers to
 * run the terminal and look at its screen. The doubles never block: a wait only moves a counter
 * forward, and hooks let a test change input or state at a chosen read, key or wait. Screen text
 * is read from the live page, or from a copy taken as the program ends. The line helpers near the
 * end work differently: they poll descriptors against the real monotonic clock.
 */
#include "support.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "terminal/emulation/emulator.h"
#include "terminal/main_loop.h"
#include "terminal/serial/driver.h"

namespace zemu::test {

size_t MemoryLine::receive(uint8_t* buf, size_t cap) {
    // Runs before the remaining size is taken, so bytes the hook appends to incoming can go out in
    // this same read.
    if (beforeReceive) beforeReceive(*this);
    size_t n = std::min({cap, chunk, incoming.size() - pos});
    std::copy_n(incoming.data() + pos, n, buf);
    pos += n;
    if (n) ++dataReads;
    // Only an empty read with everything consumed counts towards the end. With quietReadsBeforeEnd
    // at 2, two such reads just return 0 and the third sets endRead.
    if (n == 0 && pos >= incoming.size()) {
        if (quietReadsBeforeEnd > 0) --quietReadsBeforeEnd;
        else endRead = true;
    }
    return n;
}

size_t MemoryLine::transmit(const uint8_t* buf, size_t n) {
    if (busyTransmits > 0) {
        --busyTransmits;
        return 0;
    }
    sent.append(reinterpret_cast<const char*>(buf), n);
    if (onTransmit && n) onTransmit(*this);
    return n;
}

bool TestKeyboard::readKey(pc::KeyCode& k) {
    if (keys.empty()) return false;
    k = keys.front();
    keys.pop_front();
    if (beforeKey) beforeKey(k);
    return true;
}

void TestKeyboard::type(std::string_view text) {
    for (char c : text) keys.push_back({static_cast<uint8_t>(c), 0});
}

std::optional<std::string> FakeHost::environment(const std::string& name) {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
}

pc::HostFile FakeHost::openFile(const std::string& path, pc::OpenMode mode, int& error) {
    // A device needs no entry in files. A path in neither list fails in every mode, so opening for
    // write does not create a file.
    bool device = std::find(devices.begin(), devices.end(), path) != devices.end();
    if (!device && !files.count(path)) {
        error = 2;
        return {};
    }
    bool ro = std::find(readOnly.begin(), readOnly.end(), path) != readOnly.end();
    if (ro && mode != pc::OpenMode::Read) {
        error = 5;
        return {};
    }
    int id = nextId_++;
    open_[id] = Open{path, mode == pc::OpenMode::Append ? long(files[path].size()) : 0,
                     mode != pc::OpenMode::Read, mode == pc::OpenMode::Append};
    return pc::HostFile{id, device};
}

long FakeHost::readFile(int id, uint8_t* buf, size_t n) {
    auto it = open_.find(id);
    if (it == open_.end()) return -1;
    const std::string& f = files[it->second.path];
    // A seek may leave the position past the end; the clamp turns that into a read of 0 bytes
    // instead of a negative count.
    long avail = std::max(0L, long(f.size()) - it->second.pos);
    long k = std::min(long(n), avail);
    std::copy_n(f.data() + it->second.pos, k, buf);
    it->second.pos += k;
    return k;
}

long FakeHost::writeFile(int id, const uint8_t* buf, size_t n) {
    auto it = open_.find(id);
    if (it == open_.end() || !it->second.writable) return -1;
    if (std::find(failingWrites.begin(), failingWrites.end(), it->second.path) != failingWrites.end()) return -1;
    std::string& f = files[it->second.path];
    // Append handles go back to the current end on each write, whatever was sought or written
    // through another handle.
    if (it->second.append) it->second.pos = long(f.size());
    if (size_t(it->second.pos) > f.size()) f.resize(size_t(it->second.pos));
    // Overwrites what is there and extends the rest: 5 bytes at position 4 of a 6-byte file
    // replace 2 and leave 9. The resize above fills a gap with NULs first, since replace throws
    // when the position is past the end.
    f.replace(size_t(it->second.pos), std::min(n, f.size() - size_t(it->second.pos)),
              reinterpret_cast<const char*>(buf), n);
    it->second.pos += long(n);
    return long(n);
}

long FakeHost::seekFile(int id, long offset, int whence) {
    auto it = open_.find(id);
    if (it == open_.end()) return -1;
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? it->second.pos : long(files[it->second.path].size());
    if (base + offset < 0) return -1;
    it->second.pos = base + offset;
    return it->second.pos;
}

bool FakeHost::truncateFile(int id, long length) {
    auto it = open_.find(id);
    if (it == open_.end() || !it->second.writable) return false;
    files[it->second.path].resize(size_t(length));
    return true;
}

bool FakeHost::closeFile(int id) { return open_.erase(id) == 1; }

void FakeHost::wait(Wait kind, const Wants& wants) {
    // Counts what has a descriptor to poll. An idle wait with none is tallied in
    // waitsForSignalOnly.
    size_t watched = wants.keyboard && wants.keyboard->pollFd() >= 0;
    for (size_t i = 0; i < wants.lineCount; ++i) watched += wants.lines[i].line->pollFd() >= 0;
    if (watched == 0 && kind == Wait::Idle) ++waitsForSignalOnly;
    if (onWait) onWait();
    clockMs += kind == Wait::Transmitter ? 100 : 20;
    // Turns an endless wait loop into an exception, thrown on the first wait beyond maxWaits.
    if (++waits > maxWaits) throw std::runtime_error("the model PC would wait for ever");
}

int Rig::run() {
    pc.onEnding = [this] { endScreen.assign(pc.textPage(), pc.textPage() + pc::kPageBytes); };
    return pc.run([this] { runProgram(t); });
}

void Rig::install() { installSerialDriver(t, 1); }

void Rig::settle(int idleCalls) {
    for (int i = 0; i < idleCalls; ++i) pc.int28();
}

void Rig::feed(std::string_view bytes) {
    for (char c : bytes) emulateByte(t, static_cast<uint8_t>(c));
}

namespace {
std::string rowOf(const uint8_t* page, int r) {
    std::string s;
    for (int c = 0; c < 80; ++c) {
        // Rows count from 1 and a cell is two bytes, character first, so row 2 starts at offset
        // 160.
        uint8_t ch = page[((r - 1) * 80 + c) * 2];
        s += ch ? char(ch) : ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

std::string Rig::row(int r) const { return rowOf(t.page, r); }

std::string Rig::endRow(int r) const { return endScreen.empty() ? std::string() : rowOf(endScreen.data(), r); }

uint16_t Rig::cell(int col, int r) const {
    const uint8_t* p = t.page + ((r - 1) * 80 + (col - 1)) * 2;
    return uint16_t(p[0] | (p[1] << 8));
}

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

namespace {
long long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Waits 100 ms at most, so callers soon recheck their condition and retry pending output, which a
// wait for input does not watch. Without a descriptor it returns at once and the caller's loop
// spins until its deadline.
void waitOn(pc::Line& line, bool forWrite, long long deadline) {
    long long left = deadline - monotonicMs();
    if (left <= 0) return;
    pollfd p{line.pollFd(), short(forWrite ? POLLOUT : POLLIN), 0};
    if (p.fd < 0) return;
    ::poll(&p, 1, int(std::min(left, 100LL)));
}
}  // namespace

std::string readLineUntil(pc::Line& line, const std::function<bool(const std::string&)>& done, int timeoutMs) {
    std::string got;
    long long deadline = monotonicMs() + timeoutMs;
    uint8_t buf[4096];
    while (!done(got) && monotonicMs() < deadline) {
        size_t n = line.receive(buf, sizeof buf);
        if (n) {
            got.append(reinterpret_cast<const char*>(buf), n);
            continue;
        }
        // Asked only after an empty read, so bytes still buffered at the end are collected first.
        // On a timeout too, the caller gets whatever arrived.
        if (line.finished()) break;
        if (line.outputPending()) line.transmit(nullptr, 0);
        waitOn(line, false, deadline);
    }
    return got;
}

std::string readLineFor(pc::Line& line, std::string_view text, int timeoutMs) {
    return readLineUntil(
        line, [&](const std::string& got) { return got.find(text) != std::string::npos; }, timeoutMs);
}

bool writeLineAll(pc::Line& line, std::string_view data, int timeoutMs) {
    long long deadline = monotonicMs() + timeoutMs;
    size_t done = 0;
    while (done < data.size() && monotonicMs() < deadline) {
        size_t n = line.transmit(reinterpret_cast<const uint8_t*>(data.data()) + done, data.size() - done);
        done += n;
        if (!n) waitOn(line, true, deadline);
    }
    return done == data.size();
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before the change, because setenv may invalidate the pointer from getenv. An unset
    // variable leaves old_ empty, and the destructor then unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
}

}  // namespace zemu::test
