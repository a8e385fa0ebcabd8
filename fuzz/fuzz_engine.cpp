// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_engine.cpp -- the shared part of the fuzzing targets (see fuzz_engine.h).

#include "fuzz_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// The table limit of the fuzzing runs: a larger "Hash" request fails to allocate, so the
// failure path is taken as often as the others and no input spends its time clearing
// hundreds of megabytes.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=32";
}

std::jmp_buf *exit_target;

void end_process(int status) {
    if (!exit_target) {
        std::fprintf(stderr, "end_process(%d) outside the engine's run\n", status);
        std::abort();
    }
    std::longjmp(*exit_target, status + 1);
}

void fresh_engine() {
    static bool started;
    if (!started) {
        // The engine's replies are not looked at; a terminal or a log would only slow the
        // run. QUENOX_FUZZ_OUTPUT keeps them, to watch a reproducer.
        if (!std::getenv("QUENOX_FUZZ_OUTPUT")) {
            const int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) std::abort();
            close(null_fd);
        }
        init_quenox();
        started = true;
        return;
    }
    // a "quit" read during a search jumps out of it (between the null move's setting and
    // clearing of its flag, say) where a real process never lives to see the state it leaves:
    // the reset puts all of it back
    reset_engine();
}

void feed_input(const uint8_t *data, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    // a pipe holds 64 kB by default; writing more before anyone reads would block
    if (size > FEED_LIMIT) size = FEED_LIMIT;
    if (size > 65536 && fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(FEED_LIMIT)) < 0)
        size = 65536;
    while (size > 0) {
        const ssize_t n = write(fds[1], data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
    close(fds[1]);
    if (dup2(fds[0], STDIN_FILENO) < 0) std::abort();
    close(fds[0]);
}

void drain_input() {
    run_engine([] {
        for (;;) readline(inputline, INPUT_SIZE, stdin);
    });
}

void silent_input() {
    static int fds[2] = { -1, -1 };  // the writing end stays open for the whole run
    if (fds[0] < 0 && pipe(fds) != 0) std::abort();
    if (dup2(fds[0], STDIN_FILENO) < 0) std::abort();
}

void fuzz_failure(const char *what, const char *context) {
    std::fprintf(stderr, "\n*** %s\n*** after: %.200s\n", what, context);
    std::abort();
}

void check_engine(const char *context) {
    if (!board_is_consistent()) fuzz_failure("the position is corrupt", context);
    if (ply < 0 || ply > MAX_PLY - 2) fuzz_failure("ply is out of range", context);
    if (board.gameply < 0 || board.gameply >= MAX_GAME_PLY) fuzz_failure("gameply is out of range", context);
    if (in_check(board.xside)) fuzz_failure("the side not to move is in check", context);
    // the newest move of the game: repetition detection reads its key, "undo" its record
    if (board.gameply > 0 && move_hist[board.gameply].hash_key != board.hash)
        fuzz_failure("the game history disagrees with the position", context);
    if (board.gameply > 0 && ply > 0 && know_stack[ply - 1].move != move_hist[board.gameply].move)
        fuzz_failure("the undo record is not the newest move's", context);
}

size_t copy_line(char *text, size_t size, const uint8_t *data, size_t length) {
    size_t n = 0;
    while (n < length && n + 1 < size && data[n] != '\0' && data[n] != '\n') {
        text[n] = static_cast<char>(data[n]);
        n++;
    }
    text[n] = '\0';
    return n;
}

int reference_integer(const char *text, int *value) {
    char *end;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *value = static_cast<int>(v);
    return 1;
}
