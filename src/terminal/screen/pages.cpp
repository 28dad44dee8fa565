/*
 * Copies the live page to or from the buffer that currentPage selects.
 */
#include "terminal/screen/pages.h"

#include <cstring>

namespace zemu {

void saveScreenPage(ScreenState& s) {
    // currentPage is a digit character: '2' gives index 2. It must name an existing buffer.
    int n = s.currentPage - '0';
    s.pageSaved[size_t(n)] = 1;
    std::memcpy(s.pageBuffers[size_t(n)].data(), s.page, kPageImageBytes);
}

void restoreScreenPage(ScreenState& s) {
    int n = s.currentPage - '0';
    if (s.pageSaved[size_t(n)])
        std::memcpy(s.page, s.pageBuffers[size_t(n)].data(), kPageImageBytes);
    else
        std::memset(s.page, 0, kPageImageBytes);  // never saved: a black screen
}

}  // namespace zemu
