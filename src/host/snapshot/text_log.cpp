/*
 * Turns screen rows that scroll away or are erased into time-stamped lines of a log file. Both row
 * events end in writeRow, which puts the clock's text before the row's text; rowsErased first
 * trims blank rows from the ends.
 */
#include "host/snapshot/text_log.h"

#include <ctime>

#include "host/snapshot/dump.h"

namespace zemu::host {

namespace {
// The local time to the second, worked out again only when the second
// changes: a flood of rows costs one conversion a second.
class LocalTime {
public:
    std::string operator()() {
        std::time_t now = std::time(nullptr);
        if (now != last_ || text_.empty()) {
            std::tm tm{};
            localtime_r(&now, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
            text_ = buf;
            last_ = now;
        }
        return text_;
    }

private:
    std::time_t last_ = 0;
    std::string text_;
};

// Steps by two to look at the character bytes alone, so a coloured but empty row counts as blank.
bool blankRow(const uint8_t* row) {
    for (unsigned c = 0; c < kRowBytes; c += 2)
        if (row[c] != ' ' && row[c] != 0) return false;
    return true;
}
}  // namespace

TextLog::TextLog(LogFile& log, Clock clock) : log_(log), clock_(clock ? std::move(clock) : Clock(LocalTime())) {}

void TextLog::writeRow(const uint8_t* row) {
    if (!log_.open()) return;
    std::string text = rowText(row);
    log_.write(clock_() + (text.empty() ? "" : "  " + text) + "\n");
}

void TextLog::rowsErased(const uint8_t* rows, unsigned count) {
    unsigned first = 0, end = count;
    while (first < end && blankRow(rows + first * kRowBytes)) ++first;
    while (end > first && blankRow(rows + (end - 1) * kRowBytes)) --end;
    // With text in rows 2 and 4 of 0 to 5, first is 2 and end is 5, so blank row 3 is still
    // written.
    for (unsigned r = first; r < end; ++r) writeRow(rows + r * kRowBytes);
}

}  // namespace zemu::host
