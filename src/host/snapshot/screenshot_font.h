// A code page 437 bitmap font in the Linux console's PSF format (version 1
// or 2, gzip-compressed or not), as the console font packages ship it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zemu::host {

inline constexpr const char* kDefaultScreenshotFont = "/usr/share/consolefonts/default8x16.psf.gz";

struct BitmapFont {
    int width = 0, height = 0;
    int bytesPerRow = 0;
    std::vector<uint8_t> glyphs;  // 256 glyphs, rows top to bottom, leftmost pixel in the top bit
    bool pixel(uint8_t ch, int x, int y) const {
        const uint8_t* row = glyphs.data() + (size_t(ch) * size_t(height) + size_t(y)) * size_t(bytesPerRow);
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }
};

// On failure returns nothing and says why in error.
std::optional<BitmapFont> loadPsfFont(const std::string& path, std::string& error);
std::optional<BitmapFont> parsePsfFont(const std::vector<uint8_t>& data, std::string& error);

}  // namespace zemu::host
