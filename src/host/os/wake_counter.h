// An event counter (eventfd) that wakes a poll: raised, it is readable
// until it is taken.
#pragma once

namespace zemu::host {

// -1 (errno set) when it cannot be made.
int makeWakeCounter();
void raiseWakeCounter(int fd);
void takeWakeCounter(int fd);

}  // namespace zemu::host
