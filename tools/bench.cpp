// SPDX-License-Identifier: GPL-3.0-or-later
// bench.cpp -- the benchmark program: searches the ten benchmark positions in order to a
// fixed depth in a fresh engine with the start-up 4 MB table (exactly the searches of the
// search signature) and prints, per position, the nodes, the milliseconds and the nodes per
// second, then the total (the signature) and the overall speed; then runs the "go" command
// lines of the driver signature and prints its total. Or, with --threads, searches
// each position for a fixed time on that many threads as a game's search runs, for the speed
// of the parallel search; or, with --threads and --depth, searches each position to a fixed
// depth as "go depth" does, from an empty table, for the parallel search's time to depth.
//
// Usage: quenox_bench [--no-avx2] [depth]            (default BENCH_DEPTH plies)
//        quenox_bench --threads N [--movetime MS] [--hash MB]   (MS per position, default 2000)
//        quenox_bench --threads N --depth D [--hash MB]
// --hash gives the threaded runs a table of MB megabytes instead of the start-up 4 MB.
// --no-avx2 writes the evaluation's attack maps as a processor without AVX2 does (SSE2 on
// x86-64), so that path's speed can be measured on any machine; the tree is the same.
// Output, one line per position and then the lines that scripts read:
//   Bench: <total nodes>            (a threaded run: "Nodes: <total nodes>")
//   Nodes/second: <nodes per second over all ten searches>
//   Driver: <total nodes>           (the driver signature, driver_nodes; not in a threaded run)
// The engine's own reports are discarded. The search polls standard input for "stop" and
// "quit", and a closed input would end it, so the run reads from a pipe that stays silent.
// The threaded runs' node totals depend on the machine and the moment: only their speed
// (and a depth run's time) means anything. A depth run's milliseconds end when the main
// thread has finished its last iteration, as a reply to "go depth" would; the helpers'
// unwinding after it is not counted, their nodes are.

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>

#include "quenox.h"

constexpr int BENCH_DEPTH = SIGNATURE_DEPTH;  // about 13 seconds in all in a release build

// Nodes per second from a count and a duration in microseconds; 0 for no time at all.
static uint64_t per_second(uint64_t count, uint64_t micros) {
    return micros ? count * 1000000 / micros : 0;
}

constexpr int DEFAULT_MOVETIME = 2000;  // ms per position of a timed run

int main(int argc, char **argv) {
    int depth = BENCH_DEPTH, threads = 0, movetime = DEFAULT_MOVETIME, hash_mb = 0;
    bool ok = true, threaded = false, movetime_given = false, depth_given = false, to_depth = false;
    for (int i = 1; i < argc && ok; i++) {
        if (!std::strcmp(argv[i], "--no-avx2")) {
            attack_maps_avx2 = 0;
        } else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threaded = true;
            threads = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--movetime") && i + 1 < argc) {
            movetime_given = true;
            movetime = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--depth") && i + 1 < argc && !to_depth) {
            to_depth = true;
            depth = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--hash") && i + 1 < argc) {
            hash_mb = std::atoi(argv[++i]);
        } else if (!depth_given && argv[i][0] != '-') {
            depth_given = true;
            depth = std::atoi(argv[i]);
        } else ok = false;
    }
    if (!ok || depth < 1 || depth > MAX_SEARCH_PLY || threads < 0 || threads > MAX_THREADS ||
        (threaded && threads < 1) || (movetime_given && !threaded) || (depth_given && threaded) ||
        movetime < 1 || (to_depth && (!threaded || movetime_given)) || hash_mb < 0 ||
        (hash_mb && !threaded)) {
        std::fprintf(stderr,
                     "usage: quenox_bench [--no-avx2] [depth]   (depth 1 to %d, default %d)\n"
                     "       quenox_bench --threads N [--movetime MS] [--hash MB]"
                     "   (N 1 to %d, MS default %d)\n"
                     "       quenox_bench --threads N --depth D [--hash MB]\n",
                     MAX_SEARCH_PLY, BENCH_DEPTH, MAX_THREADS, DEFAULT_MOVETIME);
        return 2;
    }
    int silent[2];
    if (pipe(silent) != 0 || dup2(silent[0], STDIN_FILENO) < 0) return 2;
    std::fflush(stdout);
    int out_fd = dup(STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    if (out_fd < 0 || null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) return 2;
    FILE *out = fdopen(out_fd, "w");
    if (!out) return 2;

    init_quenox();
    if (hash_mb && set_hash_size(hash_mb) != 0) {
        std::fprintf(stderr, "quenox_bench: no table of %d MB\n", hash_mb);
        return 2;
    }
    if (threaded) {
        set_thread_count(threads);
        if (to_depth)
            std::fprintf(out, "threads %d, depth %d, each position from an empty table\n",
                         thread_count, depth);
        else
            std::fprintf(out, "threads %d, %d ms a position\n", thread_count, movetime);
    } else {
        std::fprintf(out, "depth %d\n", depth);
    }
    std::fprintf(out, "%-4s %12s %9s %12s\n", "pos", "nodes", "ms", "nodes/s");
    std::fflush(out);
    uint64_t total = 0, total_us = 0;
    for (int k = 0; k < SIGNATURE_POSITIONS; k++) {
        if (to_depth) clear_search_memory();
        auto start = std::chrono::steady_clock::now();
        uint64_t n = 0;
        if (to_depth) depth_position_search(k, depth);
        else n = threaded ? timed_position_nodes(k, movetime) : signature_position_nodes(k, depth);
        auto stop = std::chrono::steady_clock::now();
        if (to_depth) {
            settle_helpers();  // their last nodes, counted while they unwound
            n = searched_nodes();
        }
        uint64_t us = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(stop - start).count());
        total += n;
        total_us += us;
        std::fprintf(out, "%-4d %12" PRIu64 " %9" PRIu64 " %12" PRIu64 "\n", k + 1, n, us / 1000,
                     per_second(n, us));
        std::fflush(out);
    }
    std::fprintf(out, "Time (ms): %" PRIu64 "\n", total_us / 1000);
    std::fprintf(out, "%s: %" PRIu64 "\n", threaded ? "Nodes" : "Bench", total);
    std::fprintf(out, "Nodes/second: %" PRIu64 "\n", per_second(total, total_us));
    std::fflush(out);  // the search signature is out even if the driver's searches fail
    if (!threaded) {
        // the driver signature, after the search's: it resets the engine, so it is the same
        // whatever the depth above
        auto start = std::chrono::steady_clock::now();
        const uint64_t driver = driver_nodes();
        auto stop = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stop - start);
        std::fprintf(out, "Driver time (ms): %" PRIu64 "\n", static_cast<uint64_t>(ms.count()));
        std::fprintf(out, "Driver: %" PRIu64 "\n", driver);
    }
    std::fclose(out);
    set_thread_count(1);
    return 0;
}
