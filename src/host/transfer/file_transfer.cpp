#include "host/transfer/file_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/os/one_shot_timer.h"
#include "host/text/cp437.h"
#include "terminal/program.h"

extern char** environ;

namespace zemu::host {

namespace {
constexpr uint8_t kEsc = 27, kEnter = 13, kBackspace = 8;
constexpr size_t kMaxFileName = 255;
// Bytes on their way between the line and the program, each way.
constexpr size_t kPassCapacity = 64 * 1024;
constexpr size_t kMaxProgressLine = 200;
constexpr uint64_t kProgressEveryMs = 100;
// A program asked to stop (Esc, a break, the host gone) is killed after this.
constexpr uint64_t kStopGraceMs = 2000;
// After the program ended, what it wrote still goes to the line for this long.
constexpr uint64_t kDrainMs = 5000;
constexpr int kPollMs = 100;
// sz flushes its terminal's queues as it ends (TCIOFLUSH), so over a
// pseudo-terminal the "OO" that closes a ZMODEM session is often lost, and
// rz would wait 30 s for it. Once rz has sent its ZFIN header and the host
// has been quiet this long, rz is given the "OO" itself.
constexpr uint64_t kOverAndOutMs = 1000;
constexpr std::string_view kZfinHeader = "**\x18" "B08";

void waitOn(std::initializer_list<pollfd> fds, int timeoutMs) {
    pollfd p[8];
    nfds_t n = 0;
    for (const pollfd& f : fds)
        if (f.fd >= 0 && n < 8) p[n++] = f;
    ::poll(p, n, timeoutMs);
}

// Progress lines keep to what row 25 can show.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= 0x20 && c < 0x7F) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Pipes {
    int fd[2] = {-1, -1};
    ~Pipes() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    int take(int i) {
        int f = fd[i];
        fd[i] = -1;
        return f;
    }
};

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

bool FileTransfer::nextKey(pc::KeyCode& key, UserKeyboard* requests) {
    for (;;) {
        if (keys_.takeBreak()) {
            break_ = true;
            return false;
        }
        if (keys_.readKey(key)) return true;
        if (requests && requests->pendingRequest() != HostRequest::None) {
            requests->takeRequest();
            continue;
        }
        waitOn({{keys_.pollFd(), POLLIN, 0}, {signalFd_, POLLIN, 0}}, 1000);
    }
}

std::optional<char> FileTransfer::askChoice(const std::string& prompt, const std::string& choices,
                                            UserKeyboard* requests) {
    display_.notice(prompt);
    pc::KeyCode k;
    while (nextKey(k, requests)) {
        if (k.ch == kEsc) return std::nullopt;
        char c = char(k.ch >= 'a' && k.ch <= 'z' ? k.ch - 32 : k.ch);
        if (k.ch != 0 && choices.find(c) != std::string::npos) return c;
    }
    return std::nullopt;
}

std::optional<std::string> FileTransfer::askLine(const std::string& prompt, UserKeyboard* requests) {
    std::string typed;  // code page 437, as the keys give it
    for (;;) {
        // The end of a long name, where the cursor is.
        std::string shown;
        for (char c : typed) shown += utf8(kCp437[uint8_t(c)]);
        std::string line = prompt + typed + "_";
        size_t room = 76;
        display_.notice(line.size() <= room ? prompt + shown + "_"
                                            : prompt + "..." + shown.substr(shown.size() - std::min(shown.size(), room - prompt.size() - 4)) + "_");
        pc::KeyCode k;
        if (!nextKey(k, requests) || k.ch == kEsc) return std::nullopt;
        if (k.ch == kEnter) {
            if (typed.empty()) continue;
            std::string name;
            for (char c : typed) name += utf8(kCp437[uint8_t(c)]);
            return name;
        }
        if (k.ch == kBackspace) {
            if (!typed.empty()) typed.pop_back();
        } else if (k.ch >= 0x20 && k.ch != 0x7F && k.ch != kShellEscapeKey && typed.size() < kMaxFileName) {
            typed += char(k.ch);
        }
    }
}

std::string FileTransfer::run(Direction d, pc::Line& line, UserKeyboard* requests) {
    if (line.pollFd() < 0) return "this line cannot carry a file transfer";
    if (line.finished()) return "the host has gone: no file transfer";
    const bool send = d == Direction::Send;
    auto choice = askChoice(std::string(send ? "Send" : "Receive") + " with Z = ZMODEM, X = XMODEM (Esc cancels)? ",
                            "ZX", requests);
    if (!choice) return break_ ? "" : "no file transfer";
    const Protocol p = *choice == 'Z' ? Protocol::Zmodem : Protocol::Xmodem;
    const std::string label(protocolName(p));
    std::string file;
    if (namesFile(p, d)) {
        auto name = askLine(label + (send ? " send file: " : " receive into file: "), requests);
        if (!name) return break_ ? "" : "no file transfer";
        file = *name;
        if (!send && access((settings_.receiveDirectory.empty() ? file : settings_.receiveDirectory + "/" + file).c_str(), F_OK) == 0)
            return label + ": " + file + " exists; nothing was received";
    }
    std::string problem;
    const char* path = std::getenv("PATH");
    TransferCommand c = transferCommand(p, d, file, settings_.programDirectory, path ? path : "", problem);
    if (c.program.empty()) return label + ": " + problem;
    return transfer(c, d, label + (file.empty() ? "" : " " + file), line, requests);
}

std::string FileTransfer::transfer(const TransferCommand& c, Direction d, const std::string& label, pc::Line& line,
                                   UserKeyboard* requests) {
    Pipes in, out, err;
    if (pipe2(in.fd, O_CLOEXEC) != 0 || pipe2(out.fd, O_CLOEXEC) != 0 || pipe2(err.fd, O_CLOEXEC) != 0)
        return label + ": cannot start " + c.argv[0] + ": " + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (d == Direction::Receive && !settings_.receiveDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, settings_.receiveDirectory.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // A session of its own: no way to the user's terminal, and no signal
    // from its keys.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int e = posix_spawn(&pid, c.program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (e != 0) return label + ": cannot start " + c.program + ": " + std::strerror(e);
    closeFd(in.fd[0]);
    closeFd(out.fd[1]);
    closeFd(err.fd[1]);
    int toChild = in.take(1), fromChild = out.take(0), progressFd = err.take(0);
    for (int f : {toChild, fromChild, progressFd}) fcntl(f, F_SETFL, fcntl(f, F_GETFL) | O_NONBLOCK);

    std::vector<uint8_t> lineToChild, childToLine;
    std::string partial, progress, shownProgress;
    uint64_t lastShown = 0, killAt = 0, drainUntil = 0, lastHostByte = 0;
    bool exited = false, cancelled = false, hostGone = false;
    const bool zmodemReceive = c.argv[0] == "rz";
    std::string childTail;  // the last bytes rz sent, for its ZFIN header
    bool zfinSent = false, overAndOutGiven = false;
    int status = 0;
    auto stop = [&] {
        if (exited || killAt) return;
        // lrzsz's programs send the cancel sequence to the host on SIGTERM.
        ::kill(pid, SIGTERM);
        killAt = steadyMs() + kStopGraceMs;
    };
    // The transfer's bytes reach the program exactly as the host sent them.
    struct Verbatim {
        pc::Line& line;
        explicit Verbatim(pc::Line& l) : line(l) { line.setVerbatim(true); }
        ~Verbatim() { line.setVerbatim(false); }
    } verbatim(line);
    display_.notice(label + ": starting " + c.argv[0] + " (Esc cancels)");
    uint8_t buf[16384];
    for (;;) {
        const uint64_t now = steadyMs();
        if (keys_.takeBreak()) {
            break_ = true;
            stop();
        }
        pc::KeyCode k;
        while (keys_.readKey(k))
            if (k.ch == kEsc && !cancelled) {
                cancelled = true;
                stop();
            }
        if (requests && requests->pendingRequest() != HostRequest::None) requests->takeRequest();
        // The host's bytes, while the program takes them.
        if (toChild >= 0 && lineToChild.size() < kPassCapacity && !line.receiveHeld() && !line.finished()) {
            size_t n = line.receive(buf, std::min(sizeof buf, kPassCapacity - lineToChild.size()));
            lineToChild.insert(lineToChild.end(), buf, buf + n);
            if (n) lastHostByte = now;
        }
        if (line.finished() && !hostGone && !exited) {
            hostGone = true;
            stop();
        }
        if (zfinSent && !overAndOutGiven && toChild >= 0 && lineToChild.empty() && now - lastHostByte >= kOverAndOutMs) {
            lineToChild = {'O', 'O'};
            overAndOutGiven = true;
        }
        if (toChild >= 0 && !lineToChild.empty()) {
            ssize_t w = ::write(toChild, lineToChild.data(), lineToChild.size());
            if (w > 0) lineToChild.erase(lineToChild.begin(), lineToChild.begin() + w);
            else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                closeFd(toChild);  // it stopped reading
                lineToChild.clear();
            }
        }
        if (fromChild >= 0 && childToLine.size() < kPassCapacity) {
            ssize_t r = ::read(fromChild, buf, std::min(sizeof buf, kPassCapacity - childToLine.size()));
            if (r > 0) childToLine.insert(childToLine.end(), buf, buf + r);
            if (r > 0 && zmodemReceive && !zfinSent) {
                childTail.append(reinterpret_cast<const char*>(buf), size_t(r));
                if (childTail.find(kZfinHeader) != std::string::npos) {
                    zfinSent = true;
                    lastHostByte = now;
                }
                childTail.erase(0, childTail.size() - std::min(childTail.size(), kZfinHeader.size() - 1));
            }
            else if (r == 0 || (errno != EAGAIN && errno != EINTR)) closeFd(fromChild);
        }
        if (!childToLine.empty() || line.outputPending()) {
            size_t t = line.transmit(childToLine.empty() ? nullptr : childToLine.data(), childToLine.size());
            childToLine.erase(childToLine.begin(), childToLine.begin() + long(t));
        }
        if (progressFd >= 0) {
            ssize_t r = ::read(progressFd, buf, sizeof buf);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) closeFd(progressFd);
            for (ssize_t i = 0; i < r; ++i) {
                char ch = char(buf[i]);
                if (ch == '\r' || ch == '\n') {
                    if (std::string p = printable(partial); !p.empty()) progress = p;
                    partial.clear();
                } else if (partial.size() < kMaxProgressLine) {
                    partial += ch;
                }
            }
        }
        if (progress != shownProgress && now - lastShown >= kProgressEveryMs) {
            display_.notice(label + ": " + progress);
            shownProgress = progress;
            lastShown = now;
        }
        if (!exited) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) {
                exited = true;
                closeFd(toChild);
                drainUntil = now + kDrainMs;
            } else if (killAt && now >= killAt) {
                ::kill(pid, SIGKILL);
            }
        }
        const bool drained = fromChild < 0 && childToLine.empty() && !line.outputPending();
        if (exited && (drained || now >= drainUntil || line.finished())) break;
        const short lineEvents = short((toChild >= 0 && lineToChild.size() < kPassCapacity ? POLLIN : 0) |
                                       (!childToLine.empty() || line.outputPending() ? POLLOUT : 0));
        waitOn({{line.pollFd(), lineEvents, 0},
                {toChild, short(lineToChild.empty() ? 0 : POLLOUT), 0},
                {fromChild, short(childToLine.size() < kPassCapacity ? POLLIN : 0), 0},
                {progressFd, POLLIN, 0},
                {keys_.pollFd(), POLLIN, 0},
                {signalFd_, POLLIN, 0}},
               kPollMs);
    }
    for (int f : {toChild, fromChild, progressFd})
        if (f >= 0) ::close(f);
    if (std::string p = printable(partial); !p.empty()) progress = p;
    if (break_) return "";
    if (hostGone) return label + ": the host went away";
    if (cancelled) return label + ": cancelled";
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The program's last word says what was done (a file it skipped too).
    if (ok) return label + (d == Direction::Send ? ": sent" : ": received") + (progress.empty() ? "" : " (" + progress + ")");
    std::string why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : std::string("signal ") + std::to_string(WTERMSIG(status));
    return label + ": failed (" + c.argv[0] + ", " + why + ")" + (progress.empty() ? "" : ": " + progress);
}

}  // namespace zemu::host
