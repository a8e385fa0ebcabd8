// SPDX-License-Identifier: GPL-3.0-or-later
// platform_windows.cpp -- the platform layer on Windows: the raw read of standard input and
// the non-blocking test for bytes waiting on it, for a pipe (how a chess GUI starts an engine)
// and for a console window (a person typing).
//
// The build compiles exactly one platform_*.cpp, the one for the target system; each defines
// the routines of the platform block in quenox.h and nothing else. Owns the input-polling
// state: whether the first-call set-up has run, whether the input is a pipe, and its handle.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "quenox.h"

static HANDLE input_handle;   // standard input, fetched by the first poll
static int input_set_up;      // 1 once the first poll has looked at the handle
static int input_is_pipe;     // 1 for a pipe (or a file), 0 for a console

// ReadFile rather than the C runtime's read: it hands over the bytes untranslated, so a
// carriage return reaches the line reader as it does on POSIX systems, and no Ctrl-Z in a
// pipe is taken for the end of input. A pipe whose writer has gone fails with
// ERROR_BROKEN_PIPE, which is the end of input like a read of 0 bytes.
int read_stdin(char *buf, int size) {
    DWORD n = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, static_cast<DWORD>(size), &n, nullptr))
        return 0;
    return static_cast<int>(n);
}

// The console's mode can be read only from a console. Window-size and mouse events are
// switched off there because they would count as waiting input with no line behind them,
// and the queue is flushed of the key events of lines typed before the search began.
static void set_up_input() {
    input_set_up = 1;
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    input_is_pipe = !GetConsoleMode(input_handle, &mode);
    if (input_is_pipe) return;
    SetConsoleMode(input_handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(input_handle);
}

// Pipe: waiting when PeekNamedPipe counts bytes, and also when the question fails (the writer
// has gone, or the input is a file), so that the read that follows meets the end of input.
// Console: waiting when two or more input events are pending, never for one: the key-up
// event left behind by the Enter that ended the previous line is one event with no line.
// NOTE: the console set-up runs at the first poll, inside the first search; keys typed
// ahead of that search are lost with the flushed queue.
int is_stdin_waiting() {
    if (!input_set_up) set_up_input();
    DWORD count = 0;
    if (input_is_pipe) {
        if (!PeekNamedPipe(input_handle, nullptr, 0, nullptr, &count, nullptr)) return 1;
        return count > 0 ? 1 : 0;
    }
    if (!GetNumberOfConsoleInputEvents(input_handle, &count)) return 0;
    return count >= 2 ? 1 : 0;
}
