// A display that shows nothing: the text page is all there is.
#pragma once
#include "pc/peripherals.h"

namespace zemu::host {

class HeadlessDisplay : public pc::Display {
public:
    void render(const pc::ScreenView&) override {}
};

}  // namespace zemu::host
