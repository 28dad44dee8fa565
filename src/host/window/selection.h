// A run of screen cells chosen with the mouse, in reading order from the
// cell where the button went down to the cell under it now.
#pragma once
#include <algorithm>

namespace zemu::host::window {

struct Selection {
    int anchor = 0;  // cell index, row * 80 + column (0-based)
    int end = 0;
    int first() const { return std::min(anchor, end); }
    int last() const { return std::max(anchor, end); }
    bool contains(int cell) const { return cell >= first() && cell <= last(); }
    friend bool operator==(const Selection&, const Selection&) = default;
};

}  // namespace zemu::host::window
