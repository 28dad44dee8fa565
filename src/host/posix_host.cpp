/*
 * Carries out file, process, waiting and clock requests with POSIX calls and turns the results
 * into the codes, counts and flags the caller gets. Files are raw descriptors: openFile hands one
 * out as the id, and it stays open until closeFile. Reads and writes start again when a signal
 * interrupts them. While a shell child lives, execute keeps calling the caller's service function,
 * and wait sleeps in poll until a descriptor is ready or the time is up.
 */
#include "host/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace zemu::host {

std::optional<std::string> PosixHost::environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

pc::HostFile PosixHost::openFile(const std::string& path, pc::OpenMode mode, int& error) {
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= mode == pc::OpenMode::Read ? O_RDONLY : O_RDWR;
    if (mode == pc::OpenMode::Append) flags |= O_APPEND;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = errno == ENOENT ? 2 : errno == ENOTDIR ? 3 : errno == EMFILE ? 4 : 5;
        return {};
    }
    // Zeroed, so that if fstat fails the file counts as neither a device nor a directory.
    struct stat st{};
    bool device = fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = 5;
        return {};
    }
    return pc::HostFile{fd, device};
}

long PosixHost::readFile(int id, uint8_t* buf, size_t n) {
    for (;;) {
        ssize_t r = ::read(id, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return long(r);
    }
}

long PosixHost::writeFile(int id, const uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::write(id, buf + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        // An error after part of the data went out returns the count so far; -1 means that nothing
        // was written.
        if (r <= 0) return done ? long(done) : -1;
        done += size_t(r);
    }
    return long(done);
}

long PosixHost::seekFile(int id, long offset, int whence) { return long(::lseek(id, offset, whence)); }

bool PosixHost::truncateFile(int id, long length) { return ::ftruncate(id, length) == 0; }

bool PosixHost::closeFile(int id) { return ::close(id) == 0; }

bool PosixHost::writeStandardError(const uint8_t* buf, size_t n) { return writeFile(2, buf, n) == long(n); }

bool PosixHost::execute(const std::string&, const std::string&, const std::function<void()>& service) {
    std::string shell = shellCommand;
    if (shell.empty()) {
        const char* s = std::getenv("SHELL");
        shell = (s && *s) ? s : "/bin/sh";
    }
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The exec puts the shell in the place of sh, so waitpid below follows the shell itself.
        execl("/bin/sh", "sh", "-c", ("exec " + shell).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) break;
        service();  // waits up to 20 ms on the lines
    }
    // The child ends with 127 when sh cannot be run, and sh does so for a command it cannot find.
    // Other endings, a signal included, count as having run.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

void PosixHost::wait(const WaitFd* fds, size_t count, int timeoutMs) {
    pollfd p[8];
    size_t n = 0;
    // Seven at most, which leaves the last of the eight slots for extraWaitFd. Negative
    // descriptors use up no slot.
    for (size_t i = 0; i < count && n < 7; ++i) {
        if (fds[i].fd < 0) continue;
        p[n].fd = fds[i].fd;
        p[n].events = short((fds[i].read ? POLLIN : 0) | (fds[i].write ? POLLOUT : 0));
        p[n].revents = 0;
        ++n;
    }
    if (extraWaitFd >= 0) p[n++] = pollfd{extraWaitFd, POLLIN, 0};
    if (n == 0 && timeoutMs < 0) timeoutMs = 1000;  // nothing to wait on: never sleep for ever
    ::poll(p, n, timeoutMs);
}

uint64_t PosixHost::nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec / 1000000);
}

}  // namespace zemu::host
