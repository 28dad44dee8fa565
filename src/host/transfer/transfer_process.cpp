/*
 * Starts a transfer program with its three standard streams on pipes and hands the parent's ends
 * to the caller. Local Pipe objects own all six ends until the spawn has worked, so an early
 * return closes them.
 */
#include "host/transfer/transfer_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "host/os/child_spawn.h"

extern char** environ;

namespace zemu::host {

namespace {
struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    // Ownership passes to the caller. Only this end becomes non-blocking; the program's end keeps
    // its blocking mode.
    int take(int i) {
        int f = fd[i];
        fd[i] = -1;
        fcntl(f, F_SETFL, fcntl(f, F_GETFL) | O_NONBLOCK);
        return f;
    }
};
}  // namespace

TransferProcess::~TransferProcess() {
    for (int f : {input, output, progress})
        if (f >= 0) ::close(f);
}

std::string startTransferProcess(const TransferCommand& c, const std::string& directory, TransferProcess& p) {
    Pipe in, out, err;
    // Close-on-exec keeps the pipes' original descriptors out of the program; with its own copy of
    // the input's write end it would never see end of file.
    if (pipe2(in.fd, O_CLOEXEC) != 0 || pipe2(out.fd, O_CLOEXEC) != 0 || pipe2(err.fd, O_CLOEXEC) != 0)
        return std::string("cannot make its pipes: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    ChildSpawnAttributes attr(POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int e = posix_spawn(&p.pid, c.program.c_str(), &actions, attr.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and need not set errno.
    if (e != 0) return std::strerror(e);
    p.input = in.take(1);
    p.output = out.take(0);
    p.progress = err.take(0);
    return {};
}

}  // namespace zemu::host
