/*
 * Checks how the generalisation settings come out of an ini file and how the scene context derives
 * its thresholds, resets itself for a frame and lends out scratch arrays. The settings tests write
 * a small file, read it back through its platform path and compare the fields. The context tests
 * call beginFrame directly and read the public fields it leaves behind; the settings feed in
 * there, as the main ratio divides the scale.
 */
#include "device/engine3d/scene_context.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/file_path.h"
#include "platform/os/path.h"
#include "support/test_data.h"

using namespace device;

namespace {

/// Settings read from a file with the given lines under the generalisation section.
CPGeneralizationSettings settingsFrom(const std::string& lines) {
    testsupport::TempFolder folder;
    const auto file = folder / "generalization.ini";
    // The stream is a temporary, so it is flushed and closed at the end of this statement; a named
    // stream could still hold the text when readFile opens the file.
    std::ofstream(file) << "[Wendar\\Generalization]\r\n" << lines;
    CPGeneralizationSettings settings;
    settings.readFile(platform::paths().fromHost(file).c_str());
    return settings;
}

std::vector<int> specialList(const CPGeneralizationSettings& s) {
    return std::vector<int>(s.m_aSpecialList, s.m_aSpecialList + s.m_nSpecialCount);
}

}  // namespace

TEST(GeneralizationSettings, ReadsRatiosAndTheSpecialList) {
    const auto s = settingsFrom("MainRatio=8\r\nSpecialRatio=3\r\nSpecialList=10101, 10102,abc\r\n");
    EXPECT_EQ(s.m_nMainRatio, 8);
    EXPECT_EQ(s.m_nSpecialRatio, 3);
    // The blank after a comma is skipped, and abc, which is no number, still takes a place in the
    // list as 0.
    EXPECT_EQ(specialList(s), (std::vector<int>{10101, 10102, 0}));
    EXPECT_TRUE(s.isSpecial(10102));
    EXPECT_FALSE(s.isSpecial(10103));

    std::string sixty;
    for (int i = 1; i <= 60; ++i) {
        if (i > 1) sixty.push_back(',');
        sixty.append(std::to_string(i));
    }
    const auto many = settingsFrom("SpecialList=" + sixty + "\r\n");
    EXPECT_EQ(many.m_nSpecialCount, CPGeneralizationSettings::kMaxSpecial);
    // The numbers start at 1, so the entry at index 49 is 50; those past the limit are dropped.
    EXPECT_EQ(many.m_aSpecialList[49], 50);

    // A ratio that would divide by zero or turn the tolerance negative keeps its default.
    const auto zero = settingsFrom("MainRatio=0\r\nSpecialRatio=-2\r\n");
    EXPECT_EQ(zero.m_nMainRatio, 4);
    EXPECT_EQ(zero.m_nSpecialRatio, 1);
}

TEST(GeneralizationSettings, KeepsTheDefaultsWithoutFileOrSection) {
    CPGeneralizationSettings none;
    none.readFile(u"\\no such folder\\generalization.ini");
    EXPECT_EQ(none.m_nMainRatio, 4);
    EXPECT_EQ(none.m_nSpecialRatio, 1);
    EXPECT_EQ(none.m_nSpecialCount, 0);

    testsupport::TempFolder folder;
    std::ofstream(folder / "g.ini") << "[Other]\r\nMainRatio=9\r\n";
    CPGeneralizationSettings other;
    other.readFile(platform::paths().fromHost(folder / "g.ini").c_str());
    EXPECT_EQ(other.m_nMainRatio, 4);
}

TEST(GeneralizationSettings, LiveInTheProgramFolder) {
    base::setApplicationPath(u"C:\\programs\\wendar.exe");
    EXPECT_EQ(CPGeneralizationSettings::filePath(), u"C:\\programs\\generalization.ini");
    // The path outlives this test, so it is set back here; tests run later in the same process
    // would otherwise still see it.
    base::setApplicationPath(nullptr);
}

TEST(SceneContext, DerivesTheThresholdsFromTheScaleBand) {
    CPSceneContext3D scene;
    // Default settings make the main ratio 4, the divisor of t below.
    scene.m_settings = CPGeneralizationSettings();
    struct Case {
        int scale;
        float minExtent, tolerance, areaTolerance;  // as factors of t = scale / 1000 / 4
    } cases[] = {
        {20000, 1.0f, 1.0f, 2.0f},     {100000, 1.0f, 1.0f, 2.0f},  {100001, 1.5f, 1.0f, 2.0f},
        {200000, 1.5f, 1.0f, 2.0f},    {200001, 1.0f, 1.0f, 2.0f},  {750000, 0.8f, 0.8f, 1.5f},
        {2000000, 1.0f, 1.0f, 2.0f},   {5000000, 1.0f, 1.0f, 1.0f}, {10000001, 0.25f, 1.0f, 0.5f},
        {20000000, 0.25f, 1.0f, 0.5f},
    };
    // The cases sit on both sides of a band edge, which itself belongs to the lower band. At
    // 200000 t is 200 / 4 = 50, giving a minimum extent of 75; at 200001 the factor falls back to
    // 1 and the extent to about 50.
    for (const Case& c : cases) {
        scene.beginFrame(nullptr, c.scale, 0, static_cast<float>(c.scale * 0.001), nullptr);
        const float t = static_cast<float>(c.scale * 0.001) / 4.0f;
        EXPECT_FLOAT_EQ(scene.m_fMinExtent, c.minExtent * t) << c.scale;
        EXPECT_FLOAT_EQ(scene.m_fTolerance, c.tolerance * t) << c.scale;
        EXPECT_FLOAT_EQ(scene.m_fAreaTolerance, c.areaTolerance * t) << c.scale;
        EXPECT_FLOAT_EQ(scene.m_fAreaTolerance4, 4.0f * c.areaTolerance * t);
        EXPECT_FLOAT_EQ(scene.m_fLoadExtent, scene.m_fMinExtent);
        // Taken from t, not from m_fTolerance: at 750000 the tolerance is 0.8 t while this stays 2
        // t.
        EXPECT_FLOAT_EQ(scene.m_fTolerance2, 2.0f * t);
        EXPECT_FLOAT_EQ(scene.m_fMinLabelExtent, 2.0f * t);
        EXPECT_FLOAT_EQ(scene.m_fMinAreaExtent, 5.0f * t);
    }
    scene.beginFrame(nullptr, 20000, 0, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(scene.m_fTolerance, 5.0f);
}

TEST(SceneContext, BeginFrameClearsThePassStateAndTheLabels) {
    CPSceneContext3D scene;
    scene.m_nPass = 12;
    scene.m_nElevation = 3;
    scene.m_nClassId = 401;
    scene.m_bExtrudeAreas = 0;
    scene.markLabelled(77, nullptr);
    ASSERT_TRUE(scene.isLabelled(77));
    scene.beginFrame(nullptr, 10000, 12345, 10.0f, nullptr);
    EXPECT_EQ(scene.m_nPass, 0);
    EXPECT_EQ(scene.m_nElevation, 0);
    EXPECT_EQ(scene.m_nClassId, 0);
    EXPECT_EQ(scene.m_nScale, 10000);
    EXPECT_EQ(scene.m_nViewMeasure, 12345);
    EXPECT_EQ(scene.m_bExtrudeAreas, 0) << "left as the map page set it";
    EXPECT_FALSE(scene.isLabelled(77));
}

TEST(SceneContext, ScratchArraysGrowOnlyWhenTooSmall) {
    CPSceneContext3D scene;
    base::CPPOINT* big = scene.reservePoints(0, 1000);
    ASSERT_NE(big, nullptr);
    big[999] = {1, 2};
    EXPECT_EQ(scene.reservePoints(0, 100), big);
    // Growing may move the block, so big must not be used from here on.
    EXPECT_EQ(scene.reservePoints(0, 2000), scene.m_aScratch[0].block);
    EXPECT_EQ(scene.m_aScratch[0].capacity, 2000u);
    std::int32_t* counts = scene.reserveIntegers(4, 10);
    // Slots 0 to 4 hold the point arrays and the integer arrays follow, so integer array 4 is slot
    // 5 + 4 = 9.
    EXPECT_EQ(static_cast<void*>(counts), scene.m_aScratch[9].block);
    EXPECT_EQ(scene.reservePoints(5, 1), nullptr) << "only five point arrays";
}
