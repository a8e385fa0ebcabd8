// SPDX-License-Identifier: GPL-3.0-or-later
// The unit-test runner: the engine starts up once, as the binary does, and every test then
// starts from the start-up state (reset_engine), so that a test passes alone, in any order
// and shuffled, whatever the tests before it left behind.
#include <gtest/gtest.h>

#include "search_helpers.h"

namespace {

class StartFromStartUp : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { reset_engine(); }
};

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    hold_input();
    init_quenox();
    testing::UnitTest::GetInstance()->listeners().Append(new StartFromStartUp);
    return RUN_ALL_TESTS();
}
