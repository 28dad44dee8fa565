/*
 * Sends report text one of two ways, chosen by whether display_ is set. Without a display it is
 * written to fd_ at once; between holdOn and release it is shown on the display, and all but
 * status text also collects in held_. The display must therefore outlive that span.
 */
#include "host/display/held_reports.h"

#include <unistd.h>

#include <cerrno>

#include "host/text/one_line.h"

namespace zemu::host {

namespace {
// A write may take only part of the data, so the loop goes on from where it stopped and repeats
// after a signal. A result of 0 counts as failure, so it cannot spin.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// A report line as row 25 shows it: without its tab, bell and line end
// (" ==> ERROR: " and the text stay).
std::string rowText(const std::string& line) {
    std::string text;
    for (char c : line)
        if (c != '\t' && c != '\a' && c != '\r' && c != '\n') text += c;
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : oneLine(text.substr(start));
}
}  // namespace

void HeldReports::holdOn(pc::Display& display) { display_ = &display; }

void HeldReports::release() {
    display_ = nullptr;
    partialLine_.clear();
    // Appended directly, since hold would cut this line off at the limit.
    if (leftOut_) held_ += "zemu: " + std::to_string(leftOut_) + " more bytes of reports were left out\n";
    leftOut_ = 0;
    writeAll(fd_, held_.data(), held_.size());
    held_.clear();
}

void HeldReports::hold(const std::string& text) {
    // With 16380 bytes held, a text of 10 adds 4 and counts 6 as left out.
    size_t room = held_.size() < kHeldLimit ? kHeldLimit - held_.size() : 0;
    held_.append(text, 0, room);
    if (text.size() > room) leftOut_ += text.size() - room;
}

void HeldReports::notice(const std::string& text) {
    std::string line = "zemu: " + oneLine(text) + "\n";
    if (!display_) {
        writeAll(fd_, line.data(), line.size());
        return;
    }
    display_->notice(text);
    hold(line);
}

void HeldReports::status(const std::string& text) {
    if (!display_) {
        std::string line = "zemu: " + oneLine(text) + "\n";
        writeAll(fd_, line.data(), line.size());
        return;
    }
    display_->notice(text);
}

bool HeldReports::standardError(const uint8_t* data, size_t n) {
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!display_) return writeAll(fd_, bytes, n);
    std::string text(bytes, n);
    hold(text);
    // Each line that ends is shown as it comes; a later one takes its place.
    for (char c : text) {
        if (c != '\n') {
            // Kept between calls, as a line may arrive in pieces, and bounded for one that never
            // ends.
            if (partialLine_.size() < kHeldLimit) partialLine_ += c;
            continue;
        }
        if (std::string shown = rowText(partialLine_); !shown.empty()) display_->notice(shown);
        partialLine_.clear();
    }
    return true;
}

}  // namespace zemu::host
