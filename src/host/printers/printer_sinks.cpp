/*
 * Delivers print jobs to a file or to the standard input of a shell command, and builds the
 * spooling printer that drives either one. A job goes through begin, any number of puts, then end,
 * which releases the descriptor so that the next begin starts afresh. Both kinds write through
 * writeAll on non-blocking descriptors, so a stuck destination can be given up on once abandon is
 * set. For a command, end also collects the exit status, and a bad one becomes the job's error.
 */
#include "host/printers/printer_sinks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/os/child_spawn.h"

namespace zemu::host {

namespace {
constexpr int kSliceMs = 100;  // how often a waiting writer looks at abandon

// Writes all of data to a non-blocking descriptor, waiting for room.
bool writeAll(int fd, const uint8_t* data, size_t n, const std::atomic<bool>& abandon, int& err) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, data + done, n - done);
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) {
            err = errno;
            return false;
        }
        // Looked at only when there is no room, so a destination that keeps taking data gets all
        // of it even after abandon is set. A stuck one is noticed after a poll of at most 100 ms.
        if (abandon) {
            err = ETIMEDOUT;  // given up at the end
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, kSliceMs);
    }
    return true;
}

// Ends a print command given up on: it and what it started, at once if it
// will not go by itself within half a second.
void stopCommand(pid_t pid) {
    // A negative number addresses a process group. Its id equals pid because CommandSink::begin
    // asks for group 0, which makes the command the leader of a new group.
    kill(-pid, SIGTERM);
    for (int waited = 0; waited < 500; waited += 20) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        ::poll(nullptr, 0, 20);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// O_NONBLOCK also matters for the open itself: a FIFO that nobody reads fails at once instead of
// hanging. Existing contents are kept, as new output goes after them.
int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
}
}  // namespace

FileSink::~FileSink() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileSink::begin(std::string& error) {
    if (fd_ >= 0) return true;
    fd_ = openForAppend(path_);
    if (fd_ >= 0) return true;
    error = "cannot open " + path_ + ": " + std::strerror(errno);
    return false;
}

bool FileSink::put(const uint8_t* data, size_t n, const std::atomic<bool>& abandon, std::string& error) {
    int err = 0;
    if (writeAll(fd_, data, n, abandon, err)) return true;
    error = err == ETIMEDOUT ? "gave up on " + path_ + ", which is not taking the printout"
                             : "cannot write " + path_ + ": " + std::strerror(err);
    return false;
}

bool FileSink::end(const std::atomic<bool>&, std::string& error) {
    // Closed between jobs, so that the file can be moved away meanwhile.
    int fd = fd_;
    // Cleared before the close, so that the destructor cannot close the same number again,
    // whatever close returns.
    fd_ = -1;
    // Some file systems report a failed write only at the close, so its result counts as part of
    // the job.
    if (::close(fd) == 0) return true;
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
}

CommandSink::~CommandSink() {
    // The pipe goes first, which gives the command the end of its input. A pid_ that is still set
    // belongs to a command that end has not collected.
    if (pipe_ >= 0) ::close(pipe_);
    if (pid_ > 0) stopCommand(pid_);
}

bool CommandSink::begin(std::string& error) {
    int fds[2];
    // Close-on-exec keeps the two ends out of other programs; the copy made on descriptor 0 below
    // does not carry the flag. If the command itself held the write end, its input would never
    // end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start the print command: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // Its output would land in the middle of the screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A group of its own, so that giving up on it reaches what it started.
    ChildSpawnAttributes attr(POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(attr.get(), 0);
    const char* argv[] = {"/bin/sh", "-c", command_.c_str(), nullptr};
    int e = posix_spawn(&pid_, "/bin/sh", &actions, attr.get(), const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // posix_spawn returns the error number, so the message is made from e and not from errno.
    if (e != 0) {
        ::close(fds[1]);
        pid_ = -1;
        error = "cannot start the print command '" + command_ + "': " + std::strerror(e);
        return false;
    }
    pipe_ = fds[1];
    // Only the write end becomes non-blocking, as writeAll needs. The command's end has its own
    // flags and still blocks on reading.
    fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool CommandSink::put(const uint8_t* data, size_t n, const std::atomic<bool>& abandon, std::string& error) {
    int err = 0;
    if (pipe_ >= 0 && writeAll(pipe_, data, n, abandon, err)) return true;
    if (err == EPIPE) error = "the print command '" + command_ + "' stopped reading";
    else if (err == ETIMEDOUT) error = "gave up on the print command '" + command_ + "', which is not reading";
    else error = "cannot write to the print command '" + command_ + "': " + std::strerror(err);
    return false;
}

bool CommandSink::end(const std::atomic<bool>& abandon, std::string& error) {
    // This must come before the wait: a command that reads to the end of its input would otherwise
    // never exit.
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    if (pid_ <= 0) return true;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        // There is no child left to collect and so no status to judge; the job passes as done.
        if (r < 0 && errno != EINTR) {
            pid_ = -1;
            return true;
        }
        if (abandon) {  // given up on: what it did not take is reported already
            stopCommand(pid_);
            pid_ = -1;
            return true;
        }
        ::poll(nullptr, 0, 20);
    }
    // Once collected, the number can be given to another process, so it must not reach stopCommand
    // any more.
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = "the print command '" + command_ + "' " +
            (WIFEXITED(status) ? "ended with exit status " + std::to_string(WEXITSTATUS(status))
                               : std::string("was ended by ") + strsignal(WTERMSIG(status)));
    return false;
}

std::unique_ptr<SpoolPrinter> makePrinter(const std::string& spec, const std::string& port,
                                          std::function<void(const std::string&)> notice, bool checkNow,
                                          SpoolPrinter::Timing timing) {
    std::unique_ptr<PrintSink> sink;
    if (!spec.empty() && spec[0] == '|') {
        // "|lpr" gives the command "lpr". The command is not tried here, even with checkNow; a
        // failure shows when a job runs.
        std::string command = spec.substr(1);
        if (command.find_first_not_of(" \t") == std::string::npos)
            throw std::runtime_error(port + ": a command is missing after '|'");
        sink = std::make_unique<CommandSink>(command);
    } else {
        if (spec.empty()) throw std::runtime_error(port + ": a file or |command is missing");
        if (checkNow) {
            int fd = openForAppend(spec);
            if (fd < 0) throw std::runtime_error(port + ": cannot open " + spec + ": " + std::strerror(errno));
            ::close(fd);
        }
        sink = std::make_unique<FileSink>(spec);
    }
    return std::make_unique<SpoolPrinter>(port, std::move(sink), std::move(notice), timing);
}

}  // namespace zemu::host
