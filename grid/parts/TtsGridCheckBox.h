#pragma once
// The self-drawn check box the grid lays over a current check-box cell. It
// keeps a state (unchecked, checked, grayed) with the cell value that
// stands for it, toggles on a click or the space bar with a pressed look
// while the button or key is held, undoes its changes with Escape or
// Ctrl+Z, and draws one of nine built-in pictures (three styles, three
// states) or a picture of the program's. The built-in pictures are drawn
// once per process into one strip, which also serves for painting check-box
// cells that are not current.
#include "grid/parts/TtsGridControl.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCheckBoxState.h"
#include "platform/vcl/Variant.h"

#include <array>
#include <cstdint>
#include <memory>

enum TtsGridCheckBoxStyle : uint8_t { cbFlat, cbWin95, cbWinNT };

class TtsGridCheckBox : public TtsGridControl
{
public:
    explicit TtsGridCheckBox(TComponent *AOwner);
    ~TtsGridCheckBox() override;

    // The strip of built-in pictures: 18 pictures of 13 x 13 stacked, the
    // nine normal ones (NT, 95, flat; checked, unchecked, grayed each)
    // followed by their pressed looks. Made by the first check box.
    static constexpr int32_t PictureSize = 13;
    static TBitmap *CheckBoxBitmaps();
    static void CreateCheckBoxBitmaps();
    // The grid unit's shut-down frees the strip.
    static void DeleteCheckBoxBitmaps();
    // The built-in picture of a style for a state, unpressed: the strip,
    // the part of it that shows the state and how to copy it. A check-box
    // cell that no check box stands over is drawn with it.
    static TBitmap *BuiltInCheckBoxBitmap(TtsGridCheckBoxStyle Style, TCheckBoxState State,
                                          uint32_t &CopyMode, TRect &SourceRect);

    TCheckBoxState GetState() const { return FState; }
    const Variant &GetValue() const { return FValue; }
    // Change the value when the grid allows a change (a program's) or an
    // edit (the user's).
    void SetValue(const Variant &Value);
    void SetCheckBoxState(TCheckBoxState State);
    void SetEditValue(const Variant &Value, bool Flag);
    void SetEditCheckBoxState(TCheckBoxState State, bool Flag);

    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    const AnsiString &GetCheckBoxValues() const { return FCheckBoxValues; }
    void SetCheckBoxValues(const AnsiString &Value) { FCheckBoxValues = Value; }
    TtsGridCheckBoxStyle GetCheckBoxStyle() const { return FStyle; }
    void SetCheckBoxStyle(TtsGridCheckBoxStyle Style);
    TColor GetCheckBoxMaskColor() const { return FMaskColor; }
    void SetCheckBoxMaskColor(TColor Value) { FMaskColor = Value; }
    TColor GetCheckBoxMaskToColor() const { return FMaskToColor; }
    void SetCheckBoxMaskToColor(TColor Value) { FMaskToColor = Value; }

    // The picture that shows a state: the program's picture or the strip,
    // the part of it to copy and how (the flat pictures merge with the
    // background). Pressable asks for the pressed look while it is due.
    TBitmap *GetCheckBoxBitmap(TCheckBoxState State, uint32_t &CopyMode, TRect &SourceRect,
                               bool Pressable);
    // A picture of the program's for a state (kept as a copy); none goes
    // back to the style's own picture.
    void SetCheckBoxBitmap(TCheckBoxState State, const TBitmap *Bitmap);
    // The check box's look drawn into another canvas at Rect.
    void DrawCheck(TCanvas *ACanvas, const TRect &Rect, bool Focused);
    bool CheckBoxMasked() const;
    bool IsEditKey(char Key) override;
    // Escape or Ctrl+Z: the value before the first toggle since it was set.
    bool UndoEdit(uint16_t &Key);
    // The value shown becomes the one the next undo goes back to.
    void KeepValue() { FHasUndoData = false; }
    // Drops a press in progress without toggling.
    void ResetSelectState();

    bool PressedInside() const { return FPressedInside; }
    bool SpaceHeld() const { return FSpaceHeld; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void KeyPress(char &Key) override;
    void KeyUp(uint16_t &Key, TShiftState Shift) override;
    void WMSetFocus(TWMSetFocus &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;

private:
    static TBitmap *StripPicture(int32_t Index, bool Pressed, uint32_t &CopyMode,
                                 TRect &SourceRect);
    static void AddBitmapMask(TBitmap *Bitmap, int32_t Count, int32_t Index, bool Flat, TColor From,
                              TColor To);
    void ToggleCheckBoxState();
    void SpaceKeyDown();
    void RestoreOldState();
    void SetCheckBoxValue(const Variant &Value, bool ByEdit, bool Flag);
    void ReportChange();
    int32_t &IndexOf(TCheckBoxState State);

    uint8_t FOldState = cbUnchecked;
    Variant FOldValue;
    bool FHasUndoData = false;
    // The program's pictures: checked, unchecked, grayed; each drawn over
    // twice its height, the pressed look below.
    std::array<std::unique_ptr<TBitmap>, 3> FBitmaps;
    int32_t FCheckedIndex = 3;
    int32_t FUncheckedIndex = 4;
    int32_t FGrayedIndex = 5;
    TCheckBoxState FState = cbUnchecked;
    Variant FValue{int32_t{0}};
    TColor FMaskColor = 0xFFFFFF;
    TColor FMaskToColor = 0xC0C0C0;
    TtsGridCheckBoxStyle FStyle = cbWin95;
    bool FPressedInside = false;
    bool FMouseTracking = false;
    bool FSpaceHeld = false;
    bool FSpaceRefused = false;
    bool FAllowGrayed = false;
    AnsiString FCheckBoxValues;
};
