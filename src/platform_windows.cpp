// SPDX-License-Identifier: GPL-3.0-or-later
// platform_windows.cpp -- the platform layer on Windows: the raw read of standard input and
// the non-blocking test for bytes waiting on it, whatever kind of handle the input is (a pipe,
// as a chess GUI starts an engine; a console, a person typing; a redirected file; a pipe of
// another system under an emulator); and the start and end of the helper threads.
//
// The build compiles exactly one platform_*.cpp, the one for the target system; each defines
// the routines of the platform block in quenox.h and nothing else. Owns the input queue and
// the reader thread that fills it, the handles of the helper threads it started and the lock
// and signals of their pool.
//
// Windows has no one call that says, without waiting, whether a read of an arbitrary handle
// would find bytes: PeekNamedPipe answers for a Windows pipe only (under wine it fails on a
// pipe of the host system, and a search that took the failure for waiting input would wait in
// the read for the next line), a console counts key and window events rather than lines, and
// a file answers neither. So one reader thread does nothing but wait in ReadFile on the input,
// whatever it is, and appends what it reads to a queue; the engine's thread takes its bytes
// from the queue and asks the queue whether any wait, which never blocks. The reader touches
// nothing but the queue, under its lock, and reads only for the main thread.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <process.h>

#include "quenox.h"

constexpr int QUEUE_SIZE = 1 << 16;  // bytes; the reader waits while the queue is full

static CRITICAL_SECTION queue_lock;        // guards everything below it
static CONDITION_VARIABLE queue_filled;    // signalled when bytes arrive or the input ends
static CONDITION_VARIABLE queue_drained;   // signalled when the engine has taken bytes
static char queue[QUEUE_SIZE];             // ring buffer of bytes read, not yet taken
static int queue_start, queue_count;       // first byte of the ring, bytes in it
static int input_ended;                    // 1 once the reader met the end of input or an error
static INIT_ONCE reader_started = INIT_ONCE_STATIC_INIT;

// ReadFile rather than the C runtime's read: it hands over the bytes untranslated, so a
// carriage return reaches the line reader as it does on POSIX systems, and no Ctrl-Z in a
// pipe is taken for the end of input. A pipe whose writer has gone fails with
// ERROR_BROKEN_PIPE, which is the end of input like a read of 0 bytes (a console gives 0
// bytes for a line that starts with Ctrl-Z); any other failure ends the input too.
static DWORD WINAPI read_input(LPVOID) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    static char chunk[4096];
    for (;;) {
        DWORD n = 0;
        BOOL ok = in != nullptr && in != INVALID_HANDLE_VALUE &&
                  ReadFile(in, chunk, sizeof chunk, &n, nullptr);
        EnterCriticalSection(&queue_lock);
        if (!ok || n == 0) {
            input_ended = 1;
            WakeConditionVariable(&queue_filled);
            LeaveCriticalSection(&queue_lock);
            return 0;
        }
        for (DWORD i = 0; i < n; i++) {
            while (queue_count == QUEUE_SIZE)
                SleepConditionVariableCS(&queue_drained, &queue_lock, INFINITE);
            queue[(queue_start + queue_count) % QUEUE_SIZE] = chunk[i];
            queue_count++;
        }
        WakeConditionVariable(&queue_filled);
        LeaveCriticalSection(&queue_lock);
    }
}

// Sets up the queue and starts the reader at the first call of either routine below, that
// is at the first line the engine reads: from then on no typed-ahead line is lost. A reader
// that cannot be started leaves the input ended, so the engine ends as at the end of input.
static BOOL CALLBACK start_reader(PINIT_ONCE, PVOID, PVOID *) {
    InitializeCriticalSection(&queue_lock);
    InitializeConditionVariable(&queue_filled);
    InitializeConditionVariable(&queue_drained);
    HANDLE thread = CreateThread(nullptr, 0, read_input, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    else input_ended = 1;
    return TRUE;
}

int read_stdin(char *buf, int size) {
    InitOnceExecuteOnce(&reader_started, start_reader, nullptr, nullptr);
    EnterCriticalSection(&queue_lock);
    while (queue_count == 0 && !input_ended)
        SleepConditionVariableCS(&queue_filled, &queue_lock, INFINITE);
    int n = queue_count < size ? queue_count : size;
    for (int i = 0; i < n; i++) buf[i] = queue[(queue_start + i) % QUEUE_SIZE];
    queue_start = (queue_start + n) % QUEUE_SIZE;
    queue_count -= n;
    WakeConditionVariable(&queue_drained);
    LeaveCriticalSection(&queue_lock);
    return n;
}

// Waiting when the queue holds bytes, and also once the input has ended, so that the read
// that follows meets the end of input instead of the search polling a dead input for ever.
int is_stdin_waiting() {
    InitOnceExecuteOnce(&reader_started, start_reader, nullptr, nullptr);
    EnterCriticalSection(&queue_lock);
    int waiting = queue_count > 0 || input_ended;
    LeaveCriticalSection(&queue_lock);
    return waiting;
}

// The same answer, after waiting up to ms milliseconds for bytes (or the end of input).
int wait_stdin(int ms) {
    InitOnceExecuteOnce(&reader_started, start_reader, nullptr, nullptr);
    EnterCriticalSection(&queue_lock);
    if (queue_count == 0 && !input_ended && ms > 0)
        SleepConditionVariableCS(&queue_filled, &queue_lock, static_cast<DWORD>(ms));
    int waiting = queue_count > 0 || input_ended;
    LeaveCriticalSection(&queue_lock);
    return waiting;
}

struct ThreadStart {
    void (*body)(int);
    int index;
};
static HANDLE thread_tab[MAX_THREADS];        // the threads start_thread started, by index
static ThreadStart start_tab[MAX_THREADS];    // what each runs

static unsigned __stdcall run_thread(void *arg) {
    const ThreadStart *start = static_cast<const ThreadStart *>(arg);
    start->body(start->index);
    return 0;
}

// _beginthreadex rather than CreateThread: it sets up the C runtime's own state of the thread.
// The stack is the size the executable names for its threads (the default).
int start_thread(int index, void (*body)(int)) {
    start_tab[index] = ThreadStart{ body, index };
    const uintptr_t h = _beginthreadex(nullptr, 0, run_thread, &start_tab[index], 0, nullptr);
    thread_tab[index] = reinterpret_cast<HANDLE>(h);
    return h != 0;
}

void join_thread(int index) {
    WaitForSingleObject(thread_tab[index], INFINITE);
    CloseHandle(thread_tab[index]);
}

// A slim lock and condition variables, initialised statically: nothing to destroy at exit.
static SRWLOCK pool_mutex = SRWLOCK_INIT;
static CONDITION_VARIABLE pool_signal[2] = { CONDITION_VARIABLE_INIT, CONDITION_VARIABLE_INIT };

void lock_pool() {
    AcquireSRWLockExclusive(&pool_mutex);
}

void unlock_pool() {
    ReleaseSRWLockExclusive(&pool_mutex);
}

void wait_pool(int signal) {
    SleepConditionVariableSRW(&pool_signal[signal], &pool_mutex, INFINITE, 0);
}

void wake_pool(int signal) {
    WakeAllConditionVariable(&pool_signal[signal]);
}
