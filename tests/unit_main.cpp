// SPDX-License-Identifier: GPL-3.0-or-later
// The unit-test runner: the engine starts up once, as the binary does, before any test.
#include <gtest/gtest.h>

#include "quenox.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    init_quenox();
    return RUN_ALL_TESTS();
}
