/*
 * Builds the page as one string, a div for each row and a span for each run of cells that look
 * alike. The cursor cell breaks a run and gets a span of its own, with bars laid over its
 * character. Blinking is left to the style sheet: text inside a b element and the cursor's bars
 * are animated at different speeds.
 */
#include "host/snapshot/screenshot_html.h"

#include <cstdio>

#include "host/snapshot/screenshot_look.h"
#include "host/text/cp437.h"

namespace zemu::host {

namespace {
constexpr int kCellHeight = 16;  // the cursor's scan lines are given in sixteenths of a row

// Six digits keep the leading zeros, so 0x0000AA gives #0000AA. The buffer holds exactly that and
// the end mark, so rgb must not exceed 0xFFFFFF.
std::string colour(uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(rgb));
    return buf;
}

// These three would be read as markup. Quotes can stay, since the result is used between tags and
// not in an attribute.
std::string glyph(uint8_t ch) {
    switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return utf8(kCp437[ch]);
    }
}

std::string cellStyle(const CellLook& look) {
    std::string s = "color:" + colour(look.foreground) + ";background:" + colour(look.background);
    if (look.underline) s += ";text-decoration:underline";
    return s;
}

// The cursor cell: one or two bars over the cursor's scan lines.
std::string cursorCell(uint8_t ch, const CellLook& look, const CursorLines& lines) {
    std::string out = "<span class=\"cursor\" style=\"" + cellStyle(look) + "\">";
    for (int i = 0; i < lines.runs; ++i) {
        char bar[120];
        std::snprintf(bar, sizeof bar, "<i style=\"top:%.4gem;height:%.4gem\"></i>",
                      lines.first[size_t(i)] / double(kCellHeight),
                      (lines.last[size_t(i)] - lines.first[size_t(i)] + 1) / double(kCellHeight));
        out += bar;
    }
    out += (look.blink ? "<b>" + glyph(ch) + "</b>" : glyph(ch)) + "</span>";
    return out;
}
}  // namespace

std::string screenshotHtml(const pc::ScreenView& v) {
    // Rows are exactly 1em high, which lets the cursor's bars be placed in fractions of an em.
    std::string out =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>zemu screen</title>\n"
        "<style>\n"
        "body{background:#303030;margin:1em}\n"
        ".screen{display:inline-block;padding:.5em;background:#000;white-space:pre;"
        "font:16px/1 \"DejaVu Sans Mono\",\"Liberation Mono\",monospace}\n"
        ".screen div{height:1em}\n"
        ".screen span{display:inline-block;height:1em;vertical-align:top}\n"
        "b{font-weight:inherit;animation:blink 1.07s steps(1) infinite}\n"
        ".cursor{position:relative}\n"
        ".cursor i{position:absolute;left:0;right:0;background:currentColor;"
        "animation:blink .53s steps(1) infinite}\n"
        "@keyframes blink{50%{opacity:0}}\n"
        "</style></head>\n<body><div class=\"screen\">\n";
    const CursorLines lines = cursorLines(v.cursorShape, kCellHeight);
    for (int row = 0; row < 25; ++row) {
        out += "<div>";
        int col = 0;
        while (col < 80) {
            const uint8_t* cell = v.page + (row * 80 + col) * 2;
            const CellLook look = cellLook(cell[1], v.monochrome);
            if (lines.visible && row == v.cursorRow && col == v.cursorCol) {
                out += cursorCell(cell[0], look, lines);
                ++col;
                continue;
            }
            // A run of cells with the same attribute, up to the cursor.
            std::string text;
            const uint8_t attribute = cell[1];
            // The first cell passes both tests, so col moves on in every round. With one attribute
            // across the row and the cursor in column 5, the spans cover 0 to 4, 5, and 6 to 79.
            while (col < 80 && v.page[(row * 80 + col) * 2 + 1] == attribute &&
                   !(lines.visible && row == v.cursorRow && col == v.cursorCol)) {
                text += glyph(v.page[(row * 80 + col) * 2]);
                ++col;
            }
            out += "<span style=\"" + cellStyle(look) + "\">";
            // Only the text goes into the b element, so the background stays while the text
            // blinks.
            out += look.blink ? "<b>" + text + "</b>" : text;
            out += "</span>";
        }
        out += "</div>\n";
    }
    out += "</div></body></html>\n";
    return out;
}

}  // namespace zemu::host
