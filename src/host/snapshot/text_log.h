// The text log: each row's text as it scrolls off the top of the screen or
// is erased whole, one line each with the time before it, in UTF-8 (code
// page 437's glyphs), without attributes or control sequences. Appended
// to, so one file can keep many sessions.
#pragma once
#include <functional>
#include <string>

#include "host/os/log_file.h"
#include "terminal/state/screen_rows.h"

namespace zemu::host {

class TextLog final : public ScreenRowObserver {
public:
    using Clock = std::function<std::string()>;
    // clock: the time stamp of a line; by default the local time,
    // "YYYY-MM-DD HH:MM:SS".
    explicit TextLog(LogFile& log, Clock clock = {});

    void rowScrolledOff(const uint8_t* row) override { writeRow(row); }
    // Blank rows at either end of what is erased are left out: clearing a
    // screen that shows little writes little.
    void rowsErased(const uint8_t* rows, unsigned count) override;

private:
    void writeRow(const uint8_t* row);

    LogFile& log_;
    Clock clock_;
};

}  // namespace zemu::host
