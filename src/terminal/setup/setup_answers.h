// The rules that turn a typed set-up answer into a setting: the baud rate
// and its divisor, the print destination, the XON/XOFF answer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemu {

inline constexpr double baudDivisorClock = 115200;

// The number at the start of an answer (after leading blanks, up to the
// next blank), or nothing when that text is not a number.
std::optional<double> parseBaudAnswer(std::string_view line);
// A positive rate below 50 is taken in thousands (9.6 means 9600).
double baudFromAnswer(double number);
// The divisor latch value for a rate; nothing when it does not fit 1..65535.
std::optional<uint16_t> baudDivisor(double baud);

// What an Output answer asks for.
struct OutputChoice {
    enum Kind : uint8_t {
        Keep,        // an empty answer: nothing changes
        Incomplete,  // "LPT", "COM" or "-" without the port number
        NoSuchPort,  // a serial port other than 1 to 4
        Select,
    } kind = Keep;
    int16_t selector = 0;  // as outputSelector: LPTn > 0, COMn < 0, 0 a file or device
    std::string name;      // as outputName
};
OutputChoice parseOutputEntry(std::string_view entry);

// True sets the XON/XOFF flag, false clears it, nothing leaves it.
std::optional<bool> xonXoffAnswer(uint8_t answer);

}  // namespace zemu
