/*
 * Writes a block of bytes to a descriptor or a file and reports failure as text. The loop waits
 * for room and for a break signal together, then writes a small piece, so it returns to the wait
 * often enough to notice a break.
 */
#include "host/snapshot/output_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zemu::host {

namespace {
// A pipe with room takes this much without blocking.
constexpr size_t kPiece = 4096;

std::string failed(const std::string& name, int err) { return "cannot write " + name + ": " + std::strerror(err); }
}  // namespace

std::string writeAllTo(int fd, std::string_view data, const std::string& name, const BreakWatch& watch) {
    size_t done = 0;
    while (done < data.size()) {
        pollfd p[2] = {{fd, POLLOUT, 0}, {watch.fd, POLLIN, 0}};
        // Waits without a time limit. With no watch descriptor the second entry is left out and
        // its revents stays 0.
        if (::poll(p, watch.fd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return failed(name, errno);
        }
        if ((p[1].revents & POLLIN) && watch.fired()) return "gave up writing " + name + ": interrupted";
        // An error or hang-up goes on to write(), whose errno then names the cause.
        if (!(p[0].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
        ssize_t w = ::write(fd, data.data() + done, std::min(kPiece, data.size() - done));
        if (w > 0) {
            done += size_t(w);
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
            return failed(name, errno);
        }
    }
    return {};
}

std::string writeFileAt(const std::string& path, std::string_view data, const BreakWatch& watch) {
    // Not blocking: a FIFO nobody reads is refused, not waited for.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return failed(path, errno);
    std::string error = writeAllTo(fd, data, path, watch);
    // close() can report a late write error, but it must not replace an earlier one.
    if (::close(fd) != 0 && error.empty()) error = failed(path, errno);
    return error;
}

}  // namespace zemu::host
