/*
 * Checks the conversions between decibels and linear values, where amplitudes use a factor of 20
 * and powers a factor of 10.
 */
#include "audio/buffer/Decibel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zorv;

TEST(Decibel, AmplitudesUseTwentyAndEnergiesTenLog10)
{
    EXPECT_DOUBLE_EQ(dbToGain(0.0), 1.0);
    EXPECT_DOUBLE_EQ(dbToGain(20.0), 10.0);
    EXPECT_NEAR(dbToGain(-6.0), 0.501187, 1e-6);
    EXPECT_DOUBLE_EQ(gainToDb(0.1), -20.0);
    EXPECT_DOUBLE_EQ(dbToPower(10.0), 10.0);
    EXPECT_DOUBLE_EQ(powerToDb(100.0), 20.0);
    for (double db : {-96.0, -3.0, 0.5, 12.0})
        EXPECT_NEAR(gainToDb(dbToGain(db)), db, 1e-12);
    // Silence has no finite level; log10(0) gives minus infinity and is passed on unclamped.
    EXPECT_EQ(gainToDb(0.0), -INFINITY);
}
