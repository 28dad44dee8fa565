// A local program's bracketed-paste switches never reach the terminal;
// everything else it writes does, in order, whole.
#include <gtest/gtest.h>
#include <poll.h>

#include "host/lines/connections.h"
#include "host/lines/paste_switch_filter.h"
#include "support.h"

namespace zemu::test {
namespace {

std::string filtered(std::string text) {
    auto* data = reinterpret_cast<uint8_t*>(text.data());
    text.resize(host::removePasteSwitches(data, text.size()));
    return text;
}

TEST(PasteSwitchFilter, TakesOutWholeSwitchesOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1B[?2004h", ""},
        {"a\x1B[?2004lb", "ab"},
        {"\x1B[?2004h\x1B[?2004l\x1B[?2004h", ""},
        {"\x1B\x1B[?2004lx", "\x1Bx"},
        {"\x1B[?2004", "\x1B[?2004"},             // not whole
        {"\x1B[?2004x", "\x1B[?2004x"},           // another final byte
        {"\x1B[?2005h", "\x1B[?2005h"},           // another mode
        {"\x1B[?1049h\x1B[?2004h\x1B[H", "\x1B[?1049h\x1B[H"},
        {std::string("\0\x1B[?2004l\0", 10), std::string("\0\0", 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(filtered(c.in), c.out) << c.in;
}

TEST(PasteSwitchFilter, FindsASwitchBegunAtTheEnd) {
    struct Case {
        std::string in;
        size_t begun;
    } cases[] = {
        {"text", 0}, {"text\x1B", 1}, {"text\x1B[?20", 5}, {"\x1B[?2004", 7},
        {"\x1B[?2004h", 0},  // whole: nothing more to wait for
        {"text\x1B[x", 0},   {"", 0},
    };
    for (const Case& c : cases) {
        auto* data = reinterpret_cast<const uint8_t*>(c.in.data());
        EXPECT_EQ(host::pasteSwitchBegunAtEnd(data, c.in.size()), c.begun) << c.in;
    }
}

TEST(PasteSwitchFilter, AProgramsSwitchesNeverReachTheTerminalEvenWhenAReadCutsThem) {
    // What nano writes at the start and after it has left the screen, and a
    // switch that a read of 16 bytes cuts after "ESC [ ? 2".
    auto line = host::makeConnection(
        "exec:stty -echo; printf '\\033[?2004hnano\\033[?2004l'; sleep 0.3; printf '0123456789ab\\033[?2004lXYZ.'",
        {});
    std::string got = readLineFor(*line, "nano");
    EXPECT_EQ(got.substr(got.find("nano")), "nano");
    got.clear();
    for (int i = 0; i < 100 && got.find('.') == std::string::npos; ++i) {
        uint8_t buf[16];
        got.append(reinterpret_cast<char*>(buf), line->receive(buf, sizeof buf));
        pollfd p{line->pollFd(), POLLIN, 0};
        poll(&p, 1, 50);
    }
    EXPECT_EQ(got, "0123456789abXYZ.");
}

}  // namespace
}  // namespace zemu::test
