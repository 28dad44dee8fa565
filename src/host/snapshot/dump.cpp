/*
 * Turns the text page into lines for reading or comparing: rowText and dumpText keep the
 * characters only, dumpCells keeps the attributes and the cursor position too.
 */
#include "host/snapshot/dump.h"

#include <cstdio>

#include "host/text/cp437.h"

namespace zemu::host {

// Attributes are ignored, so trailing blanks go even when they have a coloured background.
std::string rowText(const uint8_t* cells) {
    std::string line;
    for (int col = 0; col < 80; ++col) line += utf8(kCp437[cells[col * 2]]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string dumpText(const uint8_t* page) {
    std::string out;
    for (int row = 0; row < 25; ++row) {
        out += rowText(page + row * 160);
        out += '\n';
    }
    return out;
}

std::string dumpCells(const uint8_t* page, int cursorCol, int cursorRow) {
    std::string out;
    char buf[8];
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const uint8_t* c = page + (row * 80 + col) * 2;
            // Attribute before character, the reverse of memory order: a 41 with attribute 07
            // prints as 0741.
            std::snprintf(buf, sizeof buf, "%s%02X%02X", col ? " " : "", c[1], c[0]);
            out += buf;
        }
        out += '\n';
    }
    out += "cursor " + std::to_string(cursorCol + 1) + " " + std::to_string(cursorRow + 1) + "\n";
    return out;
}

}  // namespace zemu::host
