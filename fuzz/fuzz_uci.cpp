// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_uci.cpp -- the command interpreter as a whole: the input is the byte stream a front
// end writes, read by the engine's own line reader and handed to uci_command line by line,
// exactly as the command loop of main does. Lines that arrive while a search runs are read
// by the search itself, and the end of the stream ends the run as it ends the process.
// After every line the position and the state around it must still be sound.

#include <cstring>

#include "fuzz_engine.h"

static char line[INPUT_SIZE];  // the line as read, for the report (uci_command rewrites it)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fresh_engine();
    feed_input(data, size);
    run_engine([] {
        for (;;) {
            if (readline(inputline, INPUT_SIZE, stdin) < 0) {
                refuse_long_line();
                continue;
            }
            std::memcpy(line, inputline, sizeof line);
            uci_command(inputline);
            check_engine(line);
        }
    });
    drain_input();
    return 0;
}
