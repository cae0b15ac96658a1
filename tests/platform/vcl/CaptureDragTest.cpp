// The mouse capture, queued messages and dragging: a capture is held by one
// control and lost to a modal window, posted messages run in order once the
// loop gets to them, and a drag ends with the release or Escape.
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t WM_PROBE = 0x0400 + 7;

class Probe : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;
    std::vector<intptr_t> Posted;
    int CancelModes = 0;

protected:
    void WndProc(TMessage &Message) override
    {
        if (Message.Msg == WM_PROBE) {
            Posted.push_back(Message.WParam);
            return;
        }
        if (Message.Msg == WM_CANCELMODE)
            ++CancelModes;
        TCustomControl::WndProc(Message);
    }
};

} // namespace

TEST(MouseCapture, OneHolderAndAModalWindowTakesIt)
{
    Probe A(nullptr);
    Probe B(nullptr);
    A.SetMouseCapture(true);
    EXPECT_TRUE(A.MouseCapture());
    EXPECT_EQ(GetCapture(), &A);
    B.SetMouseCapture(true);
    EXPECT_FALSE(A.MouseCapture());
    // Releasing a capture one does not hold leaves the holder alone.
    A.SetMouseCapture(false);
    EXPECT_TRUE(B.MouseCapture());

    DialogScript::Install();
    TForm Dialog(nullptr);
    DialogScript::QueueModal([](TForm *) {});
    Dialog.ShowModal();
    DialogScript::Remove();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(B.CancelModes, 1);
}

TEST(MouseCapture, PostedMessagesRunInOrderLater)
{
    Probe P(nullptr);
    P.HandleNeeded();
    for (intptr_t I = 1; I <= 3; ++I)
        P.PostMessage(WM_PROBE, I);
    EXPECT_TRUE(P.Posted.empty());
    SimulatedInput::Settle();
    EXPECT_EQ(P.Posted, (std::vector<intptr_t>{1, 2, 3}));
}

TEST(MouseCapture, ADragEndsWithTheReleaseOrEscape)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 100);
    Probe P(nullptr);
    P.SetParent(&Form);
    P.SetBounds(0, 0, 100, 50);
    Form.Show();
    P.SetFocus();
    SimulatedInput::Settle();
    std::vector<bool> Ends;
    P.OnEndDrag = [&](TObject *, bool Dropped) { Ends.push_back(Dropped); };
    P.BeginDrag(true);
    EXPECT_TRUE(P.Dragging());
    EXPECT_TRUE(P.MouseCapture());
    SimulatedInput::MouseUp(&P, 0, 0);
    EXPECT_FALSE(P.Dragging());
    EXPECT_FALSE(P.MouseCapture());
    P.BeginDrag(true);
    SimulatedInput::Key(&Form, VK_ESCAPE);
    EXPECT_FALSE(P.Dragging());
    EXPECT_EQ(Ends, (std::vector<bool>{true, false}));
}
