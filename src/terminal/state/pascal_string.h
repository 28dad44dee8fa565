// Length-prefixed strings of fixed capacity: a length byte and N character
// positions. Assigning a longer value cuts it; positions past the length
// keep what an earlier, longer value left there.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zemu {

template <size_t N>
struct PString {
    static_assert(N >= 1 && N <= 255);
    static constexpr size_t capacity = N;
    uint8_t len = 0;
    std::array<uint8_t, N + 1> data{};  // data[1..N]; data[0] unused, like a Pascal string

    PString() = default;
    PString(std::string_view s) { assign(s); }  // NOLINT: reads like the system's text values

    void assign(std::string_view s) {
        len = uint8_t(std::min(s.size(), N));
        std::copy_n(s.data(), len, reinterpret_cast<char*>(data.data() + 1));
    }
    void assign(const uint8_t* p, size_t n) {
        len = uint8_t(std::min(n, N));
        std::copy_n(p, len, data.data() + 1);
    }
    bool append(uint8_t c) {
        if (len >= N) return false;
        data[++len] = c;
        return true;
    }
    void clear() { len = 0; }
    bool empty() const { return len == 0; }
    size_t size() const { return len; }
    // 1-based, as the system counts positions.
    uint8_t& at(size_t pos) { return data[pos]; }
    uint8_t at(size_t pos) const { return data[pos]; }
    const uint8_t* begin() const { return data.data() + 1; }
    const uint8_t* end() const { return data.data() + 1 + len; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data.data() + 1), len}; }
    std::string str() const { return std::string(view()); }

    template <size_t M>
    bool sameAs(const PString<M>& o) const {
        return len == o.len && std::equal(begin(), end(), o.begin());
    }
};

}  // namespace zemu
