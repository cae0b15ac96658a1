// A form keeps the control that has its focus, told by each window as the
// focus reaches it, forgets a control that leaves it, and may refuse one;
// controls take their 3D look from their parent until given their own.
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TGroupBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form with two edits, the second inside a group box; it can be told to
// refuse one control as its focused control.
class FocusForm : public TForm
{
public:
    FocusForm() : TForm(nullptr), First(new TEdit(this)), Box(new TGroupBox(this))
    {
        SetBounds(0, 0, 300, 200);
        First->SetParent(this);
        First->SetBounds(10, 10, 100, 24);
        Box->SetParent(this);
        Box->SetBounds(10, 50, 200, 100);
        Second = new TEdit(Box); // goes with the box
        Second->SetParent(Box);
        Second->SetBounds(10, 20, 100, 24);
        First->OnEnter = [this](TObject *) { ++FirstEnters; };
    }

    bool SetFocusedControl(TWinControl *Control) override
    {
        if (Control == Refused)
            return false;
        return TForm::SetFocusedControl(Control);
    }

    TEdit *First;
    TGroupBox *Box;
    TEdit *Second;
    TWinControl *Refused = nullptr;
    int FirstEnters = 0;
};

void FocusAndSettle(TWinControl *C)
{
    C->SetFocus();
    SimulatedInput::Settle();
}

} // namespace

TEST(FormFocus, TheFormKnowsWhichControlHasItsFocus)
{
    FocusForm F;
    F.Show();
    ASSERT_TRUE(SimulatedInput::ActivateAndWait(&F));
    EXPECT_EQ(GetParentForm(F.Second), &F) << "through the group box";
    EXPECT_EQ(GetParentForm(&F), &F);
    TEdit Loose(nullptr);
    EXPECT_EQ(GetParentForm(&Loose), nullptr);

    FocusAndSettle(F.First);
    ASSERT_TRUE(F.First->Focused());
    EXPECT_EQ(F.ActiveControl(), F.First);
    FocusAndSettle(F.Second);
    EXPECT_EQ(F.ActiveControl(), F.Second);

    // A control of another form is not this form's to hold.
    EXPECT_FALSE(F.SetFocusedControl(&Loose));
    EXPECT_EQ(F.ActiveControl(), F.Second);

    // The active control leaving the form, alone or with its parent, is
    // forgotten rather than left dangling (the focus may pass on to the
    // first edit).
    F.Second->SetParent(nullptr);
    EXPECT_TRUE(F.ActiveControl() == nullptr || F.ActiveControl() == F.First);
    F.Second->SetParent(F.Box);
    FocusAndSettle(F.Second);
    EXPECT_EQ(F.ActiveControl(), F.Second);
    delete F.Box; // frees the edit inside with it
    F.Box = nullptr;
    F.Second = nullptr;
    EXPECT_TRUE(F.ActiveControl() == nullptr || F.ActiveControl() == F.First);
    FocusAndSettle(F.First);
    EXPECT_EQ(F.ActiveControl(), F.First);
}

TEST(FormFocus, AControlLeavingTheFormIsForgotten)
{
    // Unshown, so that no focus passes on by itself.
    FocusForm F;
    ASSERT_TRUE(F.SetFocusedControl(F.Second));
    F.Second->SetParent(nullptr);
    EXPECT_EQ(F.ActiveControl(), nullptr);
    F.Second->SetParent(F.Box);
    ASSERT_TRUE(F.SetFocusedControl(F.Second));
    F.Box->SetParent(nullptr); // with what it holds
    EXPECT_EQ(F.ActiveControl(), nullptr);
    F.Box->SetParent(&F);
    ASSERT_TRUE(F.SetFocusedControl(F.Second));
    delete F.Box;
    EXPECT_EQ(F.ActiveControl(), nullptr);
    ASSERT_TRUE(F.SetFocusedControl(&F));
    EXPECT_EQ(F.ActiveControl(), nullptr) << "the form itself is no active control";
}

TEST(FormFocus, ARefusedControlIgnoresItsFocusMessage)
{
    FocusForm F;
    F.Show();
    ASSERT_TRUE(SimulatedInput::ActivateAndWait(&F));
    FocusAndSettle(F.Second);
    F.FirstEnters = 0; // the activation may have entered it
    F.Refused = F.First;
    FocusAndSettle(F.First);
    EXPECT_EQ(F.FirstEnters, 0) << "no enter for a refused control";
    EXPECT_EQ(F.ActiveControl(), F.Second);
    F.Refused = nullptr;
    FocusAndSettle(F.Second);
    FocusAndSettle(F.First);
    EXPECT_EQ(F.FirstEnters, 1);
    EXPECT_EQ(F.ActiveControl(), F.First);
}

TEST(Ctl3D, ControlsFollowTheirParentsLookUntilGivenTheirOwn)
{
    FocusForm F;
    EXPECT_TRUE(F.Ctl3D());
    EXPECT_TRUE(F.Second->Ctl3D() && F.Second->ParentCtl3D());
    F.SetCtl3D(false);
    EXPECT_FALSE(F.Box->Ctl3D()) << "the child";
    EXPECT_FALSE(F.Second->Ctl3D()) << "and the child's child";
    EXPECT_TRUE(F.Second->ParentCtl3D());

    F.Second->SetCtl3D(true);
    EXPECT_FALSE(F.Second->ParentCtl3D()) << "its own look stops the following";
    F.SetCtl3D(true);
    F.SetCtl3D(false);
    EXPECT_TRUE(F.Second->Ctl3D());
    F.Second->SetParentCtl3D(true);
    EXPECT_FALSE(F.Second->Ctl3D()) << "following again takes the parent's";

    // A control placed on a parent takes the parent's look.
    TEdit Placed(nullptr);
    EXPECT_TRUE(Placed.Ctl3D());
    Placed.SetParent(F.Box);
    EXPECT_FALSE(Placed.Ctl3D());
    Placed.SetParent(nullptr);
}
