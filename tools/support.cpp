// SPDX-License-Identifier: GPL-3.0-or-later
// support.cpp -- the legal moves of the engine's position and the child-process driver of the
// tools and the tests (see support.h).

#include "support.h"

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

#include "quenox.h"

// ---- legal moves ---------------------------------------------------------------------

std::vector<int> legal_moves() {
    // Expects ply and know_stack[ply].ms to be set already; root_legal_moves sets both for the
    // root.
    std::vector<int> legal;
    generate_moves();
    // The moves of this ply lie between its own ms pointer and that of the next ply, so an empty
    // range gives an empty list.
    for (const Move *m = know_stack[ply].ms; m < know_stack[ply + 1].ms; m++) {
        make_move(m->move);
        // Once the move is made, board.xside is the side that played it, so a move leaving its own
        // king in check is dropped.
        if (!in_check(board.xside)) legal.push_back(m->move);
        unmake_move(m->move);
    }
    return legal;
}

std::vector<int> root_legal_moves() {
    ply = 0;
    know_stack[0].ms = &move_stack[0];
    return legal_moves();
}

int find_legal(const std::vector<int> &legal, const std::string &text) {
    for (int m : legal)
        if (text == lan_move(m)) return m;
    // 0 stands for no match, so callers must test for it before making the move.
    return 0;
}

// ---- a child process through pipes ---------------------------------------------------

long long steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// True means only that the fork worked. A failed chdir or setrlimit shows later as exit status
// 126, a failed execv as 127.
bool start_child(ChildProcess &c, const std::vector<std::string> &argv, const std::string &dir,
                 long long address_space_limit) {
    signal(SIGPIPE, SIG_IGN);  // a child that has gone shows as a failed write
    // execv takes non-const strings, so the pointers go into this copy, which must not change
    // after they are collected.
    std::vector<std::string> args = argv;
    std::vector<char *> arg_pointers;
    for (std::string &a : args) arg_pointers.push_back(a.data());
    arg_pointers.push_back(nullptr);
    int in[2], out[2];
    if (args.empty() || pipe(in) != 0) return false;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    c = ChildProcess();
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // If the child kept in[1], it would hold its own input open and never see end of file.
        close(in[0]); close(in[1]); close(out[0]); close(out[1]);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        if (address_space_limit > 0) {
            const rlim_t limit = static_cast<rlim_t>(address_space_limit);
            struct rlimit r = { limit, limit };
            if (setrlimit(RLIMIT_AS, &r) != 0) _exit(126);
        }
        execv(arg_pointers[0], arg_pointers.data());
        _exit(127);
    }
    // With the parent's copy of out[1] closed, reads from the child can reach end of file once the
    // child side closes.
    close(in[0]);
    close(out[1]);
    c.to = in[1];
    c.from = out[0];
    // Children started later must not inherit these ends, or they would keep this child's input
    // open after close_child_input.
    fcntl(c.to, F_SETFD, FD_CLOEXEC);
    fcntl(c.from, F_SETFD, FD_CLOEXEC);
    return c.pid > 0;
}

bool send_to_child(ChildProcess &c, const std::string &data) {
    if (c.to < 0) return false;
    // A pipe may take only part of the data, so the loop goes on from the first unwritten byte.
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(c.to, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void close_child_input(ChildProcess &c) {
    if (c.to >= 0) close(c.to);
    c.to = -1;
}

// False means timeout, end of file or error; c.eof tells the last two from a timeout.
bool fill_from_child(ChildProcess &c, int timeout_ms) {
    if (c.eof || c.from < 0) return false;
    struct pollfd p = { c.from, POLLIN, 0 };
    int r = poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) return true;  // nothing read, but no timeout either
    if (r <= 0) {
        if (r < 0) c.eof = true;
        return false;
    }
    char chunk[65536];
    ssize_t n = read(c.from, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        c.eof = true;
        return false;
    }
    c.buffer.append(chunk, static_cast<size_t>(n));
    return true;
}

// Buffered lines are handed out before CLOSED or TIMED_OUT is reported; a last piece without a
// newline stays in c.buffer.
ReadStatus read_child_line(ChildProcess &c, std::string &line, long long deadline) {
    for (;;) {
        size_t nl = c.buffer.find('\n');
        if (nl != std::string::npos) {
            line = c.buffer.substr(0, nl);
            c.buffer.erase(0, nl + 1);
            return LINE;
        }
        if (c.eof) return CLOSED;
        const long long left = deadline - steady_ms();
        if (left <= 0) return TIMED_OUT;
        // Waits at most a second per round, which also keeps the value within int; the loop
        // rechecks buffer, eof and deadline itself.
        fill_from_child(c, static_cast<int>(std::min(left, 1000LL)));
    }
}

// The status of a reaped process as wait_child reports it.
static int status_of(int st) {
    // A child ended by SIGKILL (9) gives 137, as in a shell.
    return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

int wait_child(ChildProcess &c, long long deadline) {
    // A process can be reaped only once, so a known status is returned again without another
    // waitpid.
    if (c.status != -1 || c.pid <= 0) return c.status;
    for (;;) {
        int st;
        if (waitpid(c.pid, &st, WNOHANG) == c.pid) {
            c.status = status_of(st);
            return c.status;
        }
        if (steady_ms() >= deadline) return -1;
        // After end of file fill_from_child returns at once, and the sleep keeps this loop from
        // spinning.
        if (!fill_from_child(c, 2)) usleep(2000);  // the output pipe must not fill up
    }
}

std::string stop_child(ChildProcess &c, bool wait_first) {
    std::string how;
    close_child_input(c);
    if (c.pid > 0 && c.status == -1) {
        int st = 0;
        pid_t r = 0;
        // a process that closed its output is on its way out: give it a moment to finish
        for (int i = 0; wait_first && i < 200 && (r = waitpid(c.pid, &st, WNOHANG)) == 0; i++)
            usleep(10000);
        if (r != c.pid) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &st, 0);
            how = "killed";
        } else if (WIFEXITED(st)) {
            how = "exit status " + std::to_string(WEXITSTATUS(st));
        } else if (WIFSIGNALED(st)) {
            how = std::string("signal ") + strsignal(WTERMSIG(st));
        }
    }
    if (c.from >= 0) close(c.from);
    // Drops the status and any unread output, so callers must take them before this call.
    c = ChildProcess();
    return how;
}
