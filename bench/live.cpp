// Live-path measurements of the real program on a pseudo-terminal of its
// own: keystroke-to-host latency, and the bytes zemu writes to the user's
// terminal for one full-screen change. The host end is this same program,
// started by zemu through an exec: connection.
//
//   zemu_live latency ZEMU      median and 99th percentile over 1000 keys
//   zemu_live fullscreen ZEMU   bytes written for 1920 changed cells
//   zemu_live frames ZEMU       how often zemu draws while 20 MB stream in
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "zemu_live: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void writeAll(int fd, const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    while (n) {
        ssize_t w = write(fd, b, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            fail("write");
        }
        b += w;
        n -= size_t(w);
    }
}

// ---- host end: runs under zemu, its standard input and output the pty ----

void rawStdin() {
    termios t;
    if (tcgetattr(0, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(0, TCSANOW, &t);
    }
}

// zemu's receive flow control reaches the host as XOFF and XON bytes of
// its own: they are not keys.
bool isFlowControl(uint8_t b) { return b == 0x11 || b == 0x13; }

// Every byte typed is passed on to the fifo at once.
int hostEcho(const char* fifo) {
    rawStdin();
    int out = open(fifo, O_WRONLY);
    if (out < 0) fail("open fifo");
    writeAll(out, "R", 1);
    uint8_t buf[256];
    for (;;) {
        ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) return 0;
        size_t keys = 0;
        for (ssize_t i = 0; i < n; ++i)
            if (!isFlowControl(buf[i])) buf[keys++] = buf[i];
        if (keys) writeAll(out, buf, keys);
    }
}

// Paints a screen of 'a' with DG cursor addressing; on each key, a screen
// of the next letter, then reports on the fifo.
int hostPaint(const char* fifo) {
    rawStdin();
    int out = open(fifo, O_WRONLY);
    if (out < 0) fail("open fifo");
    char letter = 'a';
    auto paint = [&] {
        std::string s;
        for (int row = 0; row < 24; ++row) {
            s += '\x10';
            s += char(0);
            s += char(row);
            s.append(80, letter);
        }
        writeAll(1, s.data(), s.size());
    };
    paint();
    writeAll(out, "R", 1);
    uint8_t c;
    while (read(0, &c, 1) == 1) {
        if (isFlowControl(c)) continue;
        ++letter;
        paint();
        writeAll(out, "P", 1);
    }
    return 0;
}

// Streams 20 MB of text lines as fast as the terminal takes them.
int hostFlood(const char* fifo) {
    rawStdin();
    int out = open(fifo, O_WRONLY);
    if (out < 0) fail("open fifo");
    writeAll(out, "R", 1);
    std::string block;
    for (int i = 0; block.size() < 65536; ++i)
        block += "line " + std::to_string(i) + " of the flood, with some words to fill it out\r\n";
    for (size_t sent = 0; sent < (20u << 20); sent += block.size()) writeAll(1, block.data(), block.size());
    writeAll(out, "F", 1);
    for (;;) pause();
}

// ---- measuring end ----

struct Session {
    pid_t pid = -1;
    int master = -1;
    int fifo = -1;
    std::string fifoPath;
    size_t outputBytes = 0;

    Session(const char* zemu, const char* self, const char* mode) {
        char dir[] = "/tmp/zemu-live-XXXXXX";
        if (!mkdtemp(dir)) fail("mkdtemp");
        fifoPath = std::string(dir) + "/fifo";
        if (mkfifo(fifoPath.c_str(), 0600) != 0) fail("mkfifo");
        fifo = open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK);
        if (fifo < 0) fail("open fifo");
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0) fail("forkpty");
        if (pid == 0) {
            std::string com1 = std::string("--com1=exec:") + self + " " + mode + " " + fifoPath;
            setenv("TERM", "xterm-256color", 1);
            execl(zemu, zemu, "--no-user-config", com1.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Session() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 200; ++i) {
                drain(10);
                if (waitpid(pid, nullptr, WNOHANG) == pid) break;
            }
        }
        unlink(fifoPath.c_str());
        rmdir(fifoPath.substr(0, fifoPath.rfind('/')).c_str());
    }

    // Reads zemu's output (so it never blocks on the user's terminal) for
    // up to ms milliseconds; returns early with the fifo's byte if one came.
    int drain(int ms) {
        pollfd p[2] = {{master, POLLIN, 0}, {fifo, POLLIN, 0}};
        auto t0 = Clock::now();
        for (;;) {
            int left = ms - int(microsSince(t0) / 1000);
            if (left < 0) return -1;
            if (poll(p, 2, left) <= 0) return -1;
            if (p[0].revents & POLLIN) {
                char buf[65536];
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) outputBytes += size_t(n);
            }
            if (p[1].revents & POLLIN) {
                char c;
                if (read(fifo, &c, 1) == 1) return uint8_t(c);
            }
            if ((p[0].revents & (POLLHUP | POLLERR)) && !(p[0].revents & POLLIN)) return -1;
        }
    }
    void waitReady() {
        if (drain(10000) != 'R') {
            std::fprintf(stderr, "zemu_live: the host end did not start\n");
            std::exit(1);
        }
    }
    // Reads output until none has come for quietMs.
    void settle(int quietMs) {
        for (;;) {
            size_t before = outputBytes;
            drain(quietMs);
            if (outputBytes == before) return;
        }
    }
};

int latency(const char* zemu, const char* self) {
    Session s(zemu, self, "host-echo");
    s.waitReady();
    s.settle(200);
    std::vector<double> us;
    for (int i = 0; i < 1000; ++i) {
        char key = char('a' + i % 26);
        auto t0 = Clock::now();
        writeAll(s.master, &key, 1);
        int got = s.drain(2000);
        if (got != key) {
            std::fprintf(stderr, "zemu_live: key %d did not reach the host\n", i);
            return 1;
        }
        us.push_back(microsSince(t0));
        s.settle(2);
    }
    std::sort(us.begin(), us.end());
    std::printf("keystroke latency: median %.0f us, 99th percentile %.0f us (1000 keys)\n", us[us.size() / 2],
                us[us.size() * 99 / 100]);
    return 0;
}

int fullscreen(const char* zemu, const char* self) {
    Session s(zemu, self, "host-paint");
    s.waitReady();
    s.settle(300);
    s.outputBytes = 0;
    writeAll(s.master, "x", 1);
    if (s.drain(5000) != 'P') {
        std::fprintf(stderr, "zemu_live: the host did not repaint\n");
        return 1;
    }
    s.settle(300);
    std::printf("full-screen change: %zu bytes written for 1920 changed cells (%.2f x)\n", s.outputBytes,
                double(s.outputBytes) / 1920.0);
    return 0;
}

// A frame is a burst of output; bursts less than 5 ms apart are one (a
// frame the terminal took in two reads, a few milliseconds apart).
int frames(const char* zemu, const char* self) {
    Session s(zemu, self, "host-flood");
    s.waitReady();
    std::vector<double> starts;
    auto t0 = Clock::now();
    double last = -1e9;
    pollfd p[2] = {{s.master, POLLIN, 0}, {s.fifo, POLLIN, 0}};
    bool done = false;
    while (!done && microsSince(t0) < 60e6) {
        if (poll(p, 2, 1000) <= 0) continue;
        if (p[0].revents & POLLIN) {
            char buf[65536];
            if (read(s.master, buf, sizeof buf) > 0) {
                double now = microsSince(t0);
                if (now - last > 5000) starts.push_back(now);
                last = now;
            }
        }
        if (p[1].revents & POLLIN) {
            char c;
            if (read(s.fifo, &c, 1) == 1 && c == 'F') done = true;
        }
    }
    if (starts.size() < 3) return 1;
    std::vector<double> gaps;
    for (size_t i = 1; i < starts.size(); ++i) gaps.push_back((starts[i] - starts[i - 1]) / 1000);
    std::sort(gaps.begin(), gaps.end());
    std::printf("frame_count %zu\nframe_min_ms %.1f\nframe_median_ms %.1f\n", starts.size(), gaps.front(),
                gaps[gaps.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 3 && mode == "host-echo") return hostEcho(argv[2]);
    if (argc == 3 && mode == "host-paint") return hostPaint(argv[2]);
    if (argc == 3 && mode == "host-flood") return hostFlood(argv[2]);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) fail("readlink /proc/self/exe");
    self[n] = 0;
    if (argc == 3 && mode == "latency") return latency(argv[2], self);
    if (argc == 3 && mode == "fullscreen") return fullscreen(argv[2], self);
    if (argc == 3 && mode == "frames") return frames(argv[2], self);
    std::fprintf(stderr, "usage: zemu_live latency|fullscreen|frames ZEMU\n");
    return 2;
}
