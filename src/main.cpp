// SPDX-License-Identifier: GPL-3.0-or-later
// main.cpp -- program entry: banner, unbuffered output, start-up, the command loop.

#include <cstdio>
#include <cstring>

#include "quenox.h"

// The one argument read is "bench" alone, the benchmark run of match-running frameworks
// ("quenox bench"); any other command line starts the engine as if there were none.
int main(int argc, char **argv) {
    // Unbuffered before the first byte goes out (the only point at which the C library
    // allows the change), so every reply reaches a front end at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("\n\t %s %s \n\n", ENGINE_NAME, ENGINE_VERSION);
    init_quenox();
    if (argc == 2 && !std::strcmp(argv[1], "bench")) return bench_command_line();
    for (;;) {
        if (readline(inputline, INPUT_SIZE, stdin) < 0) refuse_long_line();
        else uci_command(inputline);
    }
}
