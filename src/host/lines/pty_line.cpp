#include "host/lines/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/lines/paste_switch_filter.h"
#include "host/lines/pty_reply_rule.h"
#include "host/lines/terminal_description.h"

namespace zemu::host {

namespace {
constexpr unsigned short kRows = 24, kColumns = 80;
constexpr cc_t kCtrlW = 0x17, kCtrlZ = 0x1A;
constexpr long long kDrainMs = 250;
constexpr int kLastOutputMs = 20;

long long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Runs in the child of forkpty: set up the environment, start the program.
[[noreturn]] void startChild(const std::vector<char*>& argv, const PtyProgram& program) {
    // The program gets a clean slate: default signal handling, nothing
    // blocked, none of our descriptors.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    syscall(SYS_close_range, 3u, ~0u, 0u);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    setenv("TERM", program.term.c_str(), 1);
    for (const std::string& kv : program.environment) putenv(const_cast<char*>(kv.c_str()));
    // Both interpreters return the carriage on LF: no CR is added, and the
    // driver's column count (for tabs) starts again after LF. The tab
    // ruler has a stop at column 80 only, so the driver expands tabs
    // (curses programs and vim turn that off for their own output). The
    // DASHER cursor keys send Ctrl-W (up) and Ctrl-Z (down): left as word
    // erase and suspend, Down would stop less or top. The Unix keys leave
    // both to the user, as on any terminal.
    termios tio;
    if (tcgetattr(STDOUT_FILENO, &tio) == 0) {
        tio.c_oflag = (tio.c_oflag & tcflag_t(~(ONLCR | TABDLY))) | ONLRET | TAB3;
        bool dasher = program.keys == KeySet::Dasher;
        tio.c_cc[VWERASE] = dasher ? _POSIX_VDISABLE : kCtrlW;
        tio.c_cc[VSUSP] = dasher ? _POSIX_VDISABLE : kCtrlZ;
        tcsetattr(STDOUT_FILENO, TCSANOW, &tio);
    }
    // The terminal first gets the initialisation a host sends it (auto-wrap
    // on for zemu's DASHER types, which power up without it).
    const std::string init = terminalInitStrings();
    if (!init.empty()) (void)!write(STDOUT_FILENO, init.data(), init.size());
    execvp(argv[0], argv.data());
    int err = errno;
    const char* what = std::strerror(err);
    (void)!write(2, "zemu: cannot run ", 17);
    (void)!write(2, argv[0], std::strlen(argv[0]));
    (void)!write(2, ": ", 2);
    (void)!write(2, what, std::strlen(what));
    (void)!write(2, "\r\n", 2);
    _exit(127);
}
}  // namespace

PtyLine::PtyLine(const PtyProgram& program, std::function<void(const std::string&)> notice)
    : name_(program.name.empty() ? program.argv.at(0) : program.name), notice_(std::move(notice)) {
    std::vector<char*> argv;
    for (const std::string& a : program.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kColumns;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error(std::string("cannot make a pseudo-terminal: ") + std::strerror(errno));
    if (pid_ == 0) startChild(argv, program);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyLine::~PtyLine() {
    if (master_ >= 0) ::close(master_);  // the kernel hangs up the program's session
    if (pid_ <= 0 || reaped_) return;
    kill(-pid_, SIGHUP);
    kill(pid_, SIGHUP);
    // Give it a moment to go by itself, then make sure nothing stays behind.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        poll(nullptr, 0, 10);
    }
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

size_t PtyLine::receive(uint8_t* buf, size_t cap) {
    if (closed_) return 0;
    for (;;) {
        // A paste switch the last read cut in two comes first, with its rest.
        size_t got = std::min(carried_, cap);
        std::memcpy(buf, carry_.data(), got);
        carried_ -= got;
        std::memmove(carry_.data(), carry_.data() + got, carried_);
        if (got == cap) return got;
        ssize_t n = reaped_ && monotonicMs() >= drainUntilMs_ ? 0 : ::read(master_, buf + got, cap - got);
        if (n > 0) {
            got += size_t(n);
            // Held back only while the rest is already waiting: nothing is
            // kept from the screen for later.
            if (verbatim_) return got;
            if (size_t begun = pasteSwitchBegunAtEnd(buf, got); begun && inputWaiting()) {
                got -= begun;
                std::memcpy(carry_.data(), buf + got, begun);
                carried_ = begun;
            }
            if (size_t kept = removePasteSwitches(buf, got)) return kept;
            continue;  // nothing but switches, or a switch begun
        }
        if (got) return got;
        if (reaped_ && monotonicMs() >= drainUntilMs_) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (!reaped_) {
                // The program may have ended while a background job it
                // started keeps the terminal open: the end counts, not
                // the last holder letting go (a SIGCHLD woke the loop).
                if (!reap(0)) return 0;
                drainUntilMs_ = monotonicMs() + kDrainMs;
            }
            // Its last output may still be on its way through the terminal.
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, kLastOutputMs) > 0 && (p.revents & POLLIN)) continue;
            break;
        }
        // EIO: the last holder of the terminal's other side has let go.
        close(n < 0 ? errno : 0);
        return 0;
    }
    close(0);
    return 0;
}

bool PtyLine::inputWaiting() const {
    pollfd p{master_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

size_t PtyLine::transmit(const uint8_t* buf, size_t n) {
    if (closed_) return n;  // nobody is listening any more
    if (n == 0) return 0;
    for (;;) {
        ssize_t w = ::write(master_, buf, n);
        if (w >= 0) {
            backlog_ = size_t(w) < n;
            return size_t(w);
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            backlog_ = true;
            return 0;
        }
        close(errno);
        return n;
    }
}

bool PtyLine::takesReply(const uint8_t* bytes, size_t n, bool atOnce) {
    if (closed_) return true;  // it goes nowhere
    // A program that is not taking its input would find the reply later,
    // in whatever it reads then.
    if (!atOnce || backlog_) return false;
    termios modes{};
    return tcgetattr(master_, &modes) == 0 && terminalTakesReply(modes, bytes, n);
}

uint8_t PtyLine::modemStatus() {
    return closed_ ? pc::ModemCts | pc::ModemDsr : pc::ModemCts | pc::ModemDsr | pc::ModemDcd;
}

bool PtyLine::reap(int waitMs) {
    for (int waited = 0; !reaped_; waited += 10) {
        pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) reaped_ = true;
        else if (r < 0 && errno != EINTR) break;
        else if (waited >= waitMs) break;
        else poll(nullptr, 0, 10);
    }
    return reaped_;
}

void PtyLine::close(int err) {
    closed_ = true;
    // The program usually ends right after it closes the terminal.
    reap(200);
    int status = status_;
    if (reaped_ && WIFEXITED(status))
        reason_ = name_ + " has ended (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    else if (reaped_ && WIFSIGNALED(status))
        reason_ = name_ + " has ended (" + strsignal(WTERMSIG(status)) + ")";
    else if (err && err != EIO)
        reason_ = name_ + ": the terminal line failed (" + std::strerror(err) + ")";
    else
        reason_ = name_ + " has closed its terminal";
    if (notice_) notice_(reason_);
}

}  // namespace zemu::host
