// SPDX-License-Identifier: GPL-3.0-or-later
// engine_process.cpp -- the pipe driver of the end-to-end tests.
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

static long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

EngineProcess::EngineProcess(const ChildOptions &options) {
    signal(SIGPIPE, SIG_IGN);  // a dead child must fail the test, not kill it
    std::vector<std::string> args = options.argv;
    if (args.empty()) args.push_back(QUENOX_BINARY);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]); close(in[1]); close(out[0]); close(out[1]);
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
        if (options.address_space_limit > 0) {
            const rlim_t limit = static_cast<rlim_t>(options.address_space_limit);
            struct rlimit r = { limit, limit };
            if (setrlimit(RLIMIT_AS, &r) != 0) _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    exchange_deadline_ = now_ms() + exchange_ms_;
    std::string line;
    for (int i = 0; i < options.banner_lines; i++)
        if (!read_line(line)) {
            ADD_FAILURE() << "no banner from " << args[0];
            return;
        }
}

EngineProcess::~EngineProcess() {
    if (to_child_ >= 0) close(to_child_);
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (from_child_ >= 0) close(from_child_);
}

void EngineProcess::send(const std::string &text, bool raw) {
    exchange_deadline_ = now_ms() + exchange_ms_;
    if (abandoned_) return;  // the failure is reported already
    std::string data = raw ? text : text + "\n";
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(to_child_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ADD_FAILURE() << "cannot write to the engine: " << text;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void EngineProcess::close_input() {
    exchange_deadline_ = now_ms() + exchange_ms_;
    if (to_child_ >= 0) close(to_child_);
    to_child_ = -1;
}

bool EngineProcess::fill(int timeout_ms) {
    if (eof_) return false;
    struct pollfd p = { from_child_, POLLIN, 0 };
    int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return false;
    char chunk[65536];
    ssize_t n = read(from_child_, chunk, sizeof chunk);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

void EngineProcess::abandon(const std::string &why) {
    if (abandoned_) return;
    abandoned_ = true;
    std::string last;
    for (const std::string &l : recent_) last += "\n  " + l;
    ADD_FAILURE() << why << "; the last lines read:" << (last.empty() ? " none" : last);
    eof_ = true;  // every later read returns at once
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        status_ = -2;  // not the child's answer
    }
}

bool EngineProcess::read_line(std::string &line, int timeout_ms) {
    const long long line_deadline = now_ms() + timeout_ms;
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            recent_.push_back(line.substr(0, 200));
            if (recent_.size() > 3) recent_.erase(recent_.begin());
            return true;
        }
        if (eof_) return false;
        const long long now = now_ms();
        if (now >= exchange_deadline_) {
            abandon("no end of the exchange within " + std::to_string(exchange_ms_) + " ms");
            return false;
        }
        if (now >= line_deadline) return false;
        fill(static_cast<int>(std::min(line_deadline, exchange_deadline_) - now));
    }
}

std::vector<std::string> EngineProcess::read_until(const std::string &last, int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line, timeout_ms)) {
        lines.push_back(line);
        if (line == last) return lines;
    }
    abandon((eof_ ? "the output ended" : "timed out") + std::string(" waiting for \"") + last + "\"");
    return lines;
}

std::vector<std::string> EngineProcess::read_until_prefix(const std::string &prefix,
                                                          int timeout_ms) {
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line, timeout_ms)) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return lines;
    }
    abandon((eof_ ? "the output ended" : "timed out") +
            std::string(" waiting for a line starting \"") + prefix + "\"");
    return lines;
}

std::vector<std::string> EngineProcess::command(const std::string &line) {
    send(line);
    send("isready");
    std::vector<std::string> lines = read_until("readyok");
    if (!lines.empty() && lines.back() == "readyok") lines.pop_back();
    return lines;
}

std::string EngineProcess::read_for(int ms) {
    long long deadline = now_ms() + ms;
    for (long long left; (left = deadline - now_ms()) > 0 && fill(static_cast<int>(left));) {}
    std::string all = buffer_;
    buffer_.clear();
    return all;
}

int EngineProcess::wait_exit(int timeout_ms) {
    if (status_ != -1) return status_;
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
            return status_;
        }
        if (now_ms() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            status_ = -2;  // not our answer: the child was killed on timeout
            ADD_FAILURE() << "the engine did not exit in time";
            return -1;
        }
        usleep(2000);
        read_for(0);  // keep its output pipe from filling up
    }
}
