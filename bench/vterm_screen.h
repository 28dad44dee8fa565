// libvterm with its own screen kept, fed the same ANSI streams as zemu: the
// yardstick the interpreter benchmarks report against.
#pragma once
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace zemu::bench {

class VtermScreen {
public:
    VtermScreen();
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    // Row text (1-based), trailing blanks removed.
    std::string row(int r) const;

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

}  // namespace zemu::bench
