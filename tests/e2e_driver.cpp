// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe driver itself: a child that never finishes its answer but keeps printing must
// fail the test within the exchange deadline, not hang it until the test runner gives up.
#include <chrono>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "engine_process.h"

namespace {

long long endless_exchange_ms;

// A stand-in for a search that never ends: a line every 50 ms, well within the per-line
// timeout, and never the awaited one.
void read_from_an_endless_printer() {
    ChildOptions endless;
    endless.argv = { "/bin/sh", "-c", "echo one; echo two; echo three; "
                                      "while :; do echo info nodes 8192 nps 1; sleep 0.05; done" };
    EngineProcess child(endless);
    child.set_exchange_timeout(1000);
    child.send("go infinite");
    const auto start = std::chrono::steady_clock::now();
    child.read_until_prefix("bestmove");
    child.read_until("readyok");  // once abandoned, later reads return at once
    endless_exchange_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Driver, EndlessOutputFailsAtTheExchangeDeadline) {
    EXPECT_NONFATAL_FAILURE(read_from_an_endless_printer(), "no end of the exchange within 1000 ms");
    EXPECT_LT(endless_exchange_ms, REPLY_TIMEOUT_MS) << "the per-line timeout never fires here";
}
