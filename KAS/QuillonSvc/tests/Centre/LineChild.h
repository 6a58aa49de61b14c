#pragma once
// A helper program a test talks to by lines: commands on its standard input, one answer or report a line on
// its standard output. Its lines are collected on a thread of their own; a test takes the ones it waits for.
// Killed (with its process group) and reaped on destruction when still running.
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace centretest {

class LineChild {
public:
    LineChild(const std::string& program, const std::vector<std::string>& args);
    ~LineChild();
    LineChild(const LineChild&) = delete;
    LineChild& operator=(const LineChild&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Writes the line and a newline to the child's standard input.
    bool Send(const std::string& line);
    // Closes the child's standard input.
    void CloseInput();

    // The first line not taken yet that contains text, taken now; waits up to timeoutMs for it. "" on time-out.
    std::string Take(const std::string& text, int timeoutMs);
    // How many lines containing text arrived so far (taken or not).
    size_t Count(const std::string& text);
    // Every line so far, for failure messages.
    std::string Transcript();
    // True once the child closed its standard output.
    bool OutputEnded();

    // Waits up to timeoutMs for the end; true with the exit code.
    bool Wait(int timeoutMs, int* exitCode);

private:
    void ReadLines();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<bool> taken_;
    bool ended_ = false;
};

// The text of a field of a JSON line written by the notification client ("key": value), without quotes;
// "" when absent.
std::string JsonField(const std::string& line, const std::string& key);

} // namespace centretest
