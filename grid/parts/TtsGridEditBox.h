// The grid's own text editor, laid over a text cell. It keeps the text as
// UTF-8 bytes with CR LF line breaks and every position as a byte offset,
// steps by whole characters, lays the text out on one scrolling line or on
// wrapped lines, draws it with its selection and caret, and checks what is
// typed or pasted against the cell's length limit and picture mask. One
// level of undo brings back the text from before the edit's first change.
#pragma once

#include "grid/parts/TtsGridControl.h"
#include "grid/support/TSMask.h"
#include "grid/support/TtsIntegerList.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TPoint.h"

#include <cstdint>
#include <memory>

class TtsGridEditBox;

// The edit box's link to its mask definitions: a changed or deleted mask is
// looked up again by name on next use.
class TtsEditMaskLink : public TtsMaskLink
{
public:
    explicit TtsEditMaskLink(TtsGridEditBox *Box) : EditBox(Box) {}
    void MaskChanged(TtsMask *) override;
    void MaskDefsDeleted() override;
    TtsGridEditBox *EditBox;
};

class TtsGridEditBox : public TtsGridControl
{
public:
    explicit TtsGridEditBox(TComponent *AOwner);
    ~TtsGridEditBox() override;

    // The value as the adapter gives and takes it.
    const AnsiString &Text() const { return FText; }
    void SetText(const AnsiString &Value);
    void SetEditText(const AnsiString &Value, bool ByKey);
    void SetTextValue(const AnsiString &NewText, bool AsEdit, bool ByKey);

    // The selection: in characters for the outside, in bytes inside.
    void SelectAll();
    bool AllSelected() const { return FSelStart == 0 && FSelLength == Length(); }
    int32_t GetSelStart();
    int32_t GetSelLength();
    void SetSelStart(int32_t Chars);
    void SetSelLength(int32_t Chars);
    void SetSelByteStart(int32_t Pos);
    void SetSelByteLength(int32_t Len);
    int32_t SelByteStart() const { return FSelStart; }
    int32_t SelByteLength() const { return FSelLength; }
    AnsiString GetSelText() const { return FText.substr(FSelStart, FSelLength); }
    void SetSelText(const AnsiString &Chars);
    void TextPosToSelStart();
    int32_t CaretPos() const { return FCaretPos; }
    // The platform caret, made while the box has the focus: shown only
    // when wanted, hidden without being destroyed.
    void ShowCaret();
    void HideCaret();

    void CutToClipboard(bool ByUser) { ClipboardCut(ByUser); }
    void CopyToClipboard() { ClipboardCopy(); }
    void PasteFromClipboard(bool ByUser) { ClipboardPaste(ByUser); }

    int32_t GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t Value) { FMaxLength = Value < 0 ? 0 : Value; }
    TtsMaskDefsComponent *GetMaskDefs() const { return FMaskLink->MaskDefs(); }
    void SetMaskDefs(TtsMaskDefsComponent *Value);
    const AnsiString &GetMaskName() const { return FMaskName; }
    void SetMaskName(const AnsiString &Value);
    TtsMaskItem *GetEditMask();
    void ResetEditMask()
    {
        FEditMask = nullptr;
        FEditMaskFound = false;
    }

    int32_t LineCount() const { return FLineStarts.Count(); }
    bool IsMultiLine();
    // Draws the text and its selection into any canvas, the text rectangle
    // R with X, Y its origin.
    void DrawControl(TCanvas *ACanvas, int32_t AHeight, const TRect &R, int32_t X, int32_t Y);
    TRect GetDrawRect() const { return Rect(-LeftMargin, 0, Width(), Height()); }

    void SetAlignment(TAlignment Value) override;
    void SetVertAlignment(TtsVertAlignment Value) override;
    void SetWordWrap(TtsWordWrap Value) override;
    bool IsEditKey(char Key) override { return Key == 8 || static_cast<unsigned char>(Key) >= 32; }
    bool UndoEdit(uint16_t &Key);
    // The text shown becomes the one the next undo goes back to.
    void KeepText() { FOldTextSaved = false; }

protected:
    void Paint() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void KeyUp(uint16_t &Key, TShiftState Shift) override;
    void KeyPress(char &Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    void WMSetFocus(TWMSetFocus &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;
    void WMSize(TWMSize &Message) override;
    void WMSetCursor(TWMSetCursor &Message) override;
    void WMCopy(TWMCopy &Message) override
    {
        ClipboardCopy();
        Message.Result = 0;
    }
    void WMCut(TWMCut &Message) override
    {
        ClipboardCut(false);
        Message.Result = 0;
    }
    void WMPaste(TWMPaste &Message) override
    {
        ClipboardPaste(false);
        Message.Result = 0;
    }
    void CMFontChanged(TMessage &Message) override;

private:
    int32_t Length() const { return static_cast<int32_t>(FText.size()); }
    const char *Chars() const { return FText.c_str(); }
    void PrepareFont();
    void Layout();
    void DisplayEditText();
    int32_t LineHeight();
    int32_t TextLineLength(int32_t Line) const;
    void SetCaretRowAndOffset(int32_t Pos, bool AtNextLine);
    void SetTextPosition(int32_t Pos, bool AtNextLine);
    void GetTextCaretPos();
    int32_t GetPointCaretPos(TPoint P, bool &AtNextLine);
    int32_t LineCaretPos(int32_t Start, int32_t Len, int32_t X);
    // Where a line of Len bytes from Start begins for left and centre
    // alignment (right alignment anchors at the right edge).
    int32_t TextStartOffset(int32_t Start, int32_t Len);
    int32_t Measure(int32_t From, int32_t Len);
    int32_t TopOffset();
    bool MoveCaretIntoView(bool Repaint, double Jump);
    void PlaceCaret();
    void CreateCaretBitmap();
    void DestroyEditCaret();
    void CollapseSelection();
    void SetSelection(int32_t Start, int32_t Len);
    void ExtendSelection(int32_t Anchor);
    bool EditTextResized(bool ByUser);
    void SaveOldText();

    bool NewLengthOk(const AnsiString &Chars);
    bool CanInsertText(AnsiString &Chars);
    bool AddCharToText(AnsiString Chars);
    bool DelNextCharFromText(bool ByUser, bool Ask);
    bool DelPrevCharFromText(bool ByUser);
    bool DelSelectedText(bool ByUser);
    void DeleteBytes(int32_t Start, int32_t Len);
    void ReplaceSelText(const AnsiString &Chars);
    void ClipboardCopy();
    bool ClipboardCut(bool ByUser);
    bool ClipboardPaste(bool ByUser);

    bool MoveLeft(bool Shift, bool Word, bool Repeat);
    bool MoveRight(bool Shift, bool Word, bool Repeat);
    bool MoveUp(bool Shift, bool Repeat, int32_t Lines = 1);
    bool MoveDown(bool Shift, bool Repeat, int32_t Lines = 1);
    bool MoveHome(bool Shift);
    bool MoveEnd(bool Shift);
    bool CtrlMoveHome(bool Shift);
    bool CtrlMoveEnd(bool Shift);
    void MoveCaretTo(int32_t Pos, bool AtNextLine, bool Shift);

    AnsiString FText;
    AnsiString FOldText;
    bool FOldTextSaved = false;
    int32_t FSelStartChars = 0;
    int32_t FSelLengthChars = 0;
    int32_t FSelStart = 0;
    int32_t FSelLength = 0;
    int32_t FCaretPos = 0;
    int32_t FScrollOffset = 0;
    int32_t FTopLine = 0;
    TtsIntegerList FLineStarts;
    TPoint FCaretPoint{0, 0};
    int32_t FCaretLine = 0;
    int32_t FCaretLineOffset = 0;
    bool FCaretAtNextLine = true;
    bool FCaretCreated = false;
    bool FCaretWanted = false;
    bool FCaretAllowed = true;
    bool FCaretDeferred = false;
    // The caret is shown (not hidden) on the screen.
    bool FCaretVisible = false;
    bool FMouseSelecting = false;
    int32_t FSelAnchor = 0;
    int32_t FLastMouseX = 0;
    int32_t FLastMouseY = 0;
    bool FMouseDownPending = false;
    bool FKeyRepeat = false;
    // The key being handled changed the text (a value loaded meanwhile
    // does not count).
    bool FEditedByKey = false;
    int32_t FRightMargin = 0;
    // The slanted caret of an italic font.
    std::unique_ptr<TBitmap> FCaretBitmap;
    int32_t FMaxLength = 0;
    // The bytes of a character typed one byte per message, until whole.
    AnsiString FPendingBytes;
    TtsMaskItem *FEditMask = nullptr;
    bool FEditMaskFound = false;
    std::unique_ptr<TtsEditMaskLink> FMaskLink;
    AnsiString FMaskName;
};
