// The settable clock and the key states.
#include <gtest/gtest.h>

#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/VirtualKeys.h"

namespace {

// The clock and the key states are shared by the whole process: tests set them by hand and read
// them back through the platform's query functions. Each test that changes them puts them back to
// rest at its end, by Release or Reset, so that later tests don't inherit them. The tick count is
// 32 bits wide, so 0xFFFFFFF0 plus 0x20 comes round to 0x10.
TEST(Clock, StopsAtASetTimeAndMovesOnByHand)
{
    Clock::Set(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    Clock::Advance(0x20); // wraps as the platform's tick count does
    EXPECT_EQ(GetTickCount(), 0x10u);
    Clock::SetMessageTime(1234);
    EXPECT_EQ(GetMessageTime(), 1234u);
    Clock::SetDoubleClickTime(300);
    EXPECT_EQ(GetDoubleClickTime(), 300u);
    Clock::SetDoubleClickTime(500);
    Clock::Release();
    EXPECT_FALSE(Clock::IsSet());
    const uint32_t A = GetTickCount();
    EXPECT_GE(GetTickCount() - A, 0u);
}

TEST(KeyStates, AnswerAsThePlatformQuery)
{
    KeyStates::Reset();
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    // Pressing the right key also sets the general VK_SHIFT, but not the left key.
    KeyStates::SetDown(VK_RSHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0); // the high bit
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_LSHIFT), 0);
    KeyStates::SetDown(VK_CONTROL, true);
    KeyStates::SetDown(VK_LBUTTON, true);
    // The set is built from the keys held, mouse buttons included; the right Shift counts as
    // ssShift.
    EXPECT_EQ(KeyStates::ShiftState(), ssShift + ssCtrl + ssLeft);
    KeyStates::SetToggled(VK_CAPITAL, true);
    // Toggled but not held: only the low bit is set, so the value is 1 and not negative.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    // Codes outside the key range answer 0, as a key at rest does.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(300), 0);
    KeyStates::Reset();
    EXPECT_TRUE(KeyStates::ShiftState().Empty());
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
}

TEST(ShiftState, ComparesWhole)
{
    const TShiftState Ctrl = ssCtrl;
    EXPECT_NE(Ctrl, ssCtrl + ssShift);
    EXPECT_EQ((ssCtrl + ssShift) - ssShift, Ctrl);
    EXPECT_TRUE((ssCtrl + ssAlt).Contains(ssAlt));
}

} // namespace
