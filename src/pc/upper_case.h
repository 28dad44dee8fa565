// Upper case as DOS and its programs know it: a to z, nothing else.
#pragma once
#include <string>
#include <string_view>

namespace zemu::pc {

inline constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = upper(c);
    return u;
}

}  // namespace zemu::pc
