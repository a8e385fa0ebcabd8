// signature.cpp -- prints the search fingerprint: the node total of the ten benchmark
// positions searched to a fixed depth by a fresh engine with the start-up 4 MB table.
//
// Usage: quenox_signature [depth]   (default SIGNATURE_DEPTH plies)
// The engine's reports are discarded; only the total is printed. The search polls standard
// input for "stop" and "quit", and a closed input would end it, so the run reads from a pipe
// that stays silent instead.

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>

#include "quenox.h"

constexpr int SIGNATURE_DEPTH = 7;  // about a second in all in a release build

int main(int argc, char **argv) {
    int depth = argc > 1 ? std::atoi(argv[1]) : SIGNATURE_DEPTH;
    if (depth < 1 || depth > MAX_SEARCH_PLY) {
        std::fprintf(stderr, "depth must be 1 to %d\n", MAX_SEARCH_PLY);
        return 2;
    }
    int silent[2];
    if (pipe(silent) != 0 || dup2(silent[0], STDIN_FILENO) < 0) return 2;
    std::fflush(stdout);
    int out = dup(STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    if (out < 0 || null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) return 2;

    init_quenox();
    uint64_t total = signature_nodes(depth);

    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    std::printf("%" PRIu64 "\n", total);
    return 0;
}
