#include "host/os/wake_counter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zemu::host {

int makeWakeCounter() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void raiseWakeCounter(int fd) {
    const uint64_t one = 1;
    if (::write(fd, &one, sizeof one) < 0) {
        // a full counter is readable as well
    }
}

void takeWakeCounter(int fd) {
    uint64_t count = 0;
    if (::read(fd, &count, sizeof count) < 0) {
        // it was not raised
    }
}

}  // namespace zemu::host
