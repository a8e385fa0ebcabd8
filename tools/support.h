// SPDX-License-Identifier: GPL-3.0-or-later
// support.h -- what the tools and the tests share outside the engine: the legal moves of the
// position on the engine's board, judged by the engine's own generator and legality test,
// and a driver for a child process spoken to through pipes, line by line (the engine binary,
// or another program a test or the soak runs). POSIX only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// ---- legal moves ---------------------------------------------------------------------

// The legal moves of the position on the board, as move words in generation order: generated
// at the current ply, from the list start the ply below left (or the caller set), and each
// made, tested with in_check and taken back. Taking back a capture puts the piece at the
// front of its list, so the lists' order (and later generation orders) may change; the
// position does not.
std::vector<int> legal_moves();
// The same at ply 0 from the bottom of the move stack, as a command of the console sees the
// position: the moves a front end may play in it.
std::vector<int> root_legal_moves();
// The move of legal whose text (lan_move) is text, or 0.
int find_legal(const std::vector<int> &legal, const std::string &text);

// ---- a child process through pipes ---------------------------------------------------

// The steady clock in milliseconds, for the deadlines below.
long long steady_ms();

struct ChildProcess {
    pid_t pid = -1;
    int to = -1, from = -1;  // its standard input and output
    std::string buffer;      // output read but not yet taken as lines
    bool eof = false;        // its output has ended
    int status = -1;         // how it ended once reaped (see wait_child), else -1
};

// Starts argv[0] with the arguments argv (in dir unless that is empty, with its address space
// limited to address_space_limit bytes unless that is 0), its standard input and output
// connected to c; a program that cannot be started exits with status 127. The pipes are not
// inherited by children started later, which would keep this one's input open. False when
// the pipes or the process cannot be made.
bool start_child(ChildProcess &c, const std::vector<std::string> &argv, const std::string &dir = "",
                 long long address_space_limit = 0);
// Writes all of data; false when the child reads no more (it has exited). SIGPIPE must be
// ignored (start_child does so for the whole process).
bool send_to_child(ChildProcess &c, const std::string &data);
// Closes the child's standard input.
void close_child_input(ChildProcess &c);
// Reads what is available within timeout_ms into the buffer; false on timeout or at the end
// of the output.
bool fill_from_child(ChildProcess &c, int timeout_ms);

enum ReadStatus { LINE, TIMED_OUT, CLOSED };
// The next output line, without its newline, by the steady clock's deadline (ms).
ReadStatus read_child_line(ChildProcess &c, std::string &line, long long deadline);
// The child's exit status, 128 + the signal number when a signal ended it, or -1 when it
// is still running at the deadline (it is then left running). Reads its output into the
// buffer meanwhile, so that a full pipe cannot hold it up.
int wait_child(ChildProcess &c, long long deadline);
// Ends the process (killing it unless, with wait_first, it exits within two seconds), closes
// the pipes and empties c; returns how the process ended: "exit status N", "signal NAME",
// "killed", or nothing when none was running or it had been reaped already.
std::string stop_child(ChildProcess &c, bool wait_first);
