// time.cpp -- the engine's clock and the time budget of one "go".
//
// Writes stop_time and time_left (alloc_time).

#include <chrono>

#include "quenox.h"

// A monotonic millisecond clock counted from start-up plus a fixed offset, held in 32 bits:
// only differences and comparisons steer the engine, it cannot wrap within 49 days of
// running, and it never reads 0, so the first progress check after start-up always fires.
int gtime() {
    static const auto epoch = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - epoch).count();
    return static_cast<int>(static_cast<uint32>(ms + 1000000));
}
