// test.cpp -- the engine's own test commands: the move-path counter and the benchmark.
//
// Writes nodes (perft) and the benchmark totals; leaves the last test position set up.

#include "quenox.h"

// ---- perft -------------------------------------------------------------------------------



// ---- benchmark ---------------------------------------------------------------------------
