/*
 * Encodes a finished picture as PNG bytes; for a screen, drawScreen makes the picture first. The
 * pixels are unpacked from 0xRRGGBB into filtered rows, deflated in one go and framed as chunks.
 */
#include "host/snapshot/screenshot_png.h"

#include <zlib.h>

#include <stdexcept>

namespace zemu::host {

namespace {
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// Length, type, data, CRC: the length leaves out the type, the CRC includes it.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
}  // namespace

std::string screenshotPng(const pc::ScreenView& v, const BitmapFont& font) { return pngImage(drawScreen(v, font)); }

std::string pngImage(const Picture& picture) {
    // Rows of filter byte 0 and RGB pixels, deflated.
    std::string raw;
    // One extra byte per row for the filter: 640 x 400 pixels take 400 * 1921 = 768400 bytes.
    raw.reserve(size_t(picture.height) * (size_t(picture.width) * 3 + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw += '\0';
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t c = picture.at(x, y);
            // The cast keeps the low byte only, so 0xAA5500 is stored as AA, 55, 00.
            raw += char(c >> 16);
            raw += char(c >> 8);
            raw += char(c);
        }
    }
    // The worst-case size for this input, so incompressible pixels still fit.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("the PNG image could not be compressed");
    // Drops the unused room, which would otherwise end up inside IDAT.
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, uint32_t(picture.width));
    put32(header, uint32_t(picture.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace zemu::host
