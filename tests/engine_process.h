// engine_process.h -- drives the real engine binary through pipes, as a front end does.
//
// Every read has a timeout (generous: they guard against hangs, never measure speed); on a
// timeout the test fails and the child is killed. The exit status is reported as the exit
// code, or 128 + the signal number when the child died by a signal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

constexpr int REPLY_TIMEOUT_MS = 20000;

class EngineProcess {
public:
    // Starts the engine and waits for its banner (the first three lines).
    EngineProcess();
    ~EngineProcess();
    EngineProcess(const EngineProcess &) = delete;
    EngineProcess &operator=(const EngineProcess &) = delete;

    // Writes one line (a newline is added unless raw is set).
    void send(const std::string &text, bool raw = false);
    // Closes the engine's standard input.
    void close_input();

    // The next output line without its newline; false on timeout or end of output.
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

private:
    bool fill(int timeout_ms);  // reads what is available into buffer_
    pid_t pid_ = -1;
    int to_child_ = -1, from_child_ = -1;
    std::string buffer_;
    bool eof_ = false;
    int status_ = -1;
};
