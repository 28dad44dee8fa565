// The rows that scrolled off the top of the screen, oldest first, at most
// a fixed number of them: past it the oldest are dropped, so memory stays
// bounded however long the session runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/state/screen_rows.h"

namespace zemu::host {

class Scrollback final : public ScreenRowObserver {
public:
    static constexpr size_t kRowBytes = zemu::kRowBytes;
    static constexpr size_t kDefaultRows = 10000;

    explicit Scrollback(size_t capacity) : capacity_(capacity) {}

    void rowScrolledOff(const uint8_t* row) override;
    void rowsErased(const uint8_t*, unsigned) override {}

    size_t size() const { return count_; }
    size_t capacity() const { return capacity_; }
    // Row i of those kept, 0 the oldest.
    const uint8_t* row(size_t i) const { return rows_.data() + ((first_ + i) % capacity_) * kRowBytes; }
    // Every row that ever scrolled off, dropped ones included.
    uint64_t total() const { return total_; }

private:
    size_t capacity_;
    std::vector<uint8_t> rows_;  // grows to capacity_ rows, then is a ring
    size_t first_ = 0, count_ = 0;
    uint64_t total_ = 0;
};

}  // namespace zemu::host
