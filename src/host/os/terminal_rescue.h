// Puts the user's terminal and the serial devices back when zemu dies of a
// fatal signal (a crash, an abort): the terminal modes it had and the
// bytes that leave the full-screen state, each device's own settings.
// Only write() and tcsetattr() run in the handler.
#pragma once
#include <termios.h>

#include <string_view>

namespace zemu::host {

// fd: the user's terminal; resetBytes: what leaves the full-screen state.
void armTerminalRescue(int fd, const termios& original, std::string_view resetBytes);
void disarmTerminalRescue();
// A serial device and the settings it had (up to four at a time).
void armDeviceRescue(int fd, const termios& original);
void disarmDeviceRescue(int fd);

}  // namespace zemu::host
