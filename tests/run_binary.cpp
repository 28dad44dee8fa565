/*
 * Runs the zemu executable as a child process and captures its standard output and error through
 * two pipes; it also makes scratch files under one temporary directory per test process. The
 * parent drains both pipes until they close or fall silent, and only then reaps the child for its
 * exit code and memory peak.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zemu::test {

namespace {
std::string tempDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/zemu-test-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        return std::string(tmpl);
    }();
    return dir;
}
}  // namespace

std::string tempFile(const std::string& name, const std::string& contents) {
    std::string path = tempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string tempDirectory(const std::string& name) {
    std::string path = tempDir() + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

BinaryResult runZemuBinary(const std::vector<std::string>& args, const std::vector<std::string>& env,
                           int quietLimitMs, const std::string& cwd) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        close(out[0]);
        close(err[0]);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        static std::string binary = ZEMU_BINARY;
        argv.push_back(binary.data());
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held these write ends, its reads would never see end of file.
    close(out[1]);
    close(err[1]);
    BinaryResult r;
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        // The timeout restarts with each poll, so it limits silence and not the whole run. A child
        // killed here ends with status -1.
        if (poll(p, 2, quietLimitMs) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            // A pipe that hung up may still hold data; only a read without data closes it.
            if (n <= 0) {
                close(p[i].fd);
                // poll skips entries with a negative descriptor, so the other pipe can be drained
                // alone.
                p[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            }
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, not of all children so far.
    wait4(pid, &status, 0, &usage);
    r.peakRssKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace zemu::test
