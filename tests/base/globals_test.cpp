/*
 * Pins the angle constants to their exact values and checks that codecs are shared instances
 * looked up by kind.
 */
#include "base/globals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace base;

TEST(Globals, AngleConstantsComeFromSinglePrecisionPi) {
    // Pi rounded to float is 3.1415927410125732; a quarter of it differs from the double value in
    // the eighth decimal.
    EXPECT_EQ(kQuarterTurn, 0.7853981852531433);
    EXPECT_EQ(kDegreesToRadians, 0.017453293005625408);
    EXPECT_NEAR(kRadiansToDegrees, 57.29577791868205, 1e-13);
    EXPECT_NEAR(kDegreesToRadians * kRadiansToDegrees, 1.0, 1e-15);
}

TEST(Globals, GiveTheLibraryCodecsByKind) {
    initBaseGlobals(ProgramFlavour::pc);
    ASSERT_NE(getCodec(1), nullptr);
    ASSERT_NE(getCodec(2), nullptr);
    EXPECT_EQ(getCodec(1)->getKind(), 1);
    EXPECT_EQ(getCodec(2)->getKind(), 2);
    EXPECT_EQ(getCodec(1), getCodec(1));  // one instance for the whole program
    for (int kind : {0, 3, 4}) EXPECT_EQ(getCodec(kind), nullptr);
    releaseCodec(getCodec(1));
    EXPECT_NE(getCodec(1), nullptr);
}
