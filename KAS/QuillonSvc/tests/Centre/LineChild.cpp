/*
 * Starts a program with pipes on its standard input and output and lets a test talk to it line by
 * line. The constructor forks and then starts a reader thread, which splits the output into lines
 * and wakes callers blocked in Take. The stored lines, their taken marks and the end flag are
 * shared between threads under mutex_. The process id, the input descriptor and the reaped flag
 * have no lock, so sending, closing the input and waiting belong on one thread. JsonField stands
 * apart and picks one value out of a line.
 */
#include "LineChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace centretest {

LineChild::LineChild(const std::string& program, const std::vector<std::string>& args) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    // Close-on-exec keeps the parent's pipe ends out of this child and later ones. A child holding
    // a copy of the write end would never see end of file on its input. The dup2 copies on 0 and 1
    // don't inherit the flag and survive execv.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> argvText;
    argvText.push_back(program);
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers refer into argvText, so they are gathered only once it has stopped growing.
    // Doing it before fork also spares the child any allocation, which could deadlock if another
    // thread held the heap lock.
    std::vector<char*> argv;
    for (auto& text : argvText) {
        argv.push_back(const_cast<char*>(text.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    // A failed execv shows up only as exit code 127; Started() is still true then, because the
    // fork worked.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (pid_ < 0) {
        ::close(input_);
        ::close(output_);
        input_ = output_ = -1;
        return;
    }
    ::signal(SIGPIPE, SIG_IGN);
    reader_ = std::thread([this] { ReadLines(); });
}

LineChild::~LineChild() {
    // End of file on its input gives the child a chance to finish by itself before it is killed.
    CloseInput();
    if (pid_ > 0 && !reaped_) {
        int exitCode = 0;
        if (!Wait(3000, &exitCode)) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            Wait(5000, &exitCode);
        }
    }
    // The reader still uses output_, so it must finish before the descriptor is closed.
    if (reader_.joinable()) {
        reader_.join();
    }
    if (output_ >= 0) {
        ::close(output_);
    }
}

void LineChild::ReadLines() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A read may end anywhere: "ab\ncd" followed by "e\n" yields "ab" and "cde". Text after
        // the last newline is never stored.
        pending.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            // Both vectors grow under one lock, so index i always means the same line in each. The
            // lock is not held during read, which may block.
            std::lock_guard<std::mutex> guard(mutex_);
            lines_.push_back(pending.substr(0, end));
            taken_.push_back(false);
            pending.erase(0, end + 1);
            changed_.notify_all();
        }
    }
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    changed_.notify_all();
}

bool LineChild::Send(const std::string& line) {
    if (input_ < 0) {
        return false;
    }
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(input_, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        // A pipe may accept only part of the text, so the next write continues after the bytes
        // already written.
        done += static_cast<size_t>(put);
    }
    return true;
}

void LineChild::CloseInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

std::string LineChild::Take(const std::string& text, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t checked = 0;
    for (;;) {
        for (size_t i = checked; i < lines_.size(); ++i) {
            if (!taken_[i] && lines_[i].find(text) != std::string::npos) {
                taken_[i] = true;
                return lines_[i];
            }
        }
        // Lines up to here were taken or don't match, and neither can change, so the next pass
        // looks only at newer ones.
        checked = lines_.size();
        if (ended_ || changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A line may have arrived just as the wait timed out, so the new ones get a last look.
            for (size_t i = checked; i < lines_.size(); ++i) {
                if (!taken_[i] && lines_[i].find(text) != std::string::npos) {
                    taken_[i] = true;
                    return lines_[i];
                }
            }
            return std::string();
        }
    }
}

size_t LineChild::Count(const std::string& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t count = 0;
    for (const auto& line : lines_) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::string LineChild::Transcript() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::string all;
    for (const auto& line : lines_) {
        all += line + "\n";
    }
    return all;
}

bool LineChild::OutputEnded() {
    std::lock_guard<std::mutex> guard(mutex_);
    return ended_;
}

bool LineChild::Wait(int timeoutMs, int* exitCode) {
    if (pid_ <= 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!reaped_) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            // Death by a signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
            if (done == pid_) {
                reaped_ = true;
                *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
        } else {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string JsonField(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\": ";
    const size_t at = line.find(marker);
    if (at == std::string::npos) {
        return std::string();
    }
    size_t start = at + marker.size();
    if (start < line.size() && line[start] == '"') {
        const size_t end = line.find('"', start + 1);
        return end == std::string::npos ? std::string() : line.substr(start + 1, end - start - 1);
    }
    // An unquoted value runs to the next comma or brace: for key size in {"size": 968}, the marker
    // is found at 1, start is 9, end is 12, and the result is 968.
    size_t end = line.find_first_of(",}", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace centretest
