// The screen drawn with a code page 437 bitmap font at its native cell size,
// as a PNG image (80 x 25 cells).
#pragma once
#include <string>

#include "host/snapshot/cell_drawing.h"
#include "host/snapshot/screenshot_font.h"
#include "pc/peripherals.h"

namespace zemu::host {

std::string screenshotPng(const pc::ScreenView& view, const BitmapFont& font);
// Any picture as an 8-bit RGB PNG image.
std::string pngImage(const Picture& picture);

}  // namespace zemu::host
