// The grid unit's shared pictures: loaded by name while a grid exists.
#include "grid/parts/TSGridUnit.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"

#include <gtest/gtest.h>

namespace {

// The count and the pictures are checked twice, inside the grid's scope and after it, because the
// pictures are there only while something has the unit started.
TEST(GridUnit, PicturesHaveTheirSizesWhileAGridLives)
{
    struct Size
    {
        TtsUnitBitmap Which;
        int32_t Width;
        int32_t Height;
    };
    const Size Sizes[] = {{ubDotArrowRight, 6, 11}, {ubInsertRow, 9, 11},   {ubChangedRow, 11, 11},
                          {ubArrowCombo, 5, 5},     {ubButDetail, 7, 5},    {ubSortUp, 12, 13},
                          {ubSortDown, 12, 13},     {ubSortBullet, 12, 13}, {ubSpinUp, 7, 4},
                          {ubSpinDown, 7, 4},       {ubSpinLeft, 4, 7},     {ubSpinRight, 4, 7}};
    // Read rather than taken as 0, so a start still held elsewhere in the test process does not
    // upset the counts below.
    int32_t Before = TSGridUnit::StartCount();
    {
        TtsGrid Grid(nullptr);
        EXPECT_EQ(TSGridUnit::StartCount(), Before + 1);
        for (const Size &S : Sizes) {
            TBitmap *B = TSGridUnit::Bitmap(S.Which);
            // A missing picture ends the test here, before its size is read through a null
            // pointer.
            ASSERT_NE(B, nullptr) << TSGridUnit::BitmapName(S.Which);
            EXPECT_EQ(B->Width(), S.Width) << TSGridUnit::BitmapName(S.Which);
            EXPECT_EQ(B->Height(), S.Height) << TSGridUnit::BitmapName(S.Which);
        }
        TBitmap *Pattern = TSGridUnit::Pattern();
        ASSERT_NE(Pattern, nullptr);
        // An 8 by 8 chequerboard: (0, 0) sums to 0 and is black, (1, 0) sums to 1 and is white.
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                EXPECT_EQ(Pattern->Canvas()->Pixel(X, Y), (X + Y) % 2 ? clWhite : clBlack);
        EXPECT_TRUE(TCursors::Has(crTsArrowRev));
        EXPECT_TRUE(TCursors::Has(crTsHorArrowRight));
        EXPECT_TRUE(TCursors::Has(crTsVertArrowDown));
    }
    EXPECT_EQ(TSGridUnit::StartCount(), Before);
    // With another start still held the pictures rightly stay loaded, so null is expected only
    // when this grid was the sole user.
    if (Before == 0) {
        EXPECT_EQ(TSGridUnit::Bitmap(ubSortUp), nullptr);
    }
}

} // namespace
