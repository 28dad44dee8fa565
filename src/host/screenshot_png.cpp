/*
 * Turns the 80 x 25 text page into a PNG held in memory, one image pixel per font pixel. Each
 * cell's attribute and the cursor shape are resolved into colours and scan lines, which are
 * painted into an RGB canvas. The canvas is then copied row by row behind filter bytes, deflated
 * in one go and wrapped in chunks, IHDR first and IEND last as the format demands.
 */
#include "host/screenshot_png.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "host/screenshot_look.h"

namespace zemu::host {

namespace {
// Most significant byte first, the order PNG uses: 640 becomes 00 00 02 80.
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// type must hold four characters. The length counts data alone but the CRC also covers the type,
// so even the empty IEND carries a CRC over its four letters.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

struct Canvas {
    int width, height;
    std::vector<uint8_t> rgb;
    // Nothing is clipped, so x and y must lie inside the canvas. At width 640, pixel (1, 1) starts
    // at byte (640 + 1) * 3 = 1923.
    void set(int x, int y, uint32_t c) {
        uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
    }
};
}  // namespace

std::string screenshotPng(const pc::ScreenView& v, const BitmapFont& font) {
    const int cw = font.width, ch = font.height;
    Canvas canvas{80 * cw, 25 * ch, {}};
    canvas.rgb.assign(size_t(canvas.width) * size_t(canvas.height) * 3, 0);
    const CursorLines cursor = cursorLines(v.cursorShape, ch);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const uint8_t* cell = v.page + (row * 80 + col) * 2;
            const CellLook look = cellLook(cell[1], v.monochrome);
            const bool isCursor = cursor.visible && row == v.cursorRow && col == v.cursorCol;
            for (int y = 0; y < ch; ++y) {
                bool bar = false;
                for (int i = 0; isCursor && i < cursor.runs; ++i)
                    bar |= y >= cursor.first[size_t(i)] && y <= cursor.last[size_t(i)];
                const bool underline = look.underline && y == ch - 2;
                for (int x = 0; x < cw; ++x) {
                    // A blinking cell is drawn in its visible phase.
                    const bool on = bar || underline || font.pixel(cell[0], x, y);
                    canvas.set(col * cw + x, row * ch + y, on ? look.foreground : look.background);
                }
            }
        }
    }
    // Rows of filter byte 0 and RGB pixels, deflated.
    std::string raw;
    raw.reserve(size_t(canvas.height) * (size_t(canvas.width) * 3 + 1));
    for (int y = 0; y < canvas.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(canvas.rgb.data()) + size_t(y) * size_t(canvas.width) * 3,
                   size_t(canvas.width) * 3);
    }
    // Goes in as the room available and comes back as the bytes used, hence the resize after the
    // call.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("the PNG image could not be compressed");
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, uint32_t(canvas.width));
    put32(header, uint32_t(canvas.height));
    // The length is given because the text would otherwise end at its first zero byte.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace zemu::host
