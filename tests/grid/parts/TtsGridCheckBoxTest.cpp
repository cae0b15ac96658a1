// The in-cell check box: its picture strip, toggling by mouse and space bar
// through the messages real input sends, undo, values, program pictures and
// painting through the shared off-screen canvas.
#include "grid/parts/TtsGridCheckBox.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/VirtualKeys.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Silver = 0xC0C0C0;

intptr_t At(int X, int Y) { return (static_cast<intptr_t>(Y & 0xFFFF) << 16) | (X & 0xFFFF); }

class CheckBox : public ::testing::Test
{
protected:
    CheckBox()
    {
        Box.SetBounds(0, 0, 40, 20);
        Box.OnChanged = [this](TObject *, bool Edited, bool, int32_t) {
            Changes.push_back(Edited);
        };
        Box.OnEdit = [this](TObject *, bool &Cancel) { Cancel = RefuseEdit; };
        Box.OnClick = [this](TObject *) { ++Clicks; };
    }
    ~CheckBox() override { KeyStates::Reset(); }

    void Press(int X = 20, int Y = 10) { Box.Perform(WM_LBUTTONDOWN, MK_LBUTTON, At(X, Y)); }
    void Release(int X = 20, int Y = 10) { Box.Perform(WM_LBUTTONUP, 0, At(X, Y)); }
    void ClickAt(int X = 20, int Y = 10)
    {
        Press();
        Box.Perform(WM_MOUSEMOVE, MK_LBUTTON, At(X, Y));
        Release(X, Y);
    }
    void Space()
    {
        Box.Perform(WM_KEYDOWN, VK_SPACE);
        Box.Perform(WM_CHAR, ' ');
        Box.Perform(WM_KEYUP, VK_SPACE);
    }

    TtsGridCheckBox Box{nullptr};
    std::vector<bool> Changes;
    bool RefuseEdit = false;
    int Clicks = 0;
};

TEST(CheckBoxPictures, TheStripHoldsNineLooksAndTheirPressedCopies)
{
    TtsGridCheckBox::CreateCheckBoxBitmaps();
    TBitmap *Strip = TtsGridCheckBox::CheckBoxBitmaps();
    ASSERT_NE(Strip, nullptr);
    EXPECT_EQ(Strip->Width(), 13);
    EXPECT_EQ(Strip->Height(), 234);
    TCanvas *C = Strip->Canvas();
    struct Probe
    {
        const char *What;
        int K, X, Y;
        TColor Colour;
    };
    const std::vector<Probe> Probes = {
        {"NT checked: the cross", 0, 3, 3, Black},
        {"NT checked: the other stroke", 0, 9, 3, Black},
        {"NT unchecked: white inside", 1, 6, 6, White},
        {"95 checked: the mark's start", 3, 3, 5, Black},
        {"95 checked: white beside the mark", 3, 8, 3, White},
        {"95 grayed: gray mark", 5, 3, 5, 0x808080},
        {"flat checked: the diagonal", 6, 6, 6, Black},
        {"flat unchecked: its frame", 7, 0, 6, Black},
        {"flat unchecked: paper inside", 7, 6, 6, White},
        {"95 unchecked pressed: silver inside", 13, 6, 6, Silver},
        {"95 checked pressed: the mark stays", 12, 3, 5, Black},
        {"flat unchecked pressed: frame one pixel in", 16, 1, 6, Black},
    };
    for (const Probe &P : Probes)
        EXPECT_EQ(C->Pixel(P.X, 13 * P.K + P.Y), P.Colour) << P.What;
}

TEST_F(CheckBox, ClicksStepThroughTheStates)
{
    struct Case
    {
        bool AllowGrayed;
        std::vector<TCheckBoxState> After;
    };
    const std::vector<Case> Cases = {
        {true, {cbChecked, cbGrayed, cbUnchecked, cbChecked}},
        {false, {cbChecked, cbUnchecked, cbChecked, cbUnchecked}},
    };
    for (const Case &C : Cases) {
        Box.SetAllowGrayed(C.AllowGrayed);
        Box.SetValue(Variant(int32_t{0}));
        for (TCheckBoxState Want : C.After) {
            ClickAt();
            EXPECT_EQ(Box.GetState(), Want) << C.AllowGrayed;
            EXPECT_EQ(Box.GetValue().AsInteger(), Want);
            EXPECT_FALSE(Box.MouseCapture()) << "the release lets the mouse go";
        }
    }
    EXPECT_EQ(Changes.size(), 2u + 8u) << "each set and each toggle is reported";
}

TEST_F(CheckBox, AReleaseOutsideTheBoxDoesNotToggle)
{
    struct Case
    {
        int X, Y;
        bool Toggles;
    };
    const std::vector<Case> Cases = {
        {-3, 10, true},  {-4, 10, false}, {39, 10, true},
        {40, 10, false}, {20, 19, true},  {20, 20, false},
    };
    for (const Case &C : Cases) {
        Box.SetValue(Variant(int32_t{0}));
        Press();
        EXPECT_TRUE(Box.PressedInside());
        Box.Perform(WM_MOUSEMOVE, MK_LBUTTON, At(C.X, C.Y));
        EXPECT_EQ(Box.PressedInside(), C.Toggles) << C.X << "," << C.Y;
        Release(C.X, C.Y);
        EXPECT_EQ(Box.GetState(), C.Toggles ? cbChecked : cbUnchecked) << C.X << "," << C.Y;
    }
}

TEST_F(CheckBox, ARefusedEditGivesNoPressedLookAndNoToggle)
{
    RefuseEdit = true;
    Press();
    EXPECT_FALSE(Box.PressedInside());
    Release();
    EXPECT_EQ(Box.GetState(), cbUnchecked);

    // After a refused space the keys are swallowed until the space goes up.
    char Typed = 0;
    Box.OnKeyPress = [&](TObject *, char &Key) { Typed = Key; };
    Box.Perform(WM_CHAR, ' ');
    Box.Perform(WM_CHAR, 'a');
    EXPECT_EQ(Typed, 0);
    Box.Perform(WM_KEYUP, VK_SPACE);
    Box.Perform(WM_CHAR, 'a');
    EXPECT_EQ(Typed, 'a');
    EXPECT_EQ(Box.GetState(), cbUnchecked);

    // Without KeyEdit the user cannot change it at all.
    RefuseEdit = false;
    Box.KeyEdit = false;
    ClickAt();
    Space();
    EXPECT_EQ(Box.GetState(), cbUnchecked);
}

TEST_F(CheckBox, TheSpaceBarPressesAndToggles)
{
    Box.Perform(WM_KEYDOWN, VK_SPACE);
    Box.Perform(WM_CHAR, ' ');
    EXPECT_TRUE(Box.SpaceHeld());
    EXPECT_TRUE(Box.CheckBoxMasked()) << "pressed look while the key is held";
    Box.Perform(WM_KEYDOWN, VK_SPACE); // repeat
    Box.Perform(WM_KEYUP, VK_SPACE);
    EXPECT_FALSE(Box.SpaceHeld());
    EXPECT_EQ(Box.GetState(), cbChecked);
    EXPECT_EQ(Clicks, 1);
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_TRUE(Changes[0]) << "reported as an edit";
    EXPECT_TRUE(Box.IsEditKey(' '));
    EXPECT_FALSE(Box.IsEditKey('x'));
}

TEST_F(CheckBox, UndoGivesBackTheValueBeforeTheFirstToggle)
{
    struct Case
    {
        const char *Name;
        uint16_t Key;
        bool Ctrl;
        bool Refuse;
        TCheckBoxState Want;
    };
    const std::vector<Case> Cases = {
        {"Escape", VK_ESCAPE, false, false, cbChecked},
        {"Ctrl+Z", 'Z', true, false, cbChecked},
        {"refused", VK_ESCAPE, false, true, cbGrayed},
        {"Z alone", 'Z', false, false, cbGrayed},
    };
    for (const Case &C : Cases) {
        Box.SetAllowGrayed(true);
        Box.SetValue(Variant(int32_t{cbChecked}));
        Box.OnUndoChanged = [&](TObject *, bool, bool &Cancel) { Cancel = C.Refuse; };
        ClickAt(); // grayed
        ClickAt(); // unchecked
        ClickAt(); // checked
        ClickAt(); // grayed
        KeyStates::SetDown(VK_CONTROL, C.Ctrl);
        Box.Perform(WM_KEYDOWN, C.Key);
        KeyStates::SetDown(VK_CONTROL, false);
        EXPECT_EQ(Box.GetState(), C.Want) << C.Name;
    }
}

TEST_F(CheckBox, CheckBoxValuesStandForTheStates)
{
    Box.SetCheckBoxValues("Yes|No|Maybe");
    Box.SetAllowGrayed(true);
    Box.SetValue(Variant("No"));
    EXPECT_EQ(Box.GetState(), cbUnchecked);
    ClickAt();
    EXPECT_EQ(Box.GetValue().AsString(), "Yes");
    ClickAt();
    EXPECT_EQ(Box.GetValue().AsString(), "Maybe");
    Box.SetCheckBoxState(cbChecked);
    EXPECT_EQ(Box.GetValue().AsString(), "Yes");

    Box.SetCheckBoxValues("");
    Box.SetValue(Variant(int32_t{7}));
    EXPECT_EQ(Box.GetState(), cbGrayed) << "a number past the states shows grayed";
    uint32_t Mode = 0;
    TRect Source;
    EXPECT_EQ(Box.GetCheckBoxBitmap(Box.GetState(), Mode, Source, false),
              TtsGridCheckBox::CheckBoxBitmaps());
    EXPECT_EQ(Source.Top, 5 * 13);

    // A refused change leaves the value.
    Box.OnCanChange = [](TObject *, bool, bool &Cancel) { Cancel = true; };
    Box.SetValue(Variant(int32_t{1}));
    EXPECT_EQ(Box.GetState(), cbGrayed);
}

TEST_F(CheckBox, AProgramPictureShowsInEveryStyleUntilRemoved)
{
    TBitmap Picture(9, 9);
    Picture.Canvas()->Brush()->SetColor(0x0000FF);
    Picture.Canvas()->FillRect(Rect(0, 0, 9, 9));
    Box.SetCheckBoxBitmap(cbUnchecked, &Picture);
    for (TtsGridCheckBoxStyle Style : {cbFlat, cbWin95, cbWinNT}) {
        Box.SetCheckBoxStyle(Style);
        uint32_t Mode = 0;
        TRect Source;
        TBitmap *Used = Box.GetCheckBoxBitmap(cbUnchecked, Mode, Source, false);
        ASSERT_NE(Used, TtsGridCheckBox::CheckBoxBitmaps());
        EXPECT_EQ(Used->Height(), 18);
        EXPECT_EQ(Source, Rect(0, 0, 9, 9));
        EXPECT_EQ(Mode, SRCCOPY);
        EXPECT_EQ(Used->Canvas()->Pixel(4, 4), 0x0000FF);
    }
    Box.SetCheckBoxBitmap(cbUnchecked, nullptr);
    uint32_t Mode = 0;
    TRect Source;
    EXPECT_EQ(Box.GetCheckBoxBitmap(cbUnchecked, Mode, Source, false),
              TtsGridCheckBox::CheckBoxBitmaps());
    EXPECT_EQ(Source.Top, 13 * 1) << "the NT style's own unchecked picture";
}

TEST_F(CheckBox, FlatPicturesTakeTheBackgroundAndThe3DOnesKeepWhite)
{
    struct Case
    {
        TtsGridCheckBoxStyle Style;
        TColor Inside;
    };
    for (const Case &C : {Case{cbFlat, 0x0000FF}, Case{cbWin95, White}, Case{cbWinNT, White}}) {
        Box.SetCheckBoxStyle(C.Style);
        TBitmap Target(40, 20);
        TCanvas *Canvas = Target.Canvas();
        Canvas->Brush()->SetColor(0x0000FF);
        Box.DrawCheck(Canvas, Rect(0, 0, 40, 20), false);
        // The picture lies one pixel left of the centre: x 12..24, y 3..15.
        EXPECT_EQ(Canvas->Pixel(18, 9), C.Inside) << int(C.Style);
        EXPECT_EQ(Canvas->Pixel(2, 9), 0x0000FF) << "the background around it";
    }
}

bool HasPixel(const QImage &I, int X0, int Y0, int X1, int Y1, TColor Colour)
{
    uint32_t Want =
        0xFF000000u | ((Colour & 0xFF) << 16) | (Colour & 0xFF00) | ((Colour >> 16) & 0xFF);
    for (int Y = Y0; Y <= Y1; ++Y)
        for (int X = X0; X <= X1; ++X)
            if (I.pixel(X, Y) == Want)
                return true;
    return false;
}

TEST_F(CheckBox, PaintsThroughTheSharedCanvasWithThePressedLook)
{
    Box.SetColor(0x00FFFF);
    Box.Show();
    Box.Invalidate();
    Box.Update();
    EXPECT_TRUE(Box.CanvasPrepared());
    const QImage &Up = Box.WindowImage();
    EXPECT_TRUE(HasPixel(Up, 0, 0, 5, 19, 0x00FFFF)) << "the control's colour around the box";
    EXPECT_TRUE(HasPixel(Up, 14, 5, 22, 13, White));
    EXPECT_FALSE(HasPixel(Up, 14, 5, 22, 13, Silver));
    Up.scaled(160, 80).save("checkbox_unchecked.png");

    Press();
    Box.Update();
    EXPECT_TRUE(HasPixel(Box.WindowImage(), 14, 5, 22, 13, Silver)) << "pressed while held";
    Release();
    Box.Update();
    const QImage &Checked = Box.WindowImage();
    EXPECT_TRUE(HasPixel(Checked, 13, 5, 23, 14, Black)) << "the check mark";
    EXPECT_FALSE(HasPixel(Checked, 14, 5, 22, 13, Silver));
    Checked.scaled(160, 80).save("checkbox_checked.png");
}

} // namespace
