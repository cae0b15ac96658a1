// The shared off-screen canvas: it grows to the largest window that paints
// through it, lives while any window uses it, and its lock tells a grid
// when another grid on the same thread is drawing into it.
#include "ColourGrid.h"

#include <future>
#include <gtest/gtest.h>

namespace {

TEST(SharedCanvas, GrowsToTheLargestWindowAndGoesWithItsLastUser)
{
    TtsMemoryCanvas Shared;
    ColourGrid Wide(nullptr, &Shared);
    Wide.SetBounds(0, 0, 400, 100);
    ColourGrid High(nullptr, &Shared);
    High.SetBounds(0, 0, 150, 300);
    Wide.Show();
    Wide.Update();
    High.Show();
    High.Update();
    EXPECT_EQ(Shared.UseCount(), 2);
    EXPECT_EQ(Shared.Width(), Wide.ClientWidth());
    EXPECT_EQ(Shared.Height(), High.ClientHeight());

    // Asking for less changes nothing.
    Shared.Resize(Shared.MemoryContext(), 10, 10);
    EXPECT_EQ(Shared.Width(), Wide.ClientWidth());

    Wide.ReleaseSurface();
    EXPECT_NE(Shared.MemoryContext(), nullptr);
    High.ReleaseSurface();
    EXPECT_EQ(Shared.MemoryContext(), nullptr);
    EXPECT_EQ(Shared.Width(), 0);
    EXPECT_EQ(Shared.Height(), 0);
}

TEST(SharedCanvas, LockHoldsBetweenTwoGrids)
{
    TtsMemoryCanvas Shared;
    ColourGrid A(nullptr, &Shared);
    A.SetBounds(0, 0, 200, 100);
    ColourGrid B(nullptr, &Shared);
    B.SetBounds(0, 0, 200, 100);
    A.Show();
    B.Show();
    B.Update();
    int Checked = 0;
    A.WhilePainting = [&] {
        ++Checked;
        EXPECT_FALSE(Shared.Locked(&A));
        EXPECT_TRUE(Shared.Locked(&B));
        EXPECT_FALSE(std::async(std::launch::async, [&] { return Shared.Locked(&B); }).get());
        // B asked to paint now declines and keeps its region for later.
        B.Invalidate();
        B.Update();
    };
    A.Update();
    EXPECT_EQ(Checked, 1);
    EXPECT_EQ(B.Declined, 1);
    EXPECT_FALSE(B.UpdateRegion().IsEmpty());
    EXPECT_EQ(Shared.Owner(), nullptr);
    EXPECT_FALSE(Shared.Locked(&B));
    A.WhilePainting = nullptr;
    B.Update();
    EXPECT_TRUE(B.UpdateRegion().IsEmpty());
}

TEST(SharedCanvas, UnlockRunsWhenPaintingFails)
{
    TtsMemoryCanvas Shared;
    ColourGrid A(nullptr, &Shared);
    A.SetBounds(0, 0, 100, 100);
    A.Show();
    A.WhilePainting = [] { throw EInvalidGridOperation("failed"); };
    EXPECT_THROW(A.Update(), EInvalidGridOperation);
    EXPECT_EQ(Shared.Owner(), nullptr);
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    bool Free = Shared.GetMutex().try_lock();
                    if (Free)
                        Shared.GetMutex().unlock();
                    return Free;
                }).get());
}

} // namespace
