/*
 * Walks through the chunks of a PNG in memory, joins the image data, inflates it and drops the
 * filter byte of each row, leaving plain RGB. What is not as expected fails the running test
 * through gtest, but decoding goes on.
 */
#include "png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace zemu::test {

namespace {
uint32_t be32(const std::string& s, size_t at) {
    // Through uint8_t first, as a negative char would fill the higher bytes with ones.
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}
}  // namespace

Image decodePng(const std::string& png) {
    Image img;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t len = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        // The checksum covers type and data but not the length.
        const std::string body = png.substr(at + 4, 4 + len);
        EXPECT_EQ(be32(png, at + 8 + len), crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())))
            << type;
        if (type == "IHDR") {
            img.width = be32(png, at + 8);
            img.height = be32(png, at + 12);
            EXPECT_EQ(png.substr(at + 16, 5), std::string("\x08\x02\x00\x00\x00", 5));
        } else if (type == "IDAT") {
            idat += png.substr(at + 8, len);
        }
        at += 12 + len;
    }
    // One filter byte a row: 2 by 2 pixels give 2 * (2 * 3 + 1) = 14 bytes.
    uLongf rawSize = uLongf(img.height) * (uLongf(img.width) * 3 + 1);
    std::vector<uint8_t> raw(rawSize);
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())), Z_OK);
    for (uint32_t y = 0; y < img.height; ++y) {
        EXPECT_EQ(raw[y * (img.width * 3 + 1)], 0);
        auto row = raw.begin() + long(y * (img.width * 3 + 1) + 1);
        img.rgb.insert(img.rgb.end(), row, row + long(img.width * 3));
    }
    return img;
}

}  // namespace zemu::test
