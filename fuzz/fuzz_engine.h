// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_engine.h -- what every fuzzing target shares: a fresh engine for each input, the
// process's exits turned into a return to the harness, standard input fed from a pipe, and
// the checks that make a corrupted engine a finding.
//
// The targets link the engine built with QUENOX_FUZZ: end_process is defined here, and every
// search and perft is cut at FUZZ_NODE_LIMIT nodes, so an input asking for a deep or long
// search still runs in milliseconds.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

#include "quenox.h"

// Sets the engine up as a fresh process has it after start-up (reset_engine).
void fresh_engine();

// Standard input becomes a pipe holding these bytes (at most FEED_LIMIT of them) and closed
// behind them, so the engine's reader meets the end of input after the last one.
constexpr size_t FEED_LIMIT = 1 << 20;
void feed_input(const uint8_t *data, size_t size);
// Reads and drops what the engine's reader still holds of a fed input, up to its end, so
// that nothing of it reaches the next input.
void drain_input();
// Standard input becomes a pipe that stays open and silent: a search never finds a line.
void silent_input();

// Aborts with a report of what went wrong and after which input text.
[[noreturn]] void fuzz_failure(const char *what, const char *context);
// Aborts with a report naming `context` when the position is corrupt or the state around it
// is out of range: the lists, squares and key disagree, ply or gameply leave their tables,
// the side not to move is in check (its king could be taken), or the newest entry of the
// game history does not match the position and the undo record below ply.
void check_engine(const char *context);

// Copies at most size - 1 bytes of data up to its first NUL or newline into text, as the
// engine's line reader would hand them out; returns the length.
size_t copy_line(char *text, size_t size, const uint8_t *data, size_t length);

// The harness's stand-in for integer conversion: the C library's, saturated to 32 bits.
// Returns 0 when text holds no number (blanks and a sign may come first).
int reference_integer(const char *text, int *value);

// Where end_process jumps to; set only while run_engine runs a step.
extern std::jmp_buf *exit_target;

// Runs step(); returns -1 when it returned, or the status the engine passed to end_process.
// NOTE: the jump leaves the engine's frames without unwinding them, which is sound only
// because no engine routine owns an object with a destructor.
template <class Step> int run_engine(Step step) {
    std::jmp_buf here;
    exit_target = &here;
    const int jumped = setjmp(here);
    if (jumped == 0) step();
    exit_target = nullptr;
    return jumped == 0 ? -1 : jumped - 1;
}
