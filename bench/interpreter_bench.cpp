// Interpreter throughput, in-process: zemu's DG and ANSI interpreters on the
// model PC's text page, and libvterm on the same ANSI streams.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "streams.h"
#include "support.h"
#include "terminal/emulation/emulator.h"
#include "vterm_screen.h"

namespace {

using zemu::bench::Dialect;
using zemu::bench::StreamKind;

constexpr size_t kStreamBytes = 4 << 20;

const std::string& stream(StreamKind k, Dialect d) {
    static std::map<std::pair<StreamKind, Dialect>, std::string> cache;
    auto& s = cache[{k, d}];
    if (s.empty()) s = zemu::bench::makeStream(k, d, kStreamBytes);
    return s;
}

void report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["ns/byte"] = benchmark::Counter(double(state.iterations() * bytes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void zemuInterpreter(benchmark::State& state, StreamKind k, Dialect d) {
    const std::string& s = stream(k, d);
    zemu::test::Rig rig;
    rig.t.terminalType = d == Dialect::Dg ? zemu::TerminalType::D460 : zemu::TerminalType::Ansi;
    // A burst, as from the receive ring: bytes are waiting, so the hardware
    // cursor is placed once at the end rather than after every byte.
    rig.t.ring.head = 1;
    rig.t.ring.tail = 0;
    for (auto _ : state) {
        for (char c : s) zemu::emulateByte(rig.t, uint8_t(c));
        benchmark::DoNotOptimize(rig.t.page[0]);
    }
    report(state, s.size());
}

void vterm(benchmark::State& state, StreamKind k) {
    const std::string& s = stream(k, Dialect::Ansi);
    zemu::bench::VtermScreen screen;
    for (auto _ : state) screen.feed(s);
    report(state, s.size());
}

int registerAll() {
    for (StreamKind k : zemu::bench::kStreamKinds) {
        std::string kind(zemu::bench::kindName(k));
        benchmark::RegisterBenchmark(("zemu_dg/" + kind).c_str(), zemuInterpreter, k, Dialect::Dg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zemu_ansi/" + kind).c_str(), zemuInterpreter, k, Dialect::Ansi)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("libvterm/" + kind).c_str(), vterm, k)->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int registered = registerAll();

}  // namespace

BENCHMARK_MAIN();
