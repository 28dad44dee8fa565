// The keys read from the user, in the order they came: typed keys, the
// characters of a paste, and the requests that are the host's own (a file
// transfer). A paste can be paced for a slow host; everything behind it
// waits for its end, so nothing is ever reordered. Pure: the caller gives
// the time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "pc/peripherals.h"

namespace zemu::host {

// Keys that ask zemu itself for something rather than the program.
enum class HostRequest : uint8_t { None, SendFile, ReceiveFile };

// --paste-delay=MS[,LINE_MS]: MS after each pasted character, LINE_MS
// after each pasted line end. Both 0: a paste goes at full speed.
struct PastePace {
    unsigned charMs = 0;
    unsigned lineMs = 0;
    bool paced() const { return charMs != 0 || lineMs != 0; }
};

class KeyQueue {
public:
    explicit KeyQueue(PastePace pace = {}) : pace_(pace) {}

    void typed(pc::KeyCode key);
    // Character codes (never 0), as a paste types them.
    void pasted(std::string_view codes);
    void request(HostRequest r);

    // The next key, once it is a key and its time has come.
    bool take(pc::KeyCode& key, uint64_t nowMs);
    // The request at the front, which keys behind it wait for; None when
    // the front is no request.
    HostRequest frontRequest() const;
    void dropRequest();
    // When the pasted key at the front may go, if it has to wait.
    std::optional<uint64_t> waitsUntil(uint64_t nowMs) const;

    bool empty() const { return entries_.empty(); }
    size_t typedCount() const { return entries_.size() - pastedCount_; }
    size_t pastedCount() const { return pastedCount_; }

private:
    enum class Kind : uint8_t { Typed, Pasted, Request };
    struct Entry {
        pc::KeyCode key;
        Kind kind;
    };
    PastePace pace_;
    std::deque<Entry> entries_;
    size_t pastedCount_ = 0;
    uint64_t nextPasteMs_ = 0;  // the next pasted key waits for this time
};

}  // namespace zemu::host
