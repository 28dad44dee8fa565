#include <cstring>

#include "terminal/screen/editing.h"

namespace zemu {

void saveScreenPage(Terminal& t) {
    int n = t.currentPage - '0';
    t.pageSaved[size_t(n)] = 1;
    std::memcpy(t.pageBuffers[size_t(n)].data(), t.page, kPageImageBytes);
}

void restoreScreenPage(Terminal& t) {
    int n = t.currentPage - '0';
    if (t.pageSaved[size_t(n)])
        std::memcpy(t.page, t.pageBuffers[size_t(n)].data(), kPageImageBytes);
    else
        std::memset(t.page, 0, kPageImageBytes);  // never saved: a black screen
}

}  // namespace zemu
