// Writes what zemu hands over at its end (the screen dump) to standard
// output or to a file. A failure comes back as one line saying why; an
// empty text means everything was written.
#pragma once
#include <string>
#include <string_view>

#include "host/os/signals.h"

namespace zemu::host {

// Writes all of data to fd, waiting in poll() for room, so that a reader
// that never reads cannot hold zemu: a break signal gives the rest up.
std::string writeAllTo(int fd, std::string_view data, const std::string& name, const BreakWatch& watch);
// Creates or empties the file at path and writes data into it.
std::string writeFileAt(const std::string& path, std::string_view data, const BreakWatch& watch);

}  // namespace zemu::host
