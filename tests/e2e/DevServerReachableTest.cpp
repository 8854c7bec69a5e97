/*
 * Starts the local service and prints its output if it is not running.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(EndToEndEnvironmentTest, LocalServiceStarts)
{
    falen::test::DevServer server;
    EXPECT_TRUE(server.isRunning()) << qPrintable(server.output());
}
