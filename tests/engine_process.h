// SPDX-License-Identifier: GPL-3.0-or-later
// engine_process.h -- drives the real engine binary through pipes, as a front end does (and,
// given a command line, any other line-based program, such as a protocol adapter).
//
// Two bounds guard every read against hangs (they are generous: they never measure speed).
// Each line must arrive within the per-line timeout, and each exchange, everything read
// between one send and the next, must be over within the exchange deadline, so a child
// that never answers but keeps printing fails too. On either timeout the test fails and the
// child is killed, so every later read returns at once and the test ends in seconds. The
// exit status is reported as the exit code, or 128 + the signal number when the child died
// by a signal. A child still running when its driver goes has its input closed and must end
// in time, the engine with status 0 or 1 and any other program without a signal. The pipes and
// the process are the support library's (ChildProcess); this adds the engine's banner, the
// deadlines and the test failures.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support.h"

constexpr int REPLY_TIMEOUT_MS = 20000;
constexpr int EXCHANGE_TIMEOUT_MS = 30000;

// What to start: by default the engine binary, whose banner is three lines.
struct ChildOptions {
    std::vector<std::string> argv;       // program and arguments; empty: the engine
    int banner_lines = 3;                // lines to read (and drop) before the dialogue
    std::string dir;                     // working directory; empty: the current one
    long long address_space_limit = 0;   // RLIMIT_AS of the child in bytes; 0: none
};

class EngineProcess {
public:
    // Starts the child and waits for its banner.
    explicit EngineProcess(const ChildOptions &options = ChildOptions());
    ~EngineProcess();
    EngineProcess(const EngineProcess &) = delete;
    EngineProcess &operator=(const EngineProcess &) = delete;

    // Writes one line (a newline is added unless raw is set) and starts a new exchange.
    void send(const std::string &text, bool raw = false);
    // Closes the engine's standard input, which starts a new exchange like a send.
    void close_input();
    // The exchange deadline of the following exchanges (EXCHANGE_TIMEOUT_MS by default).
    void set_exchange_timeout(int ms) { exchange_ms_ = ms; }

    // The next output line without its newline; false on timeout or end of output. Only a
    // passed exchange deadline fails the test here (a per-line timeout may be the answer
    // a caller expects).
    bool read_line(std::string &line, int timeout_ms = REPLY_TIMEOUT_MS);
    // Reads lines up to and including the first one equal to last; fails the test (and
    // returns what was read) on timeout.
    std::vector<std::string> read_until(const std::string &last, int timeout_ms = REPLY_TIMEOUT_MS);
    // The same, up to the first line that starts with prefix.
    std::vector<std::string> read_until_prefix(const std::string &prefix,
                                               int timeout_ms = REPLY_TIMEOUT_MS);
    // Sends a line, then "isready", and returns everything printed before "readyok": the
    // whole reply of a command that has no closing line of its own.
    std::vector<std::string> command(const std::string &line);
    // Whatever arrives within the given time (for "nothing more is printed" checks).
    std::string read_for(int ms);

    // Waits for the process to end; its exit status, 128 + signal, or -1 after a timeout
    // (the child is then killed).
    int wait_exit(int timeout_ms = REPLY_TIMEOUT_MS);
    // The child's process id (for what the system tells of it, such as its threads).
    pid_t pid() const { return child_.pid; }

private:
    void abandon(const std::string &why);  // fails the test and kills the child
    ChildProcess child_;
    bool abandoned_ = false;
    bool is_engine_ = false;  // the engine binary, not a program named in the options
    int status_ = -1;  // the answer of wait_exit once known, -2 when the child was killed
    int exchange_ms_ = EXCHANGE_TIMEOUT_MS;
    long long exchange_deadline_ = 0;  // steady clock, ms
    std::vector<std::string> recent_;  // the last lines read, for the failure message
};

// The blank-separated words of a line.
inline std::vector<std::string> words_of(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Switches the engine to the UCI dialogue and reads its reply up to "uciok".
inline void start_uci(EngineProcess &e) {
    e.send("uci");
    e.read_until("uciok");
}
