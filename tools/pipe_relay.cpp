// SPDX-License-Identifier: GPL-3.0-or-later
// pipe_relay.cpp -- a Windows test tool: starts an engine with a Windows pipe as its standard
// input, as a chess GUI on Windows does, and copies its own standard input into that pipe.
//
// Usage: quenox_pipe_relay ENGINE.exe
// The engine's standard output and error are the relay's own; the relay ends with the
// engine's exit status as soon as the engine has ended.
//
// Why: under wine, a program whose standard input is a pipe of the host system gets a handle
// of another kind than a Windows GUI gives it (PeekNamedPipe, for one, fails on it with
// ERROR_NOT_SUPPORTED). A pipe made by CreatePipe is a real Windows pipe under wine as on
// Windows, so through the relay a test feeds the engine the way a Windows GUI does.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstring>

static HANDLE to_engine;  // the write end of the engine's input pipe

// Copies the relay's input to the engine until either side ends, then closes the pipe so the
// engine meets the end of its input too.
static DWORD WINAPI copy_input(LPVOID) {
    char buf[4096];
    DWORD n, written;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0)
        if (!WriteFile(to_engine, buf, n, &written, nullptr)) break;
    CloseHandle(to_engine);
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quenox_pipe_relay ENGINE.exe\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    HANDLE engine_in;
    if (!CreatePipe(&engine_in, &to_engine, &inherit, 0)) return 2;
    // The engine inherits only the read end: holding the write end too, it would never see
    // its input end.
    SetHandleInformation(to_engine, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA start;
    std::memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = engine_in;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION engine;
    char command[MAX_PATH + 3];
    std::snprintf(command, sizeof command, "\"%s\"", argv[1]);
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &engine)) {
        std::fprintf(stderr, "quenox_pipe_relay: cannot start %s (error %lu)\n", argv[1],
                     GetLastError());
        return 2;
    }
    CloseHandle(engine_in);

    // The copy runs on a thread of its own because it waits in ReadFile for input that may
    // never come; the relay ends when the engine does, whatever the copy is waiting for.
    if (!CreateThread(nullptr, 0, copy_input, nullptr, 0, nullptr)) return 2;
    WaitForSingleObject(engine.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(engine.hProcess, &status);
    ExitProcess(status);
}
