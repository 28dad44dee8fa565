/*
 * Asks for a transfer's details on row 25, then runs an external program and carries bytes between
 * it and the line. run collects the protocol and, where needed, a file name through askChoice and
 * askLine, which both take keys from nextKey, and then hands a command to transfer. There one loop
 * moves data through two bounded buffers over non-blocking pipes, shows progress and watches for
 * keys, a break and the program's end. They share break_: once a break sets it, the questions come
 * back unanswered and run returns an empty message.
 */
#include "host/transfer/file_transfer.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/os/one_shot_timer.h"
#include "host/text/cp437.h"
#include "host/transfer/transfer_process.h"
#include "terminal/program.h"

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
// Written as two literals because \x18B08 in one would be read as a single long hex escape.
constexpr std::string_view kZfinHeader = "**\x18" "B08";

// Leaves out closed descriptors (negative) and discards what poll reports: callers simply try
// their sources again after waking.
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

// What row 25 holds of a prompt and its answer.
constexpr size_t kRowRoom = 76;

std::string utf8Of(const std::string& cp437) {
    std::string out;
    for (char c : cp437) out += utf8(kCp437[uint8_t(c)]);
    return out;
}

// Storing -1 keeps a later call, or the destructor of TransferProcess, from closing a descriptor
// number that has been reused.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

// Returns false only for a break, which is looked at before any key. The wait ends after a second
// at most, then both are tried again.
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

// No answer means Esc or a break; run tells them apart by break_. Letters are folded to capitals,
// so z (122) matches Z (90).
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
        // Row 25 shows the end of a long name, where the cursor is.
        const size_t room = kRowRoom > prompt.size() + 4 ? kRowRoom - prompt.size() - 1 : 4;
        // For the prompt "ZMODEM send file: " (18 characters) room is 76 - 18 - 1 = 57; a longer
        // name shows as three dots and its last 54 characters, and the cursor mark fills the 76th
        // place.
        display_.notice(prompt + utf8Of(typed.size() <= room ? typed : "..." + typed.substr(typed.size() - (room - 3))) + "_");
        pc::KeyCode k;
        if (!nextKey(k, requests) || k.ch == kEsc) return std::nullopt;
        if (k.ch == kEnter) {
            if (typed.empty()) continue;
            return utf8Of(typed);  // the file system's names are UTF-8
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
        // Only a receive with a typed name can be refused here: an existing file ends it before
        // the program is started.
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
    TransferProcess child;
    const bool inReceiveDir = d == Direction::Receive;
    if (std::string why = startTransferProcess(c, inReceiveDir ? settings_.receiveDirectory : "", child); !why.empty())
        return label + ": cannot start " + c.program + ": " + why;
    const pid_t pid = child.pid;
    // References into child: closeFd on them also clears the member, and child's destructor closes
    // whatever is still open on return.
    int &toChild = child.input, &fromChild = child.output, &progressFd = child.progress;

    std::vector<uint8_t> lineToChild, childToLine;
    std::string partial, progress, shownProgress, skipped;
    uint64_t lastShown = 0, killAt = 0, drainUntil = 0, lastHostByte = 0;
    bool exited = false, cancelled = false, hostGone = false;
    const bool zmodemReceive = c.argv[0] == "rz";
    std::string childTail;  // the last bytes rz sent, for its ZFIN header
    bool zfinSent = false, overAndOutGiven = false;
    int status = 0;
    // The first request sets the deadline in killAt (0 until then); later ones return early, so
    // repeated stops cannot put off the kill.
    auto stop = [&] {
        if (exited || killAt) return;
        // lrzsz's programs send the cancel sequence to the host on SIGTERM.
        ::kill(pid, SIGTERM);
        killAt = steadyMs() + kStopGraceMs;
    };
    // The transfer's bytes reach the program exactly as the host sent them.
    struct Verbatim {
        pc::Line& line;
        // The destructor turns the mode off again on every way out of the function.
        explicit Verbatim(pc::Line& l) : line(l) { line.setVerbatim(true); }
        ~Verbatim() { line.setVerbatim(false); }
    } verbatim(line);
    display_.notice(label + ": starting " + c.argv[0] + " (Esc cancels)");
    uint8_t buf[16384];
    for (;;) {
        const uint64_t now = steadyMs();
        // A break does not leave the loop: bytes are still carried while the program ends, so its
        // cancel sequence can reach the host.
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
            // Takes no more than the buffer has room for: with 60000 bytes queued, 65536 - 60000 =
            // 5536 instead of 16384.
            size_t n = line.receive(buf, std::min(sizeof buf, kPassCapacity - lineToChild.size()));
            lineToChild.insert(lineToChild.end(), buf, buf + n);
            if (n) lastHostByte = now;
        }
        // A host that leaves after the program has exited does not count as a failure.
        if (line.finished() && !hostGone && !exited) {
            hostGone = true;
            stop();
        }
        // The quiet time runs from the header or the last host byte, whichever is later, and bytes
        // still queued for rz go first.
        if (zfinSent && !overAndOutGiven && toChild >= 0 && lineToChild.empty() && now - lastHostByte >= kOverAndOutMs) {
            lineToChild = {'O', 'O'};
            overAndOutGiven = true;
        }
        if (toChild >= 0 && !lineToChild.empty()) {
            // A partial write leaves the rest at the front for the next pass; a full pipe (EAGAIN)
            // leaves it all.
            ssize_t w = ::write(toChild, lineToChild.data(), lineToChild.size());
            if (w > 0) lineToChild.erase(lineToChild.begin(), lineToChild.begin() + w);
            else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                closeFd(toChild);  // it stopped reading
                lineToChild.clear();
            }
        }
        // With 64 KB waiting for a slow line nothing more is read, so the pipe fills and holds the
        // program back.
        if (fromChild >= 0 && childToLine.size() < kPassCapacity) {
            ssize_t r = ::read(fromChild, buf, std::min(sizeof buf, kPassCapacity - childToLine.size()));
            if (r > 0) childToLine.insert(childToLine.end(), buf, buf + r);
            if (r > 0 && zmodemReceive && !zfinSent) {
                childTail.append(reinterpret_cast<const char*>(buf), size_t(r));
                if (childTail.find(kZfinHeader) != std::string::npos) {
                    zfinSent = true;
                    lastHostByte = now;
                }
                // Keeps the last 5 bytes, one less than the 6-byte header, so a header split
                // between two reads is still found.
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
                // A CR ends a line too, since progress is redrawn in place with it; a blank line
                // leaves the last text standing.
                if (ch == '\r' || ch == '\n') {
                    if (std::string p = printable(partial); !p.empty()) progress = p;
                    // rz's "file exists, skipped: NAME" is the word that counts.
                    if (progress.find("skipped") != std::string::npos) skipped = progress;
                    partial.clear();
                } else if (partial.size() < kMaxProgressLine) {
                    partial += ch;
                }
            }
        }
        // Lines that come faster than one in 100 ms are passed over, and the newest is shown once
        // the time is up.
        if (progress != shownProgress && now - lastShown >= kProgressEveryMs) {
            display_.notice(label + ": " + progress);
            shownProgress = progress;
            lastShown = now;
        }
        if (!exited) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            // ECHILD means there is no child left to wait for; counting it as the end keeps the
            // loop from running on forever.
            if (r == pid || (r < 0 && errno == ECHILD)) {
                exited = true;
                closeFd(toChild);
                drainUntil = now + kDrainMs;
            } else if (killAt && now >= killAt) {
                ::kill(pid, SIGKILL);
            }
        }
        // The output pipe reads as ended only when all its writers have closed it, so a process
        // that inherited it could hold this up; drainUntil limits that.
        const bool drained = fromChild < 0 && childToLine.empty() && !line.outputPending();
        if (exited && (drained || now >= drainUntil || line.finished())) break;
        // Input is asked for only while there is room; otherwise unread bytes would make poll
        // return at once and the loop would spin.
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
    if (std::string p = printable(partial); !p.empty()) progress = p;
    // These come before the exit status, since a program stopped by SIGTERM could otherwise be
    // reported as failed.
    if (break_) return "";
    if (hostGone) return label + ": the host went away";
    if (cancelled) return label + ": cancelled";
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The program's last word says what was done (a file it skipped too).
    if (!skipped.empty()) progress = skipped;
    if (ok) return label + (d == Direction::Send ? ": sent" : ": received") + (progress.empty() ? "" : " (" + progress + ")");
    std::string why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : std::string("signal ") + std::to_string(WTERMSIG(status));
    return label + ": failed (" + c.argv[0] + ", " + why + ")" + (progress.empty() ? "" : ": " + progress);
}

}  // namespace zemu::host
