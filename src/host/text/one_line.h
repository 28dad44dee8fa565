// Text quoted in a message to the user, kept to one line.
#pragma once
#include <string>

namespace zemu::host {

// The text with control characters written as \n, \t or \xNN, so that a
// message quoting an argument stays one line and sends the terminal nothing.
std::string oneLine(const std::string& text);

}  // namespace zemu::host
