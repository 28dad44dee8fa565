/*
 * Rows are appended until capacity_ is reached; from then on each new row overwrites the oldest in
 * place.
 */
#include "host/display/scrollback.h"

#include <algorithm>
#include <cstring>

namespace zemu::host {

void Scrollback::rowScrolledOff(const uint8_t* row) {
    if (capacity_ == 0) return;
    ++total_;
    if (count_ < capacity_) {
        // Grown by doubling, but never past the bound.
        if (rows_.size() == rows_.capacity())
            rows_.reserve(std::min(std::max(rows_.size() * 2, 64 * kRowBytes), capacity_ * kRowBytes));
        rows_.insert(rows_.end(), row, row + kRowBytes);
        ++count_;
        return;
    }
    std::memcpy(rows_.data() + first_ * kRowBytes, row, kRowBytes);
    // The next oldest row now comes first: with capacity 3, first_ goes 0, 1, 2, 0.
    first_ = (first_ + 1) % capacity_;
}

}  // namespace zemu::host
