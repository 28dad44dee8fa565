// Screen dumps for replays and tests: text (UTF-8) or cell words.
#pragma once
#include <cstdint>
#include <string>

namespace zemu::host {

// One row of 80 cells (character then attribute) as UTF-8, without its
// trailing blanks and without a line end.
std::string rowText(const uint8_t* cells);
// page: the 4000-byte text page; col/row: the BIOS cursor, 0-based.
std::string dumpText(const uint8_t* page);
std::string dumpCells(const uint8_t* page, int cursorCol, int cursorRow);

}  // namespace zemu::host
