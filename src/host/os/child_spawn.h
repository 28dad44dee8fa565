// Attributes for a program zemu starts: every signal back to its default
// and none blocked, whatever zemu has set up for itself, plus the caller's
// own flags (a process group, a session).
#pragma once
#include <spawn.h>

namespace zemu::host {

class ChildSpawnAttributes {
public:
    explicit ChildSpawnAttributes(short extraFlags);
    ~ChildSpawnAttributes();
    ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
    ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

}  // namespace zemu::host
