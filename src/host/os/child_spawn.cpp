/*
 * Prepares posix_spawn attributes that live as long as their object, which callers reach through
 * get().
 */
#include "host/os/child_spawn.h"

#include <csignal>

namespace zemu::host {

ChildSpawnAttributes::ChildSpawnAttributes(short extraFlags) {
    posix_spawnattr_init(&attr_);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setsigmask(&attr_, &none);
    // posix_spawn ignores the signal set and mask stored above unless these flags are set.
    posix_spawnattr_setflags(&attr_, short(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extraFlags));
}

ChildSpawnAttributes::~ChildSpawnAttributes() { posix_spawnattr_destroy(&attr_); }

}  // namespace zemu::host
