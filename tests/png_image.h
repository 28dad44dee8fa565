// PNG images as zemu writes them (8-bit RGB, filter 0 rows), decoded for
// tests that compare pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zemu::test {

// A decoded PNG as written by screenshotPng: 8-bit RGB, filter 0 rows.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(uint32_t x, uint32_t y) const {
        const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Checks the signature, the chunk checksums and the format as it goes.
Image decodePng(const std::string& png);

}  // namespace zemu::test
