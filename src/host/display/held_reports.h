// Reports made while the full screen is up, the program's lines on its
// standard error handle and the binding's notices alike: shown at once on
// row 25, and written to the standard error once the screen is given back,
// where they stay for the user to read. Without a screen they go to the
// standard error at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/peripherals.h"

namespace zemu::host {

class HeldReports {
public:
    // Reports go to fd (the standard error).
    explicit HeldReports(int fd = 2) : fd_(fd) {}
    ~HeldReports() { release(); }
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

    // From now on reports are shown on display and held.
    void holdOn(pc::Display& display);
    // Writes what was held; later reports go to the standard error at once.
    void release();

    // A message of the binding ("the connection to HOST was lost").
    void notice(const std::string& text);
    // A passing state ("reconnecting in 4 s", "BREAK sent"): shown on row
    // 25 like a notice, not kept for the end.
    void status(const std::string& text);
    // Bytes the program writes to its standard error handle; false when
    // they could not be written.
    bool standardError(const uint8_t* data, size_t n);

    // Held text beyond this is left out (and counted): a host that makes
    // reports without end cannot grow memory.
    static constexpr size_t kHeldLimit = 16 * 1024;

private:
    void hold(const std::string& text);

    int fd_;
    pc::Display* display_ = nullptr;
    std::string held_;
    size_t leftOut_ = 0;
    std::string partialLine_;  // the program's report until its line end
};

}  // namespace zemu::host
