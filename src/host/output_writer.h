// Writes what zemu hands over at its end (the screen dump) to standard
// output or to a file. A failure comes back as one line saying why; an
// empty text means everything was written.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace zemu::host {

// Writes all of data to fd, waiting in poll() for room, so that a reader
// that never reads cannot hold zemu: when wakeFd (the signal pipe) becomes
// readable and stop() says so, the rest is given up.
std::string writeAllTo(int fd, std::string_view data, const std::string& name, int wakeFd,
                       const std::function<bool()>& stop);
// Creates or empties the file at path and writes data into it.
std::string writeFileAt(const std::string& path, std::string_view data, int wakeFd,
                        const std::function<bool()>& stop);

}  // namespace zemu::host
