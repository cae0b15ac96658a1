// The in-cell text editor: layout, caret, selection, typing, deleting,
// clipboard, undo and masks over UTF-8 text held as bytes.
#include "grid/parts/TtsGridEditBox.h"
#include "grid/support/Tsmbcs.h"
#include "grid/support/TtsTextDevice.h"
#include "platform/vcl/Caret.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>
#include <cmath>

// Both notices end in ResetEditMask because GetEditMask keeps the pointer it once looked up; a
// mask that changed or went away must not go on being used from there.
void TtsEditMaskLink::MaskChanged(TtsMask *) { EditBox->ResetEditMask(); }
void TtsEditMaskLink::MaskDefsDeleted() { EditBox->ResetEditMask(); }

TtsGridEditBox::TtsGridEditBox(TComponent *AOwner)
    : TtsGridControl(AOwner), FMaskLink(std::make_unique<TtsEditMaskLink>(this))
{
    FLineStarts.AddItem(0);
}

TtsGridEditBox::~TtsGridEditBox() = default;

// ---- Layout and the caret's place ----

void TtsGridEditBox::PrepareFont() { Canvas()->Font()->Assign(Font()); }

int32_t TtsGridEditBox::LineHeight()
{
    // The metrics are those of the font the canvas holds at the moment, so the control's own font
    // has to be assigned first.
    PrepareFont();
    TtsCanvasDevice Device(*Canvas());
    TtsTextMetrics M = Device.GetTextMetrics();
    return M.Height + TextLineSpacing(M);
}

// Decides by wrap mode, box height and font, not by the text. A new height or font can therefore
// switch layout, caret and hit testing between the scrolling single line and the list of lines,
// which is why callers ask again each time instead of keeping the answer.
bool TtsGridEditBox::IsMultiLine()
{
    if (WordWrap == wwOff)
        return false;
    PrepareFont();
    TtsCanvasDevice Device(*Canvas());
    TtsTextMetrics M = Device.GetTextMetrics();
    int32_t Spacing = TextLineSpacing(M);
    return IsMultiLineText(Height() - Spacing, M.Height + Spacing);
}

// Rebuilds the line starts from the text, font, wrap mode and size, so it has to run after a
// change to any of them. It leaves the caret's line and point as they were; callers follow it with
// SetTextPosition, which derives both from the new lines.
void TtsGridEditBox::Layout()
{
    PrepareFont();
    GetTextLines(*Canvas(), Chars(), Height(), 0, FLineStarts, WordWrap != wwOff, Alignment,
                 Width());
    if (FLineStarts.Count() == 0)
        FLineStarts.AddItem(0);
}

// The length counts the bytes of the line's break too, and the last line runs to the end of the
// text. With starts 0 and 4 over 6 bytes, the lines are 4 and 2 bytes long.
int32_t TtsGridEditBox::TextLineLength(int32_t Line) const
{
    int32_t Start = FLineStarts.GetItem(Line);
    int32_t End = Line + 1 < FLineStarts.Count() ? FLineStarts.GetItem(Line + 1) : Length();
    return End - Start;
}

// From and Len are bytes and the answer is a width on the canvas. An empty or negative stretch is
// 0 wide, so callers may pass differences without checking them.
int32_t TtsGridEditBox::Measure(int32_t From, int32_t Len)
{
    if (Len <= 0)
        return 0;
    PrepareFont();
    TtsCanvasDevice Device(*Canvas());
    int32_t W = 0;
    GetPrintCharWidth(Device, Device.GetTextMetrics(), Chars() + From, Len, false, false, W);
    return W;
}

int32_t TtsGridEditBox::TopOffset()
{
    PrepareFont();
    TtsCanvasDevice Device(*Canvas());
    TtsTextMetrics M = Device.GetTextMetrics();
    int32_t Spacing = TextLineSpacing(M);
    if (IsMultiLine())
        return GetVertTopOffset(Spacing, GetDrawRect(), &FLineStarts, M, VertAlignment, Spacing);
    // A single line sits one spacing below the top unless it is aligned otherwise. Centred in a
    // box 30 high, with spacing 2 and text height 16, it starts at 2 + (28 - 16) / 2 = 8. When
    // there is no room to centre, it stays at the spacing.
    int32_t Y = Spacing;
    if (VertAlignment == vtaBottom)
        Y = Height() - M.Height;
    else if (VertAlignment == vtaCenter && Height() - Y > M.Height + 1)
        Y += (Height() - Y - M.Height) / 2;
    return Y;
}

void TtsGridEditBox::SetCaretRowAndOffset(int32_t Pos, bool AtNextLine)
{
    int32_t Sum = 0;
    int32_t Line = 0;
    int32_t Count = FLineStarts.Count();
    while (Line + 1 < Count && Sum + TextLineLength(Line) < Pos) {
        Sum += TextLineLength(Line);
        ++Line;
    }
    int32_t Offset = Pos - Sum;
    if (Offset == TextLineLength(Line) && Line + 1 < Count) {
        int32_t End = FLineStarts.GetItem(Line + 1);
        if (AtNextLine || LastCharIsEofLine(Chars(), End)) {
            ++Line;
            Offset = 0;
        }
    }
    FCaretLine = Line;
    FCaretLineOffset = Offset;
}

// The one way to move the caret with its line, offset, point and platform caret in step. The line
// starts must be current. The row is found before the point, since GetTextCaretPos reads it.
// Neither the selection nor the scrolling to the caret is handled here; callers add
// ExtendSelection, SetSelection or MoveCaretIntoView as they need.
void TtsGridEditBox::SetTextPosition(int32_t Pos, bool AtNextLine)
{
    FCaretPos = std::clamp(Pos, 0, Length());
    FCaretAtNextLine = AtNextLine;
    SetCaretRowAndOffset(FCaretPos, AtNextLine);
    GetTextCaretPos();
    PlaceCaret();
}

void TtsGridEditBox::GetTextCaretPos()
{
    int32_t Top = TopOffset();
    int32_t LH = LineHeight();
    if (IsMultiLine()) {
        // The text may have shrunk since the last scroll, so a top line that no longer exists goes
        // back to the first.
        if (FTopLine >= FLineStarts.Count())
            FTopLine = 0;
        int32_t Start = FLineStarts.GetItem(FCaretLine);
        int32_t LineLen = TextLineLength(FCaretLine);
        // The line's end shows without its break.
        int32_t Shown = LineLen;
        while (Shown > 0 && EofLineChar(Chars(), Start + Shown - 1))
            --Shown;
        // An offset inside the break is shown at the end of the visible text.
        int32_t N = std::min(FCaretLineOffset, Shown);
        int32_t W = Measure(Start, N);
        int32_t X = 0;
        if (Alignment == taRightJustify)
            X = Width() - FRightMargin - Measure(Start, Shown) + W;
        else
            X = TextStartOffset(Start, Shown) + W;
        // A line that fills the box would put the caret at the box's width, just outside it, so it
        // is held on the last column.
        FCaretPoint = TPoint{std::min(X, Width() - 1), (FCaretLine - FTopLine) * LH + Top};
        return;
    }
    // Right alignment anchors the byte at ScrollOffset to the right edge,
    // the others the first visible byte to where the text starts.
    int32_t X = 0;
    if (Alignment == taRightJustify) {
        FScrollOffset = std::min(FScrollOffset, Length());
        X = Width() - FRightMargin;
    } else {
        if (FScrollOffset > Length())
            FScrollOffset = 0;
        X = TextStartOffset(0, Length());
    }
    // A caret before the scroll offset is measured backwards. With left alignment X then becomes
    // negative, and that is how MoveCaretIntoView knows it has to scroll left.
    if (FCaretPos >= FScrollOffset)
        X += Measure(FScrollOffset, FCaretPos - FScrollOffset);
    else
        X -= Measure(FCaretPos, FScrollOffset - FCaretPos);
    FCaretPoint = TPoint{X, Top};
}

int32_t TtsGridEditBox::TextStartOffset(int32_t Start, int32_t Len)
{
    // The callers here deal with right alignment themselves before they ask, so this branch does
    // not place their text.
    if (Alignment == taRightJustify)
        return Width();
    // Centring example: a box 100 wide with left margin 4 and text 40 wide gives (104 - 40) / 2 -
    // 4 = 28. Text wider than the room starts at 0.
    if (Alignment != taCenter)
        return 0;
    // Centred as the text is drawn: in the rectangle that begins at the
    // left margin, never left of the box.
    return std::max(0, (Width() + LeftMargin - Measure(Start, Len)) / 2 - LeftMargin);
}

// Scrolls until the caret's point lies in the box, moving the point along with the scroll so that
// nothing has to be computed again. The point must be current on entry. Jump is the share of the
// width to scroll beyond the edge, so that typing there does not scroll at every character.
// Returns whether it scrolled.
bool TtsGridEditBox::MoveCaretIntoView(bool Repaint, double Jump)
{
    bool Scrolled = false;
    int32_t LH = LineHeight();
    if (IsMultiLine()) {
        // Stops once the caret's line is the top one, so a box lower than one line does not scroll
        // past the caret.
        while (FCaretPoint.Y + LH > Height() && FTopLine < FCaretLine) {
            ++FTopLine;
            FCaretPoint.Y -= LH;
            Scrolled = true;
        }
        while (FCaretPoint.Y < 0 && FTopLine > 0) {
            --FTopLine;
            FCaretPoint.Y += LH;
            Scrolled = true;
        }
    } else {
        int32_t W = Width();
        if (FCaretPoint.X >= W && FCaretPoint.X > 0) {
            // With a width of 100 and a Jump of 0.25, a caret at 100 or more is brought below 75.
            // With a Jump of 0 it only has to come below 100. Whole characters are scrolled away,
            // so the offset does not land inside one.
            int32_t Limit = static_cast<int32_t>((1.0 - Jump) * W);
            while (FCaretPoint.X >= Limit && FCaretPoint.X > 0 && FScrollOffset < Length()) {
                int32_t Step = NextCharCount(Chars(), FScrollOffset);
                FCaretPoint.X -= Measure(FScrollOffset, Step);
                FScrollOffset += Step;
                Scrolled = true;
            }
        } else if (FCaretPoint.X < 0) {
            // The mirror case: with the same numbers, a caret left of 0 is brought to 25 or more,
            // or as far as the start of the text allows.
            int32_t Limit = static_cast<int32_t>(Jump * W);
            while ((FCaretPoint.X < Limit || FCaretPoint.X < 0) && FScrollOffset > 0) {
                int32_t Step = PrevCharCount(Chars(), FScrollOffset);
                FScrollOffset -= Step;
                FCaretPoint.X += Measure(FScrollOffset, Step);
                Scrolled = true;
                if (FCaretPoint.X >= Limit)
                    break;
            }
        }
    }
    if (Repaint || Scrolled)
        Invalidate();
    PlaceCaret();
    return Scrolled;
}

// Lays the text out afresh after a change of size or alignment while keeping the caret's byte
// position. The order matters: the caret's point depends on the new lines and on the reset scroll
// offset, and scrolling depends on that point. The top line is kept as long as it still exists.
void TtsGridEditBox::DisplayEditText()
{
    Layout();
    FScrollOffset = Alignment == taRightJustify ? Length() : 0;
    SetTextPosition(FCaretPos, FCaretAtNextLine);
    MoveCaretIntoView(true, 0.25);
}

// ---- The platform caret ----

void TtsGridEditBox::PlaceCaret()
{
    // The point is worked out even when no platform caret exists; ShowCaret places it again once
    // there is one.
    if (FCaretCreated)
        SetCaretPos(FCaretPoint.X, FCaretPoint.Y);
}

void TtsGridEditBox::CreateCaretBitmap()
{
    PrepareFont();
    TTextMetric M = Canvas()->GetTextMetrics();
    const TFontStyles Style = Font()->Style();
    // The overhang of a synthesized font also holds the extra column for bold, which does not
    // slant the text. An overhang of 6 in bold italic leaves a slant of 5 and a bitmap 6 wide.
    int32_t Slant = M.tmOverhang - (Style.Contains(fsBold) ? 1 : 0);
    FCaretBitmap.reset();
    if (Style.Contains(fsItalic) && Slant > 0) {
        // Black leaves the text alone; the white line is the caret.
        FCaretBitmap = std::make_unique<TBitmap>(Slant + 1, M.tmHeight);
        TCanvas *C = FCaretBitmap->Canvas();
        C->Brush()->SetColor(clBlack);
        C->FillRect(Rect(0, 0, Slant + 1, M.tmHeight));
        C->Pen()->SetColor(clWhite);
        C->MoveTo(0, M.tmHeight - 1);
        C->LineTo(Slant, 0);
        // LineTo leaves out its end point, so the topmost pixel is set separately.
        C->SetPixel(Slant, 0, clWhite);
    }
    ::CreateCaret(this, FCaretBitmap.get(), 1, M.tmHeight);
    FCaretCreated = true;
    // A newly created caret is hidden until it is shown, so the flag starts out false.
    FCaretVisible = false;
}

void TtsGridEditBox::DestroyEditCaret()
{
    if (FCaretCreated) {
        HideCaret();
        ::DestroyCaret();
    }
    // The caret may be drawn from the bitmap, so the bitmap goes only after the caret is
    // destroyed.
    FCaretBitmap.reset();
    FCaretCreated = false;
}

// Shows the caret only when it exists, is wanted and is not yet visible. The platform counts hide
// calls, so FCaretVisible keeps showing and hiding in pairs; an extra HideCaret would need an
// extra ShowCaret to undo.
void TtsGridEditBox::ShowCaret()
{
    if (!FCaretCreated || !FCaretWanted || FCaretVisible)
        return;
    PlaceCaret();
    FCaretVisible = ::ShowCaret(this);
}

void TtsGridEditBox::HideCaret()
{
    if (!FCaretCreated || !FCaretVisible)
        return;
    ::HideCaret(this);
    FCaretVisible = false;
}

// ---- Selection ----

void TtsGridEditBox::SetSelection(int32_t Start, int32_t Len)
{
    if (Start == FSelStart && Len == FSelLength)
        return;
    FSelStart = Start;
    FSelLength = Len;
    FSelStartChars = FSelLengthChars = 0;
    Invalidate();
}

void TtsGridEditBox::CollapseSelection() { SetSelection(FCaretPos, 0); }

// A position outside the text is ignored, not clamped. A new start always drops the length, so a
// caller setting both must set the start first. The caret stays where it is until
// TextPosToSelStart moves it.
void TtsGridEditBox::SetSelByteStart(int32_t Pos)
{
    if (Pos < 0 || Pos > Length() || (Pos == FSelStart && FSelLength == 0))
        return;
    FSelStart = Pos;
    FSelLength = 0;
    FSelStartChars = FSelLengthChars = 0;
    Invalidate();
    if (OnNotifyChanged)
        OnNotifyChanged(this, false);
}

void TtsGridEditBox::SetSelByteLength(int32_t Len)
{
    if (Len < 0)
        return;
    // A length that reaches beyond the text is cut at its end.
    Len = std::min(Len, Length() - FSelStart);
    if (Len == FSelLength)
        return;
    FSelLength = Len;
    FSelLengthChars = 0;
    Invalidate();
    if (OnNotifyChanged)
        OnNotifyChanged(this, false);
}

// Converts the byte start into characters on first request and keeps the count. A kept 0 means not
// yet counted, which is unambiguous because a start of 0 has already been answered above. In a
// text that begins with a two-byte character, byte start 2 is character start 1.
int32_t TtsGridEditBox::GetSelStart()
{
    if (FSelStart == 0)
        return 0;
    if (FSelStartChars == 0)
        FSelStartChars = PByteToCharLen(Chars(), FSelStart, Length());
    return FSelStartChars;
}

int32_t TtsGridEditBox::GetSelLength()
{
    if (FSelLength == 0)
        return 0;
    if (FSelLengthChars == 0)
        FSelLengthChars = PByteToCharLen(Chars() + FSelStart, FSelLength, Length() - FSelStart);
    return FSelLengthChars;
}

void TtsGridEditBox::SetSelStart(int32_t Chars_)
{
    if (Chars_ < 0)
        return;
    SetSelByteStart(PCharToByteLen(Chars(), Chars_, Length(), false));
}

void TtsGridEditBox::SetSelLength(int32_t Chars_)
{
    if (Chars_ < 0)
        return;
    // The characters are counted from the current start, so the start has to be set beforehand.
    SetSelByteLength(PCharToByteLen(Chars() + FSelStart, Chars_, Length() - FSelStart, false));
}

void TtsGridEditBox::TextPosToSelStart()
{
    SetTextPosition(FSelStart, true);
    MoveCaretIntoView(false, 0);
}

void TtsGridEditBox::SelectAll()
{
    // The caret goes to the end from which the text is laid out: the right end for a right-aligned
    // single line, otherwise the start. The selection is set last and does not depend on the move.
    bool AtEnd = !IsMultiLine() && Alignment == taRightJustify;
    SetTextPosition(AtEnd ? Length() : 0, true);
    MoveCaretIntoView(false, 0);
    SetSelection(0, Length());
}

// The selection after a move with Shift from the old caret: the end the
// caret left stays anchored.
void TtsGridEditBox::ExtendSelection(int32_t OldCaret)
{
    // Example: bytes 3 to 7 are selected and the caret moves from 7 to 5. The caret left the end,
    // so 3 stays anchored and the selection becomes 3 to 5. Without a selection, or with the caret
    // at neither end, the old caret is the anchor.
    int32_t Anchor = OldCaret;
    if (FSelLength > 0) {
        if (OldCaret == FSelStart)
            Anchor = FSelStart + FSelLength;
        else if (OldCaret == FSelStart + FSelLength)
            Anchor = FSelStart;
    }
    int32_t From = std::min(Anchor, FCaretPos);
    int32_t To = std::max(Anchor, FCaretPos);
    SetSelection(From, To - From);
}

// ---- Replacing the text ----

void TtsGridEditBox::SetText(const AnsiString &Value)
{
    if (CheckCanChange(false))
        SetTextValue(Value, false, false);
}

// Differs from SetText in asking CheckCanEdit instead of CheckCanChange and in being reported as
// an edit. If the answer is no, the text stays as it is and nothing is reported.
void TtsGridEditBox::SetEditText(const AnsiString &Value, bool ByKey)
{
    if (CheckCanEdit(false))
        SetTextValue(Value, true, ByKey);
}

// Replaces the whole text and resets scroll, caret and selection. Only an edit by key keeps the
// old text for UndoEdit; any other replacement forgets it, so an undo cannot bring back text from
// before a value that was set.
void TtsGridEditBox::SetTextValue(const AnsiString &NewText, bool AsEdit, bool ByKey)
{
    if (AsEdit && ByKey && (KeyEdit || MouseSelect))
        SaveOldText();
    else
        FOldTextSaved = false;
    // Text ends at its terminator, as the cell's text does.
    FText = AnsiString(NewText.c_str());
    // Bytes of a half-received character belong to typing in the old text and must not be joined
    // to the new one.
    FPendingBytes.clear();
    Layout();
    FTopLine = 0;
    // Done before the caret is placed, since the handler may change the box's height and with it
    // the answer of IsMultiLine below.
    if (AsEdit)
        EditTextResized(ByKey);
    FScrollOffset = Alignment == taRightJustify ? Length() : 0;
    bool AtEnd = !IsMultiLine() && Alignment == taRightJustify;
    SetTextPosition(AtEnd ? Length() : 0, true);
    FSelStart = FCaretPos;
    FSelLength = 0;
    FSelStartChars = FSelLengthChars = 0;
    Invalidate();
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnChanged)
        OnChanged(this, AsEdit, ByKey, false);
}

// Reports the new text and gives the grid the chance to resize the box for it. True means that the
// height changed and the lines were laid out again, so the caller's caret line and point may be
// out of date.
bool TtsGridEditBox::EditTextResized(bool ByUser)
{
    int32_t Before = Height();
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnEditTextResized)
        OnEditTextResized(this, ByUser);
    bool Changed = Height() != Before;
    if (Changed)
        Layout();
    return Changed;
}

void TtsGridEditBox::SaveOldText()
{
    // Every change by the user saves the old text first.
    FEditedByKey = true;
    // Only the first change saves the text; later ones keep that copy. An undo therefore goes back
    // to the text before the whole run of edits, not one step. The mark above is set on each call,
    // because KeyDown uses it to see whether this key changed the text.
    if (FOldTextSaved)
        return;
    FOldText = FText;
    FOldTextSaved = true;
}

// With nothing saved, the key is left alone and can go on to the grid. Otherwise it is used up
// even when OnUndoChanged cancels. A cancelled undo keeps the saved text, and a finished one
// forgets it.
bool TtsGridEditBox::UndoEdit(uint16_t &Key)
{
    if (!FOldTextSaved)
        return false;
    Key = 0;
    bool Cancel = false;
    if (OnUndoChanged)
        OnUndoChanged(this, true, Cancel);
    if (!Cancel) {
        SetTextValue(FOldText, false, false);
        EditTextResized(true);
        FOldTextSaved = false;
    }
    return !Cancel;
}

// ---- Masks ----

void TtsGridEditBox::SetMaskDefs(TtsMaskDefsComponent *Value)
{
    if (Value == FMaskLink->MaskDefs())
        return;
    FMaskLink->SetMaskDefs(Value);
    ResetEditMask();
}

void TtsGridEditBox::SetMaskName(const AnsiString &Value)
{
    if (Value == FMaskName)
        return;
    FMaskName = Value;
    ResetEditMask();
}

// FEditMaskFound records that the lookup was made, not that it succeeded, so a name without a mask
// is not looked up again for each character.
TtsMaskItem *TtsGridEditBox::GetEditMask()
{
    if (!FEditMaskFound) {
        FEditMask = FMaskName.empty() ? nullptr : FMaskLink->GetMask(FMaskName);
        FEditMaskFound = true;
    }
    return FEditMask;
}

// ---- Typing and deleting ----

bool TtsGridEditBox::NewLengthOk(const AnsiString &Add)
{
    if (FMaxLength == 0)
        return true;
    int32_t Have = PByteToCharLen(Chars(), Length(), Length());
    int32_t More = PByteToCharLen(Add.c_str(), static_cast<int32_t>(Add.size()),
                                  static_cast<int32_t>(Add.size()));
    // AddCharToText turns a CR into CR LF, so a single CR counts for two.
    if (Add == "\r")
        ++More;
    return Have + More - GetSelLength() <= FMaxLength;
}

// Asks the mask, if it checks while editing, whether the text may go in at the selection. The mask
// works on a copy and may complete it, and Add takes over the result only on success. After a
// refusal OnInvalidKeys can still accept, and then Add goes in as it was given.
bool TtsGridEditBox::CanInsertText(AnsiString &Add)
{
    TtsMaskItem *Mask = GetEditMask();
    if (!Mask || !(Mask->GetEvaluate() & MaskCheckBit(mcOnEdit)))
        return true;
    // The mask judges the text without the selection it will replace.
    AnsiString Base = FText;
    Base.erase(FSelStart, FSelLength);
    AnsiString Insert = Add;
    bool Fill = (Mask->GetAutoFill() & MaskCheckBit(mcOnEdit)) != 0;
    if (Mask->ValidInput(Base, Insert, FSelStart + 1, false, Fill)) {
        Add = Insert;
        return true;
    }
    bool Accept = false;
    if (OnInvalidKeys)
        OnInvalidKeys(this, Add, Accept);
    return Accept;
}

// Removes bytes and keeps the scroll offset on the same text. With 3 bytes removed at 2, an offset
// of 10 becomes 7, while an offset of 4, inside the removed part, becomes 2. The line starts are
// out of date afterwards, so callers must run Layout.
void TtsGridEditBox::DeleteBytes(int32_t Start, int32_t Len)
{
    FText.erase(Start, Len);
    if (FScrollOffset > Start)
        FScrollOffset = std::max(Start, FScrollOffset - Len);
}

// Puts typed text in place of the selection. All checks come before the first change, so a refusal
// leaves text, selection and saved text untouched. Add is a copy because the mask may complete it.
bool TtsGridEditBox::AddCharToText(AnsiString Add)
{
    if (!NewLengthOk(Add) || !CheckCanEdit(true) || !CanInsertText(Add))
        return false;
    SaveOldText();
    if (FSelLength > 0) {
        // The text is inserted at the caret, which may stand at either end of the selection, so it
        // first goes to the start.
        FCaretPos = FSelStart;
        DeleteBytes(FSelStart, FSelLength);
        FSelLength = 0;
    }
    AnsiString Inserted;
    for (char C : Add) {
        Inserted += C;
        if (C == '\r')
            Inserted += '\n';
    }
    FText.insert(FCaretPos, Inserted);
    // Text put in before the scroll offset pushes the offset along, so the same text stays at the
    // edge of the box. At the offset itself it does not move.
    if (FCaretPos < FScrollOffset)
        FScrollOffset += static_cast<int32_t>(Inserted.size());
    Layout();
    SetTextPosition(FCaretPos + static_cast<int32_t>(Inserted.size()), true);
    SetSelection(FCaretPos, 0);
    // A new height has laid the lines out again, so the caret's row and point are derived once
    // more.
    if (EditTextResized(true))
        SetTextPosition(FCaretPos, true);
    MoveCaretIntoView(true, 0.25);
    Invalidate();
    return true;
}

// With ByUser false the grid is not asked; DelNextCharFromText passes that when permission was
// already given.
bool TtsGridEditBox::DelSelectedText(bool ByUser)
{
    if (ByUser && !CheckCanEdit(true))
        return false;
    SaveOldText();
    int32_t Start = FSelStart;
    DeleteBytes(FSelStart, FSelLength);
    Layout();
    SetTextPosition(Start, true);
    SetSelection(Start, 0);
    EditTextResized(true);
    MoveCaretIntoView(true, 0.25);
    return true;
}

bool TtsGridEditBox::DelNextCharFromText(bool ByUser, bool Ask)
{
    if (FSelLength > 0)
        return DelSelectedText(ByUser && Ask);
    if (FCaretPos >= Length() || (ByUser && Ask && !CheckCanEdit(true)))
        return false;
    SaveOldText();
    // The step covers a whole character, so the UTF-8 text is not cut inside one.
    int32_t Step = NextCharCount(Chars(), FCaretPos);
    DeleteBytes(FCaretPos, Step);
    Layout();
    SetTextPosition(FCaretPos, true);
    CollapseSelection();
    EditTextResized(true);
    MoveCaretIntoView(true, 0.25);
    return true;
}

bool TtsGridEditBox::DelPrevCharFromText(bool ByUser)
{
    if (FSelLength > 0)
        return DelSelectedText(ByUser);
    if (FCaretPos == 0 || (ByUser && !CheckCanEdit(true)))
        return false;
    // One step back over a whole character, or over a whole CR LF: the
    // break is never cut in half.
    int32_t Step = PrevCharCount(Chars(), FCaretPos);
    SetTextPosition(FCaretPos - Step, true);
    // Permission was asked above, so Ask is false and the grid is not asked a second time for the
    // same key.
    return DelNextCharFromText(ByUser, false);
}

// Shared last step of cut, paste and SetSelText. It neither asks for permission nor saves the old
// text for undo; the caller does what it needs of that beforehand.
void TtsGridEditBox::ReplaceSelText(const AnsiString &Chars)
{
    // The text ends at its terminator: what follows a NUL is not inserted.
    const AnsiString Add(Chars.c_str());
    int32_t Start = FSelStart;
    int32_t End = FSelStart + FSelLength;
    int32_t Scroll = FScrollOffset;
    // A selection wholly before the scroll offset shifts it by the difference in length: 3 bytes
    // replaced by 1 take an offset of 10 to 8. If the selection reaches the offset or passes it,
    // the view starts where the new text begins.
    if (Start < Scroll)
        Scroll = End < Scroll ? Scroll + static_cast<int32_t>(Add.size()) - FSelLength : Start;
    FText.erase(Start, FSelLength);
    FText.insert(Start, Add);
    FScrollOffset = Scroll;
    Layout();
    SetTextPosition(Start + static_cast<int32_t>(Add.size()), true);
    FSelStart = FCaretPos;
    FSelLength = 0;
    FSelStartChars = FSelLengthChars = 0;
    EditTextResized(true);
    MoveCaretIntoView(true, 0.25);
    Invalidate();
}

void TtsGridEditBox::SetSelText(const AnsiString &Add)
{
    if ((Add.empty() && FSelLength == 0) || !CheckCanEdit(false))
        return;
    ReplaceSelText(Add);
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnChanged)
        OnChanged(this, true, false, false);
}

// ---- Clipboard ----

namespace {

// The box breaks lines with CR LF, the clipboard of this system with LF
// alone. A pasted LF without its CR would make a break that steps
// differently forwards and backwards (LF CR reads as one break).
AnsiString BreaksToClipboard(const AnsiString &Text)
{
    // Only a CR directly before an LF is dropped; a CR standing alone is copied.
    AnsiString Out;
    for (size_t I = 0; I < Text.size(); ++I)
        if (!(Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n'))
            Out += Text[I];
    return Out;
}

AnsiString BreaksFromClipboard(const AnsiString &Text)
{
    AnsiString Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        // Only an LF without its CR gets one, so text that already has CR LF comes through
        // unchanged.
        if (Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r'))
            Out += '\r';
        Out += Text[I];
    }
    return Out;
}

} // namespace

void TtsGridEditBox::ClipboardCopy()
{
    if (FSelLength > 0)
        Clipboard()->SetAsText(BreaksToClipboard(GetSelText()));
}

// Permission comes first, so a refused cut leaves the clipboard alone. The copy must come before
// the replacement, which removes the selected text.
bool TtsGridEditBox::ClipboardCut(bool ByUser)
{
    if (FSelLength == 0 || !CheckCanEdit(ByUser))
        return false;
    SaveOldText();
    ClipboardCopy();
    ReplaceSelText(AnsiString());
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnChanged)
        OnChanged(this, true, ByUser, false);
    return true;
}

bool TtsGridEditBox::ClipboardPaste(bool ByUser)
{
    // Breaks are converted before the checks, so that the length limit and the mask judge the text
    // with its added CRs.
    AnsiString Add = BreaksFromClipboard(Clipboard()->AsText());
    if (Add.empty())
        return false;
    if (!NewLengthOk(Add) || !CheckCanEdit(ByUser) || !CanInsertText(Add))
        return false;
    SaveOldText();
    ReplaceSelText(Add);
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnChanged)
        OnChanged(this, true, true, ByUser);
    return true;
}

// ---- Moves ----

void TtsGridEditBox::MoveCaretTo(int32_t Pos, bool AtNextLine, bool Shift)
{
    // ExtendSelection needs the caret from before the move to find the anchored end.
    int32_t Old = FCaretPos;
    SetTextPosition(Pos, AtNextLine);
    MoveCaretIntoView(false, 0);
    if (Shift)
        ExtendSelection(Old);
    else
        CollapseSelection();
    Invalidate();
}

// The result tells KeyDown whether the key is used up; false passes it on to the grid. That
// happens when the whole text is selected, and at the start of the text on a fresh press. A held
// key answers true there, so running the caret to the edge does not also leave the cell.
bool TtsGridEditBox::MoveLeft(bool Shift, bool Word, bool Repeat)
{
    if (!Shift && AllSelected() && Length() > 0)
        return false;
    if (FCaretPos == 0) {
        if (!Shift)
            CollapseSelection();
        return Repeat;
    }
    // The word steppers answer distances in bytes.
    int32_t Step = Word ? PrevWordCount(Chars(), FCaretPos) : PrevCharCount(Chars(), FCaretPos);
    // If the word stepper finds no word to go to, the caret still moves by one character.
    if (Word && Step <= 0)
        Step = PrevCharCount(Chars(), FCaretPos);
    MoveCaretTo(FCaretPos - Step, true, Shift);
    return true;
}

bool TtsGridEditBox::MoveRight(bool Shift, bool Word, bool Repeat)
{
    if (!Shift && AllSelected() && Length() > 0)
        return false;
    if (FCaretPos >= Length()) {
        if (!Shift)
            CollapseSelection();
        return Repeat;
    }
    int32_t Step = Word ? NextWordCount(Chars(), FCaretPos) : NextCharCount(Chars(), FCaretPos);
    if (Word && Step <= 0)
        Step = NextCharCount(Chars(), FCaretPos);
    MoveCaretTo(FCaretPos + Step, FCaretPos + Step < Length(), Shift);
    return true;
}

bool TtsGridEditBox::MoveUp(bool Shift, bool Repeat, int32_t Lines)
{
    if ((!Shift && AllSelected() && Length() > 0) || LineCount() < 2)
        return false;
    if (FCaretLine == 0)
        return Repeat;
    int32_t Line = std::max(0, FCaretLine - Lines);
    bool AtNext = true;
    // Aims at the point one or more line heights above the caret and lets GetPointCaretPos find
    // the nearest boundary there. X is that of the present caret, so after passing a shorter line
    // the former column is not restored.
    TPoint P{FCaretPoint.X, FCaretPoint.Y - (FCaretLine - Line) * LineHeight()};
    int32_t Pos = GetPointCaretPos(P, AtNext);
    MoveCaretTo(Pos, AtNext, Shift);
    return true;
}

bool TtsGridEditBox::MoveDown(bool Shift, bool Repeat, int32_t Lines)
{
    if ((!Shift && AllSelected() && Length() > 0) || LineCount() < 2)
        return false;
    if (FCaretLine >= LineCount() - 1)
        return Repeat;
    int32_t Line = std::min(LineCount() - 1, FCaretLine + Lines);
    bool AtNext = true;
    TPoint P{FCaretPoint.X, FCaretPoint.Y + (Line - FCaretLine) * LineHeight()};
    int32_t Pos = GetPointCaretPos(P, AtNext);
    MoveCaretTo(Pos, AtNext, Shift);
    return true;
}

bool TtsGridEditBox::MoveHome(bool Shift)
{
    // Without Shift a selection collapses to its start first, so Home acts on the line where the
    // selection begins, wherever the caret stood.
    if (!Shift && FSelLength > 0)
        SetTextPosition(FSelStart, true);
    MoveCaretTo(FLineStarts.GetItem(FCaretLine), true, Shift);
    return true;
}

bool TtsGridEditBox::MoveEnd(bool Shift)
{
    if (!Shift && FSelLength > 0)
        SetTextPosition(FSelStart, true);
    int32_t Start = FLineStarts.GetItem(FCaretLine);
    int32_t End = Start + TextLineLength(FCaretLine);
    // On any line but the last, the caret is asked to stay at this line's end. Where a line merely
    // wraps, its end is also the next line's start, and without this the caret would jump down.
    bool LastLine = FCaretLine + 1 >= LineCount();
    while (End > Start && EofLineChar(Chars(), End - 1))
        --End;
    MoveCaretTo(End, LastLine, Shift);
    return true;
}

bool TtsGridEditBox::CtrlMoveHome(bool Shift)
{
    if ((!Shift && AllSelected() && Length() > 0) || FCaretPos == 0)
        return false;
    MoveCaretTo(0, true, Shift);
    return true;
}

bool TtsGridEditBox::CtrlMoveEnd(bool Shift)
{
    if ((!Shift && AllSelected() && Length() > 0) || FCaretPos == Length())
        return false;
    MoveCaretTo(Length(), true, Shift);
    return true;
}

int32_t TtsGridEditBox::LineCaretPos(int32_t Start, int32_t Len, int32_t X)
{
    // The boundary nearer to X; the one after a character wins a tie.
    int32_t Pos = 0;
    int32_t Left = 0;
    while (Pos < Len) {
        // Widths are measured from the line's start each time, not added up by character. For a
        // character from 10 to 20, X 14 gives the boundary before it and X 15 the one after it.
        int32_t Step = NextCharCount(Chars(), Start + Pos);
        if (Step <= 0)
            break;
        int32_t Right = Measure(Start, Pos + Step);
        if (X < Right) {
            if (X - Left < Right - X)
                return Pos;
            return Pos + Step;
        }
        Left = Right;
        Pos += Step;
    }
    return Pos;
}

// Finds the caret position for a point in the box, the reverse of GetTextCaretPos, and tells
// through AtNextLine which side of a wrap it means. The placing of lines must match that method,
// or a click would put the caret beside the pointer.
int32_t TtsGridEditBox::GetPointCaretPos(TPoint P, bool &AtNextLine)
{
    if (IsMultiLine()) {
        int32_t LH = LineHeight();
        int32_t Top = TopOffset();
        int32_t Line = FTopLine + (P.Y < Top ? -1 : (P.Y - Top) / std::max(LH, 1));
        Line = std::max(Line, 0);
        if (Line >= LineCount()) {
            AtNextLine = true;
            return Length();
        }
        int32_t Start = FLineStarts.GetItem(Line);
        int32_t Len = TextLineLength(Line);
        while (Len > 0 && EofLineChar(Chars(), Start + Len - 1))
            --Len;
        int32_t X = P.X;
        if (Alignment == taRightJustify)
            X -= Width() - FRightMargin - Measure(Start, Len);
        else
            X -= TextStartOffset(Start, Len);
        int32_t Pos = LineCaretPos(Start, Len, X);
        // Pos equals the full length only on a line without a break, and then the caret stays at
        // that line's end. Before a break the flag is true but has no effect, as the position is
        // not yet at the line's limit.
        AtNextLine = Pos < TextLineLength(Line);
        return Start + Pos;
    }
    int32_t Pos = 0;
    if (Alignment == taRightJustify) {
        // The text before ScrollOffset ends at the right edge.
        int32_t Shown = std::min(FScrollOffset, Length());
        Pos = LineCaretPos(0, Shown, P.X - (Width() - FRightMargin - Measure(0, Shown)));
    } else {
        int32_t X = P.X - TextStartOffset(0, Length());
        Pos = FScrollOffset + LineCaretPos(FScrollOffset, Length() - FScrollOffset, X);
    }
    AtNextLine = Pos < Length();
    return Pos;
}

// ---- Keys ----

void TtsGridEditBox::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // The inherited handling comes first and may use the key up by setting it to 0; then the
    // editor does nothing with it.
    TtsGridControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    if (!KeyEdit && !MouseSelect) {
        // A box that takes no keys (a list's cell) hands them all on.
        if (OnEndKeyDown)
            OnEndKeyDown(this, Key, Shift);
        return;
    }
    const TShiftState None{};
    const TShiftState ShiftOnly(ssShift);
    const TShiftState CtrlOnly(ssCtrl);
    TShiftState ShiftCtrl(ssShift);
    ShiftCtrl += ssCtrl;
    // Cleared here and set by SaveOldText, so that after the switch it tells whether this key
    // changed the text.
    FEditedByKey = false;
    bool Undone = false;
    bool Consumed = false;
    bool Repeat = FKeyRepeat;
    // A modifier held down is no key repeating: Ctrl+Left at the start of
    // the text still passes to the grid.
    const bool Modifier = Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU;
    // The modifiers are compared as whole sets, so any other combination, such as one with Alt,
    // matches no branch and goes on to OnEndKeyDown.
    if (Shift == None) {
        switch (Key) {
        case VK_BACK:
            DelPrevCharFromText(true);
            Consumed = true;
            break;
        case VK_ESCAPE:
            Undone = UndoEdit(Key);
            Consumed = Key == 0;
            break;
        case VK_PRIOR:
            // A page is as many lines as fit the box, but at least one: a height of 60 with lines
            // of 16 moves by 3.
            Consumed = IsMultiLine() && MoveUp(false, Repeat, std::max(1, Height() / LineHeight()));
            break;
        case VK_NEXT:
            Consumed =
                IsMultiLine() && MoveDown(false, Repeat, std::max(1, Height() / LineHeight()));
            break;
        case VK_HOME:
            Consumed = MoveHome(false);
            break;
        case VK_END:
            Consumed = MoveEnd(false);
            break;
        case VK_LEFT:
            Consumed = MoveLeft(false, false, Repeat);
            break;
        case VK_RIGHT:
            Consumed = MoveRight(false, false, Repeat);
            break;
        case VK_UP:
            Consumed = MoveUp(false, Repeat);
            break;
        case VK_DOWN:
            Consumed = MoveDown(false, Repeat);
            break;
        case VK_DELETE:
            DelNextCharFromText(true, true);
            Consumed = true;
            break;
        case VK_F2:
            CollapseSelection();
            Consumed = true;
            break;
        default:
            break;
        }
    } else if (Shift == ShiftOnly) {
        switch (Key) {
        case VK_PRIOR:
            // With Shift the vertical and sideways keys are used up even when the caret cannot
            // move, so extending a selection at the edge of the text does not reach the grid.
            MoveUp(true, Repeat, std::max(1, Height() / LineHeight()));
            Consumed = true;
            break;
        case VK_NEXT:
            MoveDown(true, Repeat, std::max(1, Height() / LineHeight()));
            Consumed = true;
            break;
        case VK_HOME:
            Consumed = MoveHome(true);
            break;
        case VK_END:
            Consumed = MoveEnd(true);
            break;
        case VK_LEFT:
            MoveLeft(true, false, Repeat);
            Consumed = true;
            break;
        case VK_RIGHT:
            MoveRight(true, false, Repeat);
            Consumed = true;
            break;
        case VK_UP:
            MoveUp(true, Repeat);
            Consumed = true;
            break;
        case VK_DOWN:
            MoveDown(true, Repeat);
            Consumed = true;
            break;
        case VK_INSERT:
            ClipboardPaste(true);
            Consumed = true;
            break;
        case VK_DELETE:
            ClipboardCut(true);
            Consumed = true;
            break;
        default:
            break;
        }
    } else if (Shift == CtrlOnly) {
        switch (Key) {
        case VK_RETURN:
            AddCharToText("\r");
            Consumed = true;
            break;
        case VK_HOME:
            Consumed = CtrlMoveHome(false);
            break;
        case VK_END:
            Consumed = CtrlMoveEnd(false);
            break;
        case VK_LEFT:
            Consumed = MoveLeft(false, true, Repeat);
            break;
        case VK_RIGHT:
            Consumed = MoveRight(false, true, Repeat);
            break;
        case VK_INSERT:
        case 'C':
            ClipboardCopy();
            Consumed = true;
            break;
        case 'A':
            SelectAll();
            Consumed = true;
            break;
        case 'V':
            ClipboardPaste(true);
            Consumed = true;
            break;
        case 'X':
            ClipboardCut(true);
            Consumed = true;
            break;
        case 'Z':
            Undone = UndoEdit(Key);
            Consumed = Key == 0;
            break;
        default:
            break;
        }
    } else if (Shift == ShiftCtrl) {
        switch (Key) {
        case VK_HOME:
            Consumed = CtrlMoveHome(true);
            break;
        case VK_END:
            Consumed = CtrlMoveEnd(true);
            break;
        case VK_LEFT:
            Consumed = MoveLeft(true, true, Repeat);
            break;
        case VK_RIGHT:
            Consumed = MoveRight(true, true, Repeat);
            break;
        default:
            break;
        }
    }
    if (Consumed)
        Key = 0;
    // Set only after the moves have read it, so the first press of a key sees false and the
    // following ones see true until KeyUp clears it.
    if (!Modifier)
        FKeyRepeat = true;
    if (Key != 0 && OnEndKeyDown)
        OnEndKeyDown(this, Key, Shift);
    // An undo also changes the text but is reported through OnNotifyChanged alone, not through
    // OnChanged as an edit.
    bool Changed = FEditedByKey && !Undone;
    if ((Changed || Undone) && OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (Changed && OnChanged)
        OnChanged(this, true, true, Key == VK_RETURN);
}

void TtsGridEditBox::KeyUp(uint16_t &Key, TShiftState Shift)
{
    TtsGridControl::KeyUp(Key, Shift);
    FKeyRepeat = false;
    if (Key != 0 && OnEndKeyUp)
        OnEndKeyUp(this, Key, Shift);
}

void TtsGridEditBox::KeyPress(char &Key)
{
    TtsGridControl::KeyPress(Key);
    if (Key == 0)
        return;
    unsigned char B = static_cast<unsigned char>(Key);
    bool Inserted = false;
    if (!FPendingBytes.empty()) {
        if (IsTrailByte(B)) {
            // A character of several bytes arrives one message per byte:
            // it is inserted once whole.
            FPendingBytes += Key;
            unsigned char Lead = static_cast<unsigned char>(FPendingBytes[0]);
            // The lead byte tells the length: the three-byte character E2 82 AC has lead E2, which
            // lies between E0 and F0, so it is inserted when the third byte arrives.
            size_t Whole = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : 2;
            if (FPendingBytes.size() >= Whole) {
                AnsiString Whole_ = FPendingBytes;
                FPendingBytes.clear();
                Inserted = AddCharToText(Whole_);
            }
            Key = 0;
        } else {
            // A lead byte without its trail is dropped.
            FPendingBytes.clear();
        }
    }
    if (Key != 0) {
        switch (B) {
        // These control codes are not put into the text; Key stays set, so they go on to
        // OnEndKeyPress.
        case 1:
        case 3:
        case 8:
        case 9:
        case 10:
        case 13:
        case 22:
        case 24:
        case 26:
        case 27:
            break;
        default:
            if (IsLeadByte(B)) {
                FPendingBytes = AnsiString(1, Key);
                Key = 0;
            } else if (!IsTrailByte(B)) {
                // A character the box does not take goes on to the grid.
                Inserted = AddCharToText(AnsiString(1, Key));
                if (Inserted)
                    Key = 0;
            } else {
                // A trail byte with no lead before it is no character, so it is neither inserted
                // nor passed on.
                Key = 0;
            }
        }
    }
    if (Key != 0 && OnEndKeyPress)
        OnEndKeyPress(this, Key);
    if (Inserted) {
        if (OnNotifyChanged)
            OnNotifyChanged(this, true);
        if (OnChanged)
            OnChanged(this, true, true, true);
    }
}

// ---- Mouse ----

void TtsGridEditBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FCaretDeferred = false;
    bool Double = Shift.Contains(ssDouble);
    if (!Double && !Focused() && CanFocus()) {
        // Taking the focus runs WMSetFocus within this call. With the flag off, it only notes that
        // the caret is due, so the caret does not appear at its old place before the press has
        // moved it.
        FCaretAllowed = false;
        SetFocus();
        FCaretAllowed = true;
    }
    // The second press of a double click leaves caret and selection alone, as DblClick selects the
    // whole text.
    if (Button == mbLeft && (KeyEdit || MouseSelect) && !Double) {
        bool AtNext = true;
        int32_t Pos = GetPointCaretPos(TPoint{X, Y}, AtNext);
        SetTextPosition(Pos, AtNext);
        SetSelection(FCaretPos, 0);
        MoveCaretIntoView(false, 0);
        FLastMouseX = X;
        FLastMouseY = Y;
        // This end of the selection stays put while MouseMove drags the other.
        FSelAnchor = FCaretPos;
        FMouseDownPending = true;
        FMouseSelecting = MouseCapture();
        FCaretWanted = true;
        ShowCaret();
        Invalidate();
    }
    // Shows the caret that WMSetFocus held back for presses that did not go through the branch
    // above, such as one with another button.
    if (FCaretDeferred) {
        FCaretDeferred = false;
        FCaretWanted = true;
        ShowCaret();
    }
    FKeyRepeat = false;
    TtsGridControl::MouseDown(Button, Shift, X, Y);
}

void TtsGridEditBox::MouseMove(TShiftState Shift, int X, int Y)
{
    FMouseSelecting = FMouseSelecting && MouseCapture();
    // A move message at the same point as the press is no drag and must not disturb the caret.
    if (FMouseSelecting && (KeyEdit || MouseSelect) && (X != FLastMouseX || Y != FLastMouseY)) {
        FMouseDownPending = false;
        bool Single = !IsMultiLine();
        // Outside a single-line box each move message steps one character further, and
        // MoveCaretIntoView scrolls it into sight. That is how a drag reaches text beyond the
        // edges.
        if (Single && X < 0 && FCaretPos > 0) {
            SetTextPosition(FCaretPos - PrevCharCount(Chars(), FCaretPos), true);
        } else if (Single && X >= Width() && FCaretPos < Length()) {
            SetTextPosition(FCaretPos + NextCharCount(Chars(), FCaretPos), true);
        } else {
            bool AtNext = true;
            int32_t Pos = GetPointCaretPos(TPoint{X, Y}, AtNext);
            SetTextPosition(Pos, AtNext);
        }
        MoveCaretIntoView(false, 0);
        int32_t From = std::min(FSelAnchor, FCaretPos);
        SetSelection(From, std::max(FSelAnchor, FCaretPos) - From);
    }
    TtsGridControl::MouseMove(Shift, X, Y);
}

void TtsGridEditBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        if (MouseCapture())
            SetMouseCapture(false);
        FMouseSelecting = false;
    }
    TtsGridControl::MouseUp(Button, Shift, X, Y);
}

void TtsGridEditBox::DblClick()
{
    // Selecting comes before the inherited handling, so whatever that sets off finds the whole
    // text selected.
    SelectAll();
    TtsGridControl::DblClick();
}

// ---- Focus, size, font and cursor ----

void TtsGridEditBox::WMSetFocus(TWMSetFocus &Message)
{
    TtsGridControl::WMSetFocus(Message);
    CreateCaretBitmap();
    // A press being handled places the caret before it shows.
    if (FCaretAllowed) {
        FCaretWanted = true;
        ShowCaret();
    } else
        FCaretDeferred = true;
    Invalidate();
}

void TtsGridEditBox::WMKillFocus(TWMKillFocus &Message)
{
    TtsGridControl::WMKillFocus(Message);
    if (InState(csDestroying))
        return;
    DestroyEditCaret();
    FCaretWanted = false;
    FKeyRepeat = false;
    FMouseSelecting = false;
    // The selection is drawn according to the focus, so losing it calls for a repaint.
    Invalidate();
}

void TtsGridEditBox::WMSize(TWMSize &Message)
{
    // Line breaks, alignment and the choice between one line and several depend on the size, so
    // all of it is worked out again.
    DisplayEditText();
    TtsGridControl::WMSize(Message);
}

void TtsGridEditBox::WMSetCursor(TWMSetCursor &Message)
{
    // A cursor set for the whole screen, such as a wait cursor, takes precedence over the box's
    // own. Otherwise the result of 1 tells the platform that the cursor is already set.
    if (Screen && Screen->Cursor() != crDefault)
        TtsGridControl::WMSetCursor(Message);
    else {
        SetWindowCursor(KeyEdit || MouseSelect ? crIBeam : Cursor());
        Message.Result = 1;
    }
}

void TtsGridEditBox::CMFontChanged(TMessage &Message)
{
    TtsGridControl::CMFontChanged(Message);
    // The caret takes the new font's height.
    if (FCaretCreated) {
        // Destroying the caret clears its visible state, so that is remembered to show the new
        // caret only if the old one was showing.
        bool Shown = FCaretVisible;
        DestroyEditCaret();
        CreateCaretBitmap();
        if (Shown)
            ShowCaret();
    }
    Layout();
    SetTextPosition(FCaretPos, FCaretAtNextLine);
}

void TtsGridEditBox::SetAlignment(TAlignment Value)
{
    if (Value == Alignment)
        return;
    Alignment = Value;
    // Right-aligned text leaves one column free, so that a caret at its end stands at Width - 1,
    // still inside the box. The margin must be set before DisplayEditText, which places the caret
    // with it.
    FRightMargin = Value == taRightJustify ? 1 : 0;
    DisplayEditText();
    Invalidate();
}

void TtsGridEditBox::SetVertAlignment(TtsVertAlignment Value)
{
    if (Value == VertAlignment)
        return;
    VertAlignment = Value;
    DisplayEditText();
    Invalidate();
}

void TtsGridEditBox::SetWordWrap(TtsWordWrap Value)
{
    if (Value == WordWrap)
        return;
    WordWrap = Value;
    DisplayEditText();
    Invalidate();
}

// ---- Drawing ----

void TtsGridEditBox::DrawControl(TCanvas *ACanvas, int32_t AHeight, const TRect &R, int32_t X,
                                 int32_t Y)
{
    // The selection also shows while the grid itself has the focus. When it is not to be shown, an
    // empty range is passed for drawing and the stored selection stays as it is.
    bool ShowSelection = Focused() || AlwaysShowFocus || (Grid && Grid->Focused());
    DisplayTextLines(*ACanvas, Chars(), AHeight, R, X, Y, FTopLine, FScrollOffset, &FLineStarts,
                     ShowSelection ? FSelStart : 0, ShowSelection ? FSelLength : 0, clHighlightText,
                     clHighlight, Alignment, VertAlignment, WordWrap != wwOff);
}

void TtsGridEditBox::Paint()
{
    TCanvas *C = PaintCanvas();
    // The canvas may be the off-screen one shared by the in-cell controls, so colour and font are
    // set at each painting and not taken as left over from the last.
    C->Brush()->SetColor(Color());
    C->Font()->Assign(Font());
    DrawControl(C, Height(), GetDrawRect(), 0, 0);
}
