// A private tmux server (its own socket) with one 80 x 25 window running a
// command: keys go in with send-keys, the screen comes out with
// capture-pane. For end-to-end tests of the real binary in a terminal.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zemu::test {

class TmuxSession {
public:
    // The path of tmux, or empty when it is not installed.
    static std::string tmuxPath();

    // Starts `sh -c command` in a window of cols x rows with TERM=term.
    TmuxSession(const std::string& command, const std::string& term = "tmux-256color", int cols = 80,
                int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    // tmux key names: "abc", "Enter", "M-0", "C-M-z", "F1", ...
    void sendKeys(const std::vector<std::string>& keys);
    // Pastes text as tmux does (bracketed when the program asked for it).
    void paste(const std::string& text);
    // The visible rows, trailing blanks removed; withAttributes keeps SGR.
    std::vector<std::string> screen(bool withAttributes = false);
    std::string row(int r);  // 1-based
    // Waits until the screen satisfies the test; false after the timeout.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& test,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool waitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void resize(int cols, int rows);
    // tmux's format strings: "#{pane_dead}", "#{cursor_x}", ...
    std::string query(const std::string& format);
    // Everything on the screen, for failure messages.
    std::string dump();

private:
    std::string tmux(const std::vector<std::string>& args, int* status = nullptr);
    std::string socket_;
    std::string config_;
    bool started_ = false;
};

// Runs a program with arguments (no shell); returns its standard output.
std::string runProgram(const std::vector<std::string>& argv, int* status = nullptr);

}  // namespace zemu::test
