/*
 * Reads a console font, packed or plain, into memory and cuts out the 256 glyphs that drawing
 * needs. loadPsfFont gathers the bytes and parsePsfFont checks them, so that BitmapFont::pixel can
 * index the glyphs without checks of its own.
 */
#include "host/snapshot/screenshot_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace zemu::host {

namespace {
// Each byte is widened before the shift, as a top byte of 80 or more would overflow a signed int.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

std::optional<BitmapFont> parsePsfFont(const std::vector<uint8_t>& d, std::string& error) {
    BitmapFont f;
    size_t offset = 0, count = 0, glyphBytes = 0;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        // Bit 0 of the mode byte marks a font of 512 glyphs.
        count = (d[2] & 0x01) ? 512 : 256;
        f.width = 8;
        f.height = d[3];
        f.bytesPerRow = 1;
        glyphBytes = d[3];
        offset = 4;
    } else if (d.size() >= 32 && le32(d.data()) == 0x864AB572u) {
        offset = le32(d.data() + 8);
        count = le32(d.data() + 16);
        glyphBytes = le32(d.data() + 20);
        f.height = int(le32(d.data() + 24));
        f.width = int(le32(d.data() + 28));
        // Rows are padded to whole bytes: a width of 12 takes 2.
        f.bytesPerRow = (f.width + 7) / 8;
        if (f.width <= 0 || f.width > 64 || f.height <= 0 || f.height > 64 ||
            glyphBytes != size_t(f.bytesPerRow) * size_t(f.height)) {
            error = "not a usable PSF font (odd glyph size)";
            return std::nullopt;
        }
    } else {
        error = "not a PSF font";
        return std::nullopt;
    }
    // A version 1 font with 16 lines needs at least 4 + 256 * 16 = 4100 bytes. A height of 0 in
    // its header is caught here too.
    if (f.height <= 0 || count < 256 || offset + 256 * glyphBytes > d.size()) {
        error = "PSF font is cut short or has fewer than 256 glyphs";
        return std::nullopt;
    }
    // The first 256 glyphs of a PC console font are in code page 437 order.
    f.glyphs.assign(d.begin() + long(offset), d.begin() + long(offset + 256 * glyphBytes));
    return f;
}

std::optional<BitmapFont> loadPsfFont(const std::string& path, std::string& error) {
    gzFile in = gzopen(path.c_str(), "rb");  // reads plain files too
    if (!in) {
        error = path + ": " + std::strerror(errno ? errno : ENOENT);
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    uint8_t buf[4096];
    int n;
    while ((n = gzread(in, buf, sizeof buf)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > (1u << 22)) break;  // no console font is this large
    }
    // gzread gives 0 at the end and a negative number on error. Stopping at the size limit is no
    // error, so the bytes read so far are still parsed.
    const bool failed = n < 0;
    gzclose(in);
    if (failed) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    auto font = parsePsfFont(data, error);
    if (!font) error = path + ": " + error;
    return font;
}

}  // namespace zemu::host
