// SPDX-License-Identifier: GPL-3.0-or-later
// microbench.cpp -- Google Benchmark timings of the engine's hot routines on a table of
// positions: make/unmake pairs, the three generators, the evaluation, the exchange estimate,
// the check tests and perft. Each benchmark takes the row of its table as its argument, so
// a slow case shows by name (e.g. "evaluate/1" is Kiwipete).
//
// These time routines, they do not check them: the unit tests do that. A figure here is only
// comparable with another run on the same machine, ideally alternated with it.

#include <cstdio>

// NOTE: the engine's console command routine is called benchmark, the library's namespace
// too; the routine is not used here, so its declaration is renamed for this file alone.
#define benchmark quenox_console_benchmark
#include "quenox.h"
#undef benchmark

#include <benchmark/benchmark.h>

namespace {

// Positions without check (for everything but the evasions) and positions in check.
const char *const quiet_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",                // start
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",    // Kiwipete
    "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14",        // middle game
    "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67",                              // endgame
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",                                 // promotions
};
const char *const check_fens[] = {
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",          // bishop, blocks
    "4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1",                                      // queen at contact
    "r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1p2P3/2N5/PPPBBPPP/R3K2R b KQkq - 3 2",      // queen on a file
};
constexpr int QUIET_ROWS = sizeof quiet_fens / sizeof quiet_fens[0];
constexpr int CHECK_ROWS = sizeof check_fens / sizeof check_fens[0];

// Sets up a position as a search would find it at its root: ply 0, the root material set
// (the evaluation reads it), this ply's attack maps built.
void set_up(const char *fen) {
    if (set_position(fen) != 0) std::fprintf(stderr, "bad position %s\n", fen);
    init_search();
    evaluate();
}

int list_length() { return static_cast<int>(know_stack[ply + 1].ms - know_stack[ply].ms); }

void make_unmake(benchmark::State &state) {
    set_up(quiet_fens[state.range(0)]);
    generate_moves();
    const Move *first = know_stack[0].ms, *end = know_stack[1].ms;
    for (auto _ : state)
        for (const Move *m = first; m < end; m++) {
            make_move(m->move);
            unmake_move(m->move);
        }
    state.SetItemsProcessed(state.iterations() * (end - first));
}

template <int (*generate)()>
void generator(benchmark::State &state, const char *const *fens) {
    set_up(fens[state.range(0)]);
    for (auto _ : state) {
        generate();
        benchmark::ClobberMemory();
    }
    state.counters["moves"] = list_length();
}

void gen_moves(benchmark::State &state) { generator<generate_moves>(state, quiet_fens); }
void gen_captures(benchmark::State &state) { generator<generate_captures>(state, quiet_fens); }
void gen_evasions(benchmark::State &state) { generator<generate_evasions>(state, check_fens); }

void eval(benchmark::State &state) {
    set_up(quiet_fens[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(evaluate());
}

// Every capture of the position, estimated from the maps of the root evaluation.
void see_quick(benchmark::State &state) {
    set_up(quiet_fens[state.range(0)]);
    generate_moves();
    const Move *first = know_stack[0].ms, *end = know_stack[1].ms;
    int captures = 0;
    for (const Move *m = first; m < end; m++) captures += (m->move & CAPTURE) != 0;
    for (auto _ : state)
        for (const Move *m = first; m < end; m++)
            if (m->move & CAPTURE) benchmark::DoNotOptimize(quicksee(m->move));
    state.SetItemsProcessed(state.iterations() * captures);
}

// Both kings: the side to move's (the legality test) and the other's.
void check_test(benchmark::State &state) {
    set_up(quiet_fens[state.range(0)]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(in_check(WHITE));
        benchmark::DoNotOptimize(in_check(BLACK));
    }
}

// The check prediction of the search's move loop, over every move of the position.
void check_prediction(benchmark::State &state) {
    set_up(quiet_fens[state.range(0)]);
    generate_moves();
    const Move *first = know_stack[0].ms, *end = know_stack[1].ms;
    for (auto _ : state)
        for (const Move *m = first; m < end; m++) benchmark::DoNotOptimize(isa_check(m->move));
    state.SetItemsProcessed(state.iterations() * (end - first));
}

constexpr int PERFT_DEPTH = 3;

void perft_fixed(benchmark::State &state) {
    set_up(quiet_fens[state.range(0)]);
    uint64_t paths = 0;
    for (auto _ : state) {
        nodes = 0;
        perft(PERFT_DEPTH);
        paths = nodes;
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths));
}

}  // namespace

BENCHMARK(make_unmake)->Name("make_unmake")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(gen_moves)->Name("generate_moves")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(gen_captures)->Name("generate_captures")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(gen_evasions)->Name("generate_evasions")->DenseRange(0, CHECK_ROWS - 1);
BENCHMARK(eval)->Name("evaluate")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(see_quick)->Name("quicksee")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(check_test)->Name("in_check")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(check_prediction)->Name("isa_check")->DenseRange(0, QUIET_ROWS - 1);
BENCHMARK(perft_fixed)->Name("perft3")->DenseRange(0, QUIET_ROWS - 1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    init_quenox();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
