/*
 * Runs the GoogleTest suites natively, so UnderWine is false here.
 */
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

bool UnderWine() { return false; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
