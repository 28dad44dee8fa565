/*
 * Keeps typed keys, pasted characters and host requests in one first-in, first-out queue. take
 * hands out the front key, but a request blocks it until dropRequest removes that entry, and a
 * pasted character also waits for nextPasteMs_.
 */
#include "host/keyboard/key_queue.h"

namespace zemu::host {

namespace {
constexpr uint8_t kEnter = 13;
}

void KeyQueue::typed(pc::KeyCode key) { entries_.push_back({key, Kind::Typed}); }

void KeyQueue::pasted(std::string_view codes) {
    for (char c : codes) entries_.push_back({{uint8_t(c), 0}, Kind::Pasted});
    pastedCount_ += codes.size();
}

void KeyQueue::request(HostRequest r) { entries_.push_back({{uint8_t(r), 0}, Kind::Request}); }

bool KeyQueue::take(pc::KeyCode& key, uint64_t nowMs) {
    if (entries_.empty()) return false;
    const Entry& e = entries_.front();
    if (e.kind == Kind::Request) return false;
    if (e.kind == Kind::Pasted) {
        if (nowMs < nextPasteMs_) return false;
        // The pause is set by the character being taken: with lineMs 200, an Enter taken at 1000
        // holds the next pasted key until 1200.
        nextPasteMs_ = nowMs + (e.key.ch == kEnter ? pace_.lineMs : pace_.charMs);
        --pastedCount_;
    }
    // e refers into the deque, so the key must be copied before pop_front.
    key = e.key;
    entries_.pop_front();
    return true;
}

HostRequest KeyQueue::frontRequest() const {
    if (entries_.empty() || entries_.front().kind != Kind::Request) return HostRequest::None;
    return HostRequest(entries_.front().key.ch);
}

void KeyQueue::dropRequest() {
    if (frontRequest() != HostRequest::None) entries_.pop_front();
}

std::optional<uint64_t> KeyQueue::waitsUntil(uint64_t nowMs) const {
    if (entries_.empty() || entries_.front().kind != Kind::Pasted || nowMs >= nextPasteMs_) return std::nullopt;
    return nextPasteMs_;
}

}  // namespace zemu::host
