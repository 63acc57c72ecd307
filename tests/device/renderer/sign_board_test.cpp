// The sign board's rows: their texts, how many there are, and which one a touch selects.

#include "device/renderer/sign_board.h"
#include "device/renderer/map_overlays.h"
#include "device/renderer/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace device::test {
namespace {

// Calls the sign board, the map controls and the GPS marker directly and checks the state they
// keep, without drawing a frame. The board's hit test also stores the touched row, so its cases
// run in a fixed order and build on each other.
TEST(SignBoard, RowsTakeTextsOfAtMost31CharactersAndCountsOfOneToFive) {
    CPGLSignBoard board;
    // This text has exactly 31 characters, the longest a row can hold.
    EXPECT_EQ(std::u16string(board.m_aTexts[0]), u"qwertyuiopasdfghjklzxcvbnm12345") << "the preset first row";
    EXPECT_EQ(board.setText(0, u"x"), 0);
    EXPECT_EQ(board.setText(6, u"x"), 0);
    // Rows are numbered from 1 to 5 while the array starts at 0, so row 5 is found at index 4. The
    // text is cut after 31 characters and still counts as set.
    EXPECT_EQ(board.setText(5, u"Ein Name, der viel zu lang ist fuer eine Zeile"), 1);
    EXPECT_EQ(std::u16string(board.m_aTexts[4]), u"Ein Name, der viel zu lang ist ");
    for (const std::int32_t rows : {0, 6, -1}) board.setRowCount(rows);
    EXPECT_EQ(board.getRowCount(), 5) << "counts outside 1 to 5 are ignored";
    board.setRowCount(2);
    EXPECT_EQ(board.getRowCount(), 2);
}

TEST(SignBoard, ATouchSelectsTheRowUnderItFromTheTopLeftCorner) {
    CPGLSignBoard board;
    board.setRowCount(3);
    const CPFixed w = fixedFromInt(800), h = fixedFromInt(480);
    // 0.78 x 0.12 of the template are 390 x 60 pixels on a high-resolution screen, 195 x 30 on another.
    const int k = isHighResolutionScreen() ? 2 : 1, rowWidth = 195 * k, rowHeight = 30 * k;
    const auto pixel = [](int x, int y) { return CPFixedVector2{fixedFromInt(x), fixedFromInt(y)}; };
    struct Case {
        int x, y, hit, row;
    };
    // With rows of 195 x 30, y = 88 is in the third row and y = 95 below the board. A miss returns
    // 0 but keeps the earlier selection, so the last two cases still expect row 3.
    for (const Case& c : {Case{5, 5, 1, 1}, Case{rowWidth - 2, rowHeight + 5, 1, 2}, Case{10, 3 * rowHeight - 2, 1, 3},
                          Case{10, 3 * rowHeight + 5, 0, 3}, Case{rowWidth + 5, 5, 0, 3}}) {
        EXPECT_EQ(board.hitTest(pixel(c.x, c.y), w, h), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(board.getSelectedRow(), c.row) << c.x << "," << c.y;
    }
    board.toggleShown();
    EXPECT_EQ(board.isShown(), 1);
    // Switching off clears the selection, which was still row 3.
    board.toggleShown();
    EXPECT_EQ(board.getSelectedRow(), 0) << "switched off, nothing stays selected";
}

TEST(MapControls, TheNavigationModeEnablesAFullProgressBarAndTheOthersDisableIt) {
    CPGLMapControls controls;
    // Set beforehand to show that entering mode 2 hides the zoom bar.
    controls.m_bZoomBarShown = 1;
    controls.setMode(2, true, false, false);
    EXPECT_EQ(controls.m_progressBar.m_bEnabled, 1);
    EXPECT_EQ(controls.m_progressBar.m_fProgress, 1.0f);
    EXPECT_EQ(controls.m_bZoomBarShown, 0);
    controls.setMode(3, true, true, false);
    EXPECT_EQ(controls.m_progressBar.m_bEnabled, 0);
    EXPECT_EQ(controls.m_bProgressShown, 0);
}

TEST(GpsMarker, ADirectionOnTheMapTurnsItTowardsIt) {
    struct Case {
        CPFixedVector2 direction;
        float degrees;
    };
    // The heading is 0 for straight up and grows counterclockwise: left is 90, right is -90.
    // Directions of length 1 and 2 both occur, so length does not matter.
    for (const Case& c : {Case{{FIXED_ZERO, FIXED_ONE}, 0.0f}, Case{{-FIXED_TWO, FIXED_ZERO}, 90.0f},
                          Case{{FIXED_TWO, FIXED_ZERO}, -90.0f}, Case{{FIXED_ZERO, -FIXED_ONE}, 180.0f}}) {
        // A fresh marker for each case starts at heading 0; a reused one would carry over its
        // heading and its changed mark.
        CPGLGpsMarker marker;
        marker.setHeadingFromDirection(c.direction);
        // The heading is stored in radians and turned into degrees for the comparison.
        EXPECT_NEAR(fixedToFloat(marker.m_fxHeading) * 180.0f / 3.14159265f, c.degrees, 0.5f) << c.degrees;
        EXPECT_EQ(marker.isChanged(), c.degrees != 0.0f) << "an unchanged heading changes nothing";
    }
}

}  // namespace
}  // namespace device::test
