// Deterministic host output streams for the benchmarks. Each kind is made
// once as a list of screen operations and then spelled for the DG or the
// ANSI interpreter, so both streams of one kind draw the same screens.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zemu::bench {

enum class StreamKind { Plain, Attrs, Cup, Mixed };
enum class Dialect { Dg, Ansi };

inline constexpr StreamKind kStreamKinds[] = {StreamKind::Plain, StreamKind::Attrs, StreamKind::Cup,
                                              StreamKind::Mixed};

std::string_view kindName(StreamKind k);
std::string_view dialectName(Dialect d);
bool parseKind(std::string_view name, StreamKind& k);
bool parseDialect(std::string_view name, Dialect& d);

// At least `bytes` bytes (it stops at the end of an operation).
std::string makeStream(StreamKind kind, Dialect dialect, size_t bytes);

}  // namespace zemu::bench
