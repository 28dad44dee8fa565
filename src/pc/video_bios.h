// The BIOS video service (int 10h) as a face of its own: code given one
// can place the cursor and read the video mode, and reach nothing else of
// the machine.
#pragma once
#include "pc/machine.h"

namespace zemu::pc {

class VideoBios {
public:
    VideoBios(Machine& machine) : machine_(machine) {}  // NOLINT: a machine hands out its BIOS
    void int10(Regs& r) { machine_.int10(r); }

private:
    Machine& machine_;
};

}  // namespace zemu::pc
