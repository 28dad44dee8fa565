#include "host/os/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "pc/upper_case.h"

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
        if (r <= 0) return done ? long(done) : -1;
        done += size_t(r);
    }
    return long(done);
}

long PosixHost::seekFile(int id, long offset, int whence) { return long(::lseek(id, offset, whence)); }

bool PosixHost::truncateFile(int id, long length) { return ::ftruncate(id, length) == 0; }

bool PosixHost::closeFile(int id) { return ::close(id) == 0; }

bool PosixHost::writeStandardError(const uint8_t* buf, size_t n) {
    if (standardError) return standardError(buf, n);
    return writeFile(2, buf, n) == long(n);
}

bool isCommandShell(const std::string& program) {
    size_t slash = program.find_last_of("\\/:");
    std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    return pc::upper(base) == "COMMAND.COM";
}

namespace {

// Makes process group pgrp the user's terminal's foreground.
void giveTerminal(pid_t pgrp) {
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &old);
    tcsetpgrp(0, pgrp);
    sigaction(SIGTTOU, &old, nullptr);
}

// The program runs in a process group of its own, in the terminal's
// foreground: the keys that interrupt or stop it (Ctrl-C, Ctrl-\, Ctrl-Z)
// are its own, while a signal sent to zemu stays zemu's.
[[noreturn]] void runInChild(const std::string& command, bool foreground) {
    setpgid(0, 0);
    if (foreground) giveTerminal(getpid());
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (command.empty()) {
        const char* s = std::getenv("SHELL");
        std::string shell = (s && *s) ? s : "/bin/sh";
        execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        if (shell != "/bin/sh") execl("/bin/sh", "sh", static_cast<char*>(nullptr));
    } else {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
}

// Makes zemu's process group the terminal's foreground again.
void reclaimTerminal() {
    if (isatty(0) && tcgetpgrp(0) != getpgrp()) giveTerminal(getpgrp());
}
}  // namespace

bool PosixHost::execute(const std::string& program, const std::string&, const std::function<void()>& service) {
    if (!isCommandShell(program)) return false;  // the only program there is
    bool foreground = isatty(0) && tcgetpgrp(0) == getpgrp();
    pid_t pid = fork();
    if (pid == 0) runInChild(shellCommand, foreground);
    int status = 0;
    bool started = pid > 0;
    if (started) {
        setpgid(pid, pid);  // also here: whichever of the two comes first
        if (foreground) giveTerminal(pid);
    }
    // Signals that arrive meanwhile wait in their pipe until the program has
    // ended; watching it here would wake service() at once, again and again.
    int signalFd = events.signalFd;
    events.signalFd = -1;
    while (started) {
        pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (r == 0) {
            service();  // the lines keep flowing into the program's ring
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (WIFSTOPPED(status)) {
            // The program was stopped from the keyboard: stop with it, so the
            // user's shell sees the job stopped, and go on together later.
            reclaimTerminal();
            ::raise(SIGSTOP);
            if (foreground) giveTerminal(pid);
            ::kill(-pid, SIGCONT);
            continue;
        }
        break;
    }
    events.signalFd = signalFd;
    reclaimTerminal();
    return started && !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace zemu::host
