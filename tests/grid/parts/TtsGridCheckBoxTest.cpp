// The in-cell check box: its picture strip, toggling by mouse and space bar
// as a user gives them, undo, values, program pictures and painting through
// the shared off-screen canvas.
#include "grid/parts/TtsGridCheckBox.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Tests the check box in two halves. The picture strip is probed at single pixels and then
// compared whole with a second strip that RecipeStrip draws from plain lines and frames. The
// fixture puts a real box on a form and drives it with simulated mouse and keys, while its
// handlers record changes and clicks and can refuse an edit. The later tests render into bitmaps
// and look for colours at known places. The clock and the key states are global, so the fixture
// sets them up and gives them back around each test.
constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Silver = 0xC0C0C0;

// A check box 40 by 20 focused on a form; the clock stopped.
class CheckBox : public ::testing::Test
{
protected:
    // The order matters at the end: the form is shown before the box takes the focus, and Settle
    // runs last so that a test starts with that input already dealt with.
    CheckBox()
    {
        Clock::Set(10000);
        Form.SetBounds(0, 0, 120, 80);
        Box.SetParent(&Form);
        Box.SetBounds(0, 0, 40, 20);
        // Keeps only the Edited flag of each report, so the length of Changes counts the reports
        // and each entry tells whether it was an edit.
        Box.OnChanged = [this](TObject *, bool Edited, bool, int32_t) {
            Changes.push_back(Edited);
        };
        // RefuseEdit is read at each call, so a test can switch between refusing and allowing in
        // the middle.
        Box.OnEdit = [this](TObject *, bool &Cancel) { Cancel = RefuseEdit; };
        Box.OnClick = [this](TObject *) { ++Clicks; };
        Form.Show();
        Box.SetFocus();
        SimulatedInput::Settle();
    }
    // Key states and the stopped clock outlive the fixture; left as they are, they would leak into
    // the next test.
    ~CheckBox() override
    {
        KeyStates::Reset();
        Clock::Release();
    }

    // Presses further apart than a double click.
    void Press(int X = 20, int Y = 10)
    {
        Clock::Advance(GetDoubleClickTime() + 1);
        SimulatedInput::MouseDown(&Box, X, Y);
    }
    void Release(int X = 20, int Y = 10) { SimulatedInput::MouseUp(&Box, X, Y); }
    void MoveTo(int X, int Y) { SimulatedInput::MouseMove(&Box, X, Y, true); }
    // The press is always at the default point in the middle; X and Y only say where the mouse is
    // let go.
    void ClickAt(int X = 20, int Y = 10)
    {
        Press();
        MoveTo(X, Y);
        Release(X, Y);
    }
    // Keys are sent to the form and reach the box because it has the focus.
    void Space() { SimulatedInput::Key(&Form, VK_SPACE); }

    // Declared before Box, so the box is destroyed first, while its parent still exists.
    TForm Form{nullptr};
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
    // 234 is 18 pictures of 13 rows: nine looks, then the same nine pressed. Three styles follow
    // one another, NT, 95 and flat, each as checked, unchecked and grayed.
    EXPECT_EQ(Strip->Height(), 234);
    TCanvas *C = Strip->Canvas();
    struct Probe
    {
        const char *What;
        int K, X, Y;
        TColor Colour;
    };
    // K is the picture's number, and X and Y count from its own corner. The pressed copy of look K
    // is K + 9, so 95 unchecked is 4 and its pressed look 13, whose pixel (6, 6) lies in strip row
    // 13 * 13 + 6 = 175.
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

// The strip drawn again here from the line recipes, pixel by pixel: the
// test's own lines and frames on a plain array of colours.
class RecipeStrip
{
public:
    static constexpr int W = 13;
    static constexpr int H = 234;

    // The flat pictures get no fill of their own, so the paper inside them is this white.
    RecipeStrip() { Pixels.fill(White); }

    TColor At(int X, int Y) const { return Pixels[static_cast<size_t>(Y * W + X)]; }
    void Set(int X, int Y, TColor Colour)
    {
        // X needs its own check: X = 13 would otherwise land on the first pixel of the next row.
        if (X >= 0 && X < W && Y >= 0 && Y < H)
            Pixels[static_cast<size_t>(Y * W + X)] = Colour;
    }
    // Right and bottom are not included, as with a TRect.
    void Fill(int L, int T, int R, int B, TColor Colour)
    {
        for (int Y = T; Y < B; ++Y)
            for (int X = L; X < R; ++X)
                Set(X, Y, Colour);
    }
    // From the first point up to, not including, the second; the recipes
    // only draw straight and 45-degree lines.
    void Line(int X1, int Y1, int X2, int Y2, TColor Colour)
    {
        const int DX = X2 - X1, DY = Y2 - Y1;
        // The longer side gives the number of steps. From (3, 44) to (5, 46) that is 2, which sets
        // (3, 44) and (4, 45). Equal end points draw nothing.
        const int N = std::max(std::abs(DX), std::abs(DY));
        // ASSERT_TRUE only leaves this function, and it needs a void one. The strip is then still
        // built to the end, but the test already counts as failed.
        ASSERT_TRUE(DX == 0 || DY == 0 || std::abs(DX) == std::abs(DY))
            << X1 << "," << Y1 << " to " << X2 << "," << Y2;
        for (int I = 0; I < N; ++I)
            Set(X1 + I * (DX > 0) - I * (DX < 0), Y1 + I * (DY > 0) - I * (DY < 0), Colour);
    }
    // A one-pixel ring: top and left in one colour, bottom and right (with
    // the far corners) in the other.
    void Ring(int L, int T, int R, int B, TColor TopLeft, TColor BottomRight)
    {
        // The top row stops before R - 1 and the left column before B - 1, which leaves those two
        // corners to the second colour.
        Fill(L, T, R - 1, T + 1, TopLeft);
        Fill(L, T, L + 1, B - 1, TopLeft);
        Fill(L, B - 1, R, B, BottomRight);
        Fill(R - 1, T, R, B, BottomRight);
    }

private:
    std::array<TColor, W * H> Pixels{};
};

RecipeStrip BuildRecipeStrip()
{
    RecipeStrip S;
    const TColor Gray = 0x808080;
    // Two nested rings and a white field of 9 by 9 pixels, columns 2 to 10. ColorToRGB turns the
    // system colours into real ones, since the strip is compared by pixel values.
    auto Sunken = [&](int K) {
        const int T = 13 * K;
        S.Ring(0, T, 13, T + 13, ColorToRGB(clBtnShadow), ColorToRGB(clBtnHighlight));
        S.Ring(1, T + 1, 12, T + 12, ColorToRGB(cl3DDkShadow), ColorToRGB(cl3DLight));
        S.Fill(2, T + 2, 11, T + 11, White);
    };
    // In is the distance from the picture's edge: 0 for the normal frame, 1 for the extra frame of
    // a pressed one.
    auto Frame = [&](int K, int In) {
        S.Ring(In, 13 * K + In, 13 - In, 13 * K + 13 - In, Black, Black);
    };
    // Three equal ticks, each one pixel below the last, make the mark three pixels thick. For K =
    // 3 the first goes from (3, 44) down to (5, 46) and then up towards (10, 41), whose end pixel
    // is not drawn.
    auto Mark95 = [&](int K, TColor Colour) {
        const int L = 2, T = 13 * K + 2, R = 11, B = 13 * K + 11;
        for (auto [A, Bb] : {std::pair{3, 4}, std::pair{4, 3}, std::pair{5, 2}}) {
            S.Line(L + 1, T + A, R - 6, B - Bb, Colour);
            S.Line(R - 6, B - Bb, R - 1, T + A - 3, Colour);
        }
    };
    for (int K : {0, 1, 2, 3, 4, 5})
        Sunken(K);
    {
        // NT checked: two diagonals of three lines each. The falling ones aim at R - 1 and the
        // rising ones at L, both one past the last pixel drawn, so the cross fills columns 3 to 9.
        const int L = 2, T = 2, R = 11, B = 11;
        S.Line(L + 1, T + 1, R - 1, B - 1, Black);
        S.Line(L + 2, T + 1, R - 1, B - 2, Black);
        S.Line(L + 1, T + 2, R - 2, B - 1, Black);
        S.Line(R - 2, T + 1, L, B - 1, Black);
        S.Line(R - 3, T + 1, L, B - 2, Black);
        S.Line(R - 2, T + 2, L + 1, B - 1, Black);
    }
    {
        // NT grayed: diagonals two pixels apart give a checkerboard over the 7 by 7 pixels in the
        // middle. The round with Bb = 0 draws the main diagonal again, which changes nothing.
        const int L = 2, T = 26 + 2, R = 11, B = 26 + 11;
        S.Line(L + 1, T + 1, R - 1, B - 1, Black);
        for (int Bb = 0; Bb <= 6; Bb += 2) {
            S.Line(L + Bb + 1, T + 1, R - 1, B - Bb - 1, Black);
            S.Line(L + 1, T + Bb + 1, R - Bb - 1, B - 1, Black);
        }
    }
    Mark95(3, Black);
    {
        // 95 grayed: the silver checkerboard must come before the mark, or it would overwrite
        // every other pixel of it. At Bb = 8 both lines have equal ends and draw nothing.
        const int L = 2, T = 65 + 2, R = 11, B = 65 + 11;
        for (int Bb = 0; Bb <= 8; Bb += 2) {
            S.Line(L + Bb + 1, T, R, B - Bb - 1, Silver);
            S.Line(L, T + Bb + 1, R - Bb - 1, B, Silver);
        }
        Mark95(5, Gray);
    }
    Frame(6, 0);
    // Each diagonal leaves out its last pixel, (12, 90) and (12, 78), but the frame has already
    // set those corners black.
    S.Line(0, 78, 12, 90, Black);
    S.Line(0, 90, 12, 78, Black);
    Frame(7, 0);
    Frame(8, 0);
    // Flat grayed: diagonals at odd distances from the main one, which itself stays white between
    // the corners of the frame.
    for (int Bb = 0; Bb <= 10; Bb += 2) {
        S.Line(Bb + 1, 104, 13, 116 - Bb, Black);
        S.Line(0, 104 + Bb + 1, 12 - Bb, 117, Black);
    }
    // The pressed looks: the 3D pictures with white turned silver inside
    // their outer ring, the flat ones with a second frame inside.
    for (int K = 0; K < 9; ++K) {
        for (int Y = 0; Y < 13; ++Y)
            for (int X = 0; X < 13; ++X) {
                const TColor C = S.At(X, 13 * K + Y);
                // The outer ring is left out so that its highlight edge keeps its colour even
                // where that colour is white.
                const bool Inside = X > 0 && X < 12 && Y > 0 && Y < 12;
                S.Set(X, 13 * (K + 9) + Y, K < 6 && Inside && C == White ? Silver : C);
            }
        // Comes after the copy, which would otherwise overwrite the second frame.
        if (K >= 6)
            Frame(K + 9, 1);
    }
    return S;
}

TEST(CheckBoxPictures, TheStripEqualsOneDrawnFromTheLineRecipes)
{
    TtsGridCheckBox::CreateCheckBoxBitmaps();
    const TBitmap *Strip = TtsGridCheckBox::CheckBoxBitmaps();
    ASSERT_NE(Strip, nullptr);
    ASSERT_EQ(Strip->Width(), RecipeStrip::W);
    ASSERT_EQ(Strip->Height(), RecipeStrip::H);
    const RecipeStrip Want = BuildRecipeStrip();
    for (int Y = 0; Y < RecipeStrip::H; ++Y)
        for (int X = 0; X < RecipeStrip::W; ++X) {
            // Only the three colour bytes are compared; the top byte of the drawn pixel is masked
            // off.
            const TColor Got = Strip->Pixel(X, Y) & 0xFFFFFF;
            if (Got == Want.At(X, Y))
                continue;
            // Reached at the first difference only: both strips are saved for comparing by eye,
            // and FAIL then leaves the test.
            TBitmap Expected(RecipeStrip::W, RecipeStrip::H);
            for (int V = 0; V < RecipeStrip::H; ++V)
                for (int U = 0; U < RecipeStrip::W; ++U)
                    Expected.Canvas()->SetPixel(U, V, Want.At(U, V));
            Strip->SaveToPng("checkbox_strip_drawn.png");
            Expected.SaveToPng("checkbox_strip_recipe.png");
            FAIL() << "first difference at (" << X << ", " << Y << "), picture " << Y / 13
                   << " row " << Y % 13 << ": drawn 0x" << std::hex << Got << ", recipe 0x"
                   << Want.At(X, Y) << std::dec
                   << "; both strips saved as checkbox_strip_drawn.png and "
                      "checkbox_strip_recipe.png";
        }
}

TEST_F(CheckBox, ClicksStepThroughTheStates)
{
    struct Case
    {
        bool AllowGrayed;
        std::vector<TCheckBoxState> After;
    };
    // Both rows start from 0, unchecked. With grayed allowed the cycle has three steps, so the
    // fourth click is back at checked; without it the state just alternates.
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
    // Two calls of SetValue and two rounds of four clicks. SetAllowGrayed adds no report, or the
    // sum would not be 10.
    EXPECT_EQ(Changes.size(), 2u + 8u) << "each set and each toggle is reported";
}

TEST_F(CheckBox, AReleaseOutsideTheBoxDoesNotToggle)
{
    struct Case
    {
        int X, Y;
        bool Toggles;
    };
    // The limits for a box of 40 by 20. On the right and at the bottom the first pixel outside
    // already misses, but on the left three pixels outside still count: -3 toggles and -4 does
    // not.
    const std::vector<Case> Cases = {
        {-3, 10, true},  {-4, 10, false}, {39, 10, true},
        {40, 10, false}, {20, 19, true},  {20, 20, false},
    };
    for (const Case &C : Cases) {
        Box.SetValue(Variant(int32_t{0}));
        Press();
        EXPECT_TRUE(Box.PressedInside());
        MoveTo(C.X, C.Y);
        // The pressed look follows the mouse while the button is down, and the release then
        // toggles exactly when that look was showing.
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
    SimulatedInput::KeyDown(&Form, VK_SPACE);
    SimulatedInput::Key(&Form, 'A', 'a');
    EXPECT_EQ(Typed, 0);
    SimulatedInput::KeyUp(&Form, VK_SPACE);
    SimulatedInput::Key(&Form, 'A', 'a');
    EXPECT_EQ(Typed, 'a');
    EXPECT_EQ(Box.GetState(), cbUnchecked);

    // Without KeyEdit the user cannot change it at all.
    RefuseEdit = false;
    // Refusal is switched off just before, so KeyEdit alone must stop both the mouse and the space
    // bar.
    Box.KeyEdit = false;
    ClickAt();
    Space();
    EXPECT_EQ(Box.GetState(), cbUnchecked);
}

TEST_F(CheckBox, TheSpaceBarPressesAndToggles)
{
    SimulatedInput::KeyDown(&Form, VK_SPACE);
    EXPECT_TRUE(Box.SpaceHeld());
    EXPECT_TRUE(Box.CheckBoxMasked()) << "pressed look while the key is held";
    // A second key-down before the key goes up must not toggle again: the one release gives one
    // click and one change.
    SimulatedInput::KeyDown(&Form, VK_SPACE, ' ', true);
    SimulatedInput::KeyUp(&Form, VK_SPACE);
    EXPECT_FALSE(Box.SpaceHeld());
    EXPECT_EQ(Box.GetState(), cbChecked);
    EXPECT_EQ(Clicks, 1);
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_TRUE(Changes[0]) << "reported as an edit";
    EXPECT_TRUE(Box.IsEditKey(' '));
    EXPECT_FALSE(Box.IsEditKey('x'));
}

// Four clicks lead from checked through grayed, unchecked and checked to grayed. An undo that
// works gives back the checked state that SetValue put there; a refused undo or a plain Z leaves
// grayed.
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
        // Setting a value by program gives each round a fresh starting point, so toggles of the
        // round before play no part.
        Box.SetValue(Variant(int32_t{cbChecked}));
        Box.OnUndoChanged = [&](TObject *, bool, bool &Cancel) { Cancel = C.Refuse; };
        ClickAt(); // grayed
        ClickAt(); // unchecked
        ClickAt(); // checked
        ClickAt(); // grayed
        SimulatedInput::KeyWith(&Form, C.Ctrl ? TShiftState(ssCtrl) : TShiftState(), C.Key,
                                C.Key == 'Z' && !C.Ctrl ? 'z' : '\0');
        EXPECT_EQ(Box.GetState(), C.Want) << C.Name;
    }
}

TEST_F(CheckBox, CheckBoxValuesStandForTheStates)
{
    // The texts stand in the order checked, unchecked, grayed, which is not the numeric order of
    // the states.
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

    // Without texts the value is read as the state's number again.
    Box.SetCheckBoxValues("");
    Box.SetValue(Variant(int32_t{7}));
    EXPECT_EQ(Box.GetState(), cbGrayed) << "a number past the states shows grayed";
    uint32_t Mode = 0;
    TRect Source;
    EXPECT_EQ(Box.GetCheckBoxBitmap(Box.GetState(), Mode, Source, false),
              TtsGridCheckBox::CheckBoxBitmaps());
    // Picture 5 is the grayed look of the 95 style, the style this box has without being given
    // one.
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
    // NT comes last, and the check after the removal relies on it: the unchecked picture it
    // expects is number 1 of the strip.
    for (TtsGridCheckBoxStyle Style : {cbFlat, cbWin95, cbWinNT}) {
        Box.SetCheckBoxStyle(Style);
        uint32_t Mode = 0;
        TRect Source;
        TBitmap *Used = Box.GetCheckBoxBitmap(cbUnchecked, Mode, Source, false);
        ASSERT_NE(Used, TtsGridCheckBox::CheckBoxBitmaps());
        // Twice the picture's own 9 rows; the source rectangle below takes the upper half.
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
    // The same white pixel of the strip gives two results: in the flat style it takes the brush
    // colour set below, in the 3D styles it stays white.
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

// Saves the picture at 160 x 80, large enough to look at.
void SaveEnlarged(const TBitmap &I, const char *Path)
{
    TBitmap Large(160, 80);
    Large.Canvas()->StretchDraw(TRect{0, 0, 160, 80}, &I);
    Large.SaveToPng(Path);
}

// Both corners are included, unlike in a TRect.
bool HasPixel(const TBitmap &I, int X0, int Y0, int X1, int Y1, TColor Colour)
{
    for (int Y = Y0; Y <= Y1; ++Y)
        for (int X = X0; X <= X1; ++X)
            if (I.Pixel(X, Y) == Colour)
                return true;
    return false;
}

TEST_F(CheckBox, PaintsThroughTheSharedCanvasWithThePressedLook)
{
    Box.SetColor(0x00FFFF);
    Box.Show();
    Box.Invalidate();
    // Update paints at once, so the window image read below already shows the new colour.
    Box.Update();
    EXPECT_TRUE(Box.CanvasPrepared());
    const std::unique_ptr<TBitmap> Up = Box.CopyWindowImage();
    EXPECT_TRUE(HasPixel(*Up, 0, 0, 5, 19, 0x00FFFF)) << "the control's colour around the box";
    // Columns 14 to 22 and rows 5 to 13 are the picture's 9 by 9 inside: it lies at (12, 3) and
    // its two rings take 2 pixels. The rings are kept out because their own colours could be
    // mistaken for the pressed silver.
    EXPECT_TRUE(HasPixel(*Up, 14, 5, 22, 13, White));
    EXPECT_FALSE(HasPixel(*Up, 14, 5, 22, 13, Silver));
    SaveEnlarged(*Up, "checkbox_unchecked.png");

    Press();
    Box.Update();
    EXPECT_TRUE(HasPixel(*Box.CopyWindowImage(), 14, 5, 22, 13, Silver)) << "pressed while held";
    Release();
    Box.Update();
    const std::unique_ptr<TBitmap> Checked = Box.CopyWindowImage();
    EXPECT_TRUE(HasPixel(*Checked, 13, 5, 23, 14, Black)) << "the check mark";
    EXPECT_FALSE(HasPixel(*Checked, 14, 5, 22, 13, Silver));
    SaveEnlarged(*Checked, "checkbox_checked.png");
}

} // namespace
