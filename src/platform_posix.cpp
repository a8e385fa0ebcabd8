// SPDX-License-Identifier: GPL-3.0-or-later
// platform_posix.cpp -- the platform layer on POSIX systems: the raw read of standard input
// and the non-blocking test for bytes waiting on it.
//
// The build compiles exactly one platform_*.cpp, the one for the target system; each defines
// the routines of the platform block in quenox.h and nothing else, so io.cpp, which builds the
// line reader and is_input on them, holds no system call of its own. Owns no engine state.

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "quenox.h"

// A signal arriving during the call is not the end of input: both calls are retried on EINTR.
int read_stdin(char *buf, int size) {
    ssize_t n;
    do n = read(STDIN_FILENO, buf, static_cast<size_t>(size));
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<int>(n) : 0;
}

// poll with a zero timeout answers at once. A closed pipe reports POLLHUP (or POLLIN with no
// bytes), a bad descriptor POLLNVAL: both count as waiting, so the read that follows meets the
// end of input instead of the search polling a dead input for ever.
int is_stdin_waiting() {
    struct pollfd p = { STDIN_FILENO, POLLIN, 0 };
    int r;
    do r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0) return 1;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

// The same answer, after waiting up to ms milliseconds for bytes (or the end of input). A
// signal may end the wait early; the caller asks again.
int wait_stdin(int ms) {
    struct pollfd p = { STDIN_FILENO, POLLIN, 0 };
    int r = poll(&p, 1, ms < 0 ? 0 : ms);
    if (r < 0) return errno == EINTR ? 0 : 1;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}
