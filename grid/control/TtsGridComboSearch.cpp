// Keeping a combo list in step with typed text: the comparisons, binary
// search in a sorted value column and linear search otherwise, the
// incremental search text with its two-second reset, first-letter
// cycling, where the found row is shown, and completing the cell text.
// Texts are UTF-8: lengths are bytes, prefixes are cut back to whole
// characters, and characters compare by code point, folded per character
// for the case-insensitive order.
#include "grid/control/TtsGridComboSearch.h"

#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGridComboHost.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/support/Tts2DStorage.h"
#include "grid/support/Tsglib.h"
#include "platform/vcl/Clock.h"
#include "grid/support/TtsSelection.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The code point at I, and the bytes it takes; a stray byte stands for
// itself above the Unicode range so that it orders after every character.
uint32_t DecodeAt(const AnsiString &S, size_t I, size_t &Len)
{
    auto B = [&](size_t K) { return static_cast<unsigned char>(S[K]); };
    const unsigned char C = B(I);
    Len = 1;
    if (C < 0x80)
        return C;
    size_t Need = (C & 0xE0) == 0xC0 ? 1 : (C & 0xF0) == 0xE0 ? 2 : (C & 0xF8) == 0xF0 ? 3 : 0;
    if (Need == 0 || I + Need > S.size() - 1)
        return 0x110000u + C;
    uint32_t Code = C & (0x3Fu >> Need);
    for (size_t K = 1; K <= Need; ++K) {
        if ((B(I + K) & 0xC0) != 0x80)
            return 0x110000u + C;
        Code = (Code << 6) | (B(I + K) & 0x3Fu);
    }
    Len = Need + 1;
    return Code;
}

// A one-to-one lower-case fold of the scripts a population label uses.
uint32_t Fold(uint32_t C)
{
    if (C >= 'A' && C <= 'Z')
        return C + 32;
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7)
        return C + 32;
    if (C >= 0x100 && C <= 0x17F && C != 0x130 && C != 0x131 && C != 0x138 && C != 0x149 &&
        C != 0x17F) {
        bool EvenUpper = (C >= 0x100 && C <= 0x137) || (C >= 0x14A && C <= 0x177);
        if (EvenUpper)
            return (C % 2 == 0) ? C + 1 : C;
        if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E))
            return (C % 2 == 1) ? C + 1 : C;
        return C;
    }
    if (C >= 0x391 && C <= 0x3AB && C != 0x3A2)
        return C + 32;
    if (C >= 0x410 && C <= 0x42F)
        return C + 32;
    if (C >= 0x400 && C <= 0x40F)
        return C + 80;
    return C;
}

// The prefix of at most MaxLen bytes, cut back to a whole character.
size_t PrefixLength(const AnsiString &S, int32_t MaxLen)
{
    size_t Limit = std::min(S.size(), static_cast<size_t>(std::max(MaxLen, 0)));
    size_t I = 0;
    while (I < Limit) {
        size_t Len = 1;
        DecodeAt(S, I, Len);
        if (I + Len > Limit)
            break;
        I += Len;
    }
    return I;
}

int32_t Compare(const AnsiString &A, const AnsiString &B, int32_t MaxLen, bool Fold_)
{
    if (MaxLen == 0) {
        if (A.empty() && B.empty())
            return 0;
        return A.empty() ? -1 : 1;
    }
    size_t EA = PrefixLength(A, MaxLen);
    size_t EB = PrefixLength(B, MaxLen);
    size_t I = 0;
    size_t J = 0;
    while (I < EA && J < EB) {
        size_t LA = 1;
        size_t LB = 1;
        uint32_t CA = DecodeAt(A, I, LA);
        uint32_t CB = DecodeAt(B, J, LB);
        if (Fold_) {
            CA = Fold(CA);
            CB = Fold(CB);
        }
        if (CA != CB)
            return CA < CB ? -1 : 1;
        I += LA;
        J += LB;
    }
    if (I < EA)
        return 1;
    if (J < EB)
        return -1;
    return 0;
}

bool IsAscii(const AnsiString &S)
{
    return std::all_of(S.begin(), S.end(), [](char C) { return (C & 0x80) == 0; });
}

void FoldAscii(AnsiString &S)
{
    for (char &C : S)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C + 32);
}

// The order of the first N bytes of A and B as memcmp gives it, written out
// because list values are a few bytes long and a search compares about
// twenty of them: eight bytes at a time, then byte by byte.
inline int32_t CompareBytes(const char *A, const char *B, size_t N)
{
    size_t I = 0;
    for (; I + 8 <= N; I += 8) {
        uint64_t X = 0;
        uint64_t Y = 0;
        std::memcpy(&X, A + I, 8);
        std::memcpy(&Y, B + I, 8);
        if (X != Y) {
            if constexpr (std::endian::native == std::endian::little) {
                const int Shift = std::countr_zero(X ^ Y) & ~7;
                return ((X >> Shift) & 0xFF) < ((Y >> Shift) & 0xFF) ? -1 : 1;
            } else {
                return X < Y ? -1 : 1;
            }
        }
    }
    for (; I < N; ++I)
        if (A[I] != B[I])
            return static_cast<unsigned char>(A[I]) < static_cast<unsigned char>(B[I]) ? -1 : 1;
    return 0;
}

// Compare over texts of one-byte characters only, where it is a plain
// byte comparison of the two prefixes.
inline int32_t CompareAscii(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    const size_t EA = std::min(A.size(), static_cast<size_t>(MaxLen));
    const size_t EB = std::min(B.size(), static_cast<size_t>(MaxLen));
    const int32_t C = CompareBytes(A.data(), B.data(), std::min(EA, EB));
    if (C != 0)
        return C;
    return EA < EB ? -1 : EA > EB ? 1 : 0;
}

// Looked-for text against the kept texts of a list. Folding is the same
// character for character, so a text folded once in ASCII compares as it
// did whole; texts beyond ASCII still compare by whole characters.
class KeptCompare
{
public:
    KeptCompare(const TtsComboSearchTexts &AKept, const AnsiString &AText)
        : Kept(AKept), Text(AText)
    {
        if (Kept.Folded)
            FoldAscii(Text);
        TextAscii = IsAscii(Text);
    }
    const AnsiString &Row(int32_t R) const { return Kept.Texts[static_cast<size_t>(R - 1)]; }
    int32_t operator()(int32_t R, int32_t MaxLen) const
    {
        if (MaxLen > 0 && TextAscii && Kept.Ascii[static_cast<size_t>(R - 1)])
            return CompareAscii(Row(R), Text, MaxLen);
        return Compare(Row(R), Text, MaxLen, Kept.Folded);
    }
    // Row R and the text agree over their first Len bytes, which both hold.
    bool Equal(int32_t R, int32_t Len) const
    {
        if (Len > 0 && TextAscii && Kept.Ascii[static_cast<size_t>(R - 1)])
            return std::memcmp(Row(R).data(), Text.data(), static_cast<size_t>(Len)) == 0;
        return Compare(Row(R), Text, Len, Kept.Folded) == 0;
    }

private:
    const TtsComboSearchTexts &Kept;
    AnsiString Text;
    bool TextAscii = false;
};

// The first character of a text, whole.
AnsiString FirstChar(const AnsiString &S)
{
    if (S.empty())
        return S;
    size_t Len = 1;
    DecodeAt(S, 0, Len);
    return S.substr(0, Len);
}

// The halving of a sorted list between Lo and Hi, as a loop; Probe(M, SLen)
// compares row M's value, SLen bytes long, with the looked-for text over
// their common length. A match continues in the half that may hold an
// earlier or a longer one. Answers the low end where the halving stopped.
template <class TProbe>
int32_t Halve(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row, int32_t &MaxLen, int32_t TextLen,
              const TProbe &Probe)
{
    while (Lo <= Hi) {
        const int32_t M = Lo + (Hi - Lo) / 2;
        int32_t SLen = 0;
        const int32_t C = Probe(M, SLen);
        const int32_t Common = std::min(SLen, TextLen);
        if (C > 0) {
            Hi = M - 1;
        } else if (C < 0 || Common < MaxLen) {
            Lo = M + 1;
        } else {
            Row = M;
            Found = true;
            MaxLen = Common;
            if (TextLen < SLen)
                Hi = M - 1;
            else if (TextLen > SLen)
                Lo = M + 1;
            else
                return Lo;
        }
    }
    return Lo;
}

} // namespace

// ---- Comparisons ----
TtsComboGrid *TtsGridComboSearch::ComboList() { return FGrid.ComboSettings()->GetGrid(); }

// ---- Comparisons ----

int32_t TtsGridComboSearch::CompCaseSensitive(const AnsiString &A, const AnsiString &B,
                                              int32_t MaxLen)
{
    return ::Compare(A, B, MaxLen, false);
}

int32_t TtsGridComboSearch::CompCaseInsensitive(const AnsiString &A, const AnsiString &B,
                                                int32_t MaxLen)
{
    return ::Compare(A, B, MaxLen, true);
}

int32_t TtsGridComboSearch::CompOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    return FGrid.CompareOwn(A, B, MaxLen);
}

int32_t TtsGridComboSearch::Compare(const AnsiString &A, const AnsiString &B, int32_t MaxLen)
{
    switch (FGrid.ComboSettings()->GetCompareType()) {
    case ctCaseSensitive:
        return CompCaseSensitive(A, B, MaxLen);
    case ctOwn:
        return CompOwn(A, B, MaxLen);
    case ctCaseInsensitive:
    default:
        return CompCaseInsensitive(A, B, MaxLen);
    }
}

bool TtsGridComboSearch::ValueEqual(const AnsiString &A, const AnsiString &B)
{
    return A.size() == B.size() && Compare(A, B, static_cast<int32_t>(A.size())) == 0;
}

AnsiString TtsGridComboSearch::RowValue(int32_t Row)
{
    TtsComboGrid *L = ComboList();
    int32_t Col = L->GetValueCol();
    if (Col < 1 || Col > L->Cols() || Row < 1 || Row > L->Rows())
        return AnsiString();
    return VarToStr(L->GetCellValue(Col, Row));
}

const TtsComboSearchTexts *TtsGridComboSearch::KeptTexts()
{
    TtsComboGrid *L = ComboList();
    const TtsComboCompareType Type = L->GetCompareType();
    const int32_t Col = L->GetValueCol();
    // Values that events hand out, an own comparison or a value being
    // edited in the list are read as they stand.
    TtsBaseGrid *Grid = L;
    if (Type == ctOwn || !Grid->StoreData() || L->OnCellLoaded || L->OnRowLoaded ||
        Grid->CurrentCellValueSet(Col, L->GetCurrentDataRow()))
        return nullptr;
    TtsComboSearchTexts &Kept = L->SearchTexts();
    const bool Folded = Type != ctCaseSensitive;
    const uint64_t StoreMark = Grid->Store()->ContentsMark();
    if (Kept.StoreMark == StoreMark && Kept.ShownMark == Grid->ShownChanges() &&
        Kept.Rows == L->Rows() && Kept.Cols == L->Cols() && Kept.ValueCol == Col &&
        Kept.Folded == Folded)
        return &Kept;
    const int32_t Rows = L->Rows();
    Kept.Texts.assign(static_cast<size_t>(std::max(Rows, 0)), AnsiString());
    Kept.Ascii.assign(Kept.Texts.size(), 0);
    for (int32_t R = 1; R <= Rows; ++R) {
        AnsiString &Text = Kept.Texts[static_cast<size_t>(R - 1)];
        Text = RowValue(R);
        if (Folded)
            FoldAscii(Text);
        Kept.Ascii[static_cast<size_t>(R - 1)] = IsAscii(Text);
    }
    // Reading the rows changes nothing they come from.
    Kept.StoreMark = Grid->Store()->ContentsMark();
    Kept.ShownMark = Grid->ShownChanges();
    Kept.Rows = Rows;
    Kept.Cols = L->Cols();
    Kept.ValueCol = Col;
    Kept.Folded = Folded;
    return &Kept;
}
// ---- Searching ----

void TtsGridComboSearch::SearchBinary(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row,
                                      int32_t &MaxLen, const AnsiString &Text)
{
    const int32_t TextLen = static_cast<int32_t>(Text.size());
    int32_t End = 0;
    if (const TtsComboSearchTexts *Kept = KeptTexts()) {
        const KeptCompare Fast(*Kept, Text);
        End = Halve(Lo, Hi, Found, Row, MaxLen, TextLen, [&](int32_t M, int32_t &SLen) {
            SLen = static_cast<int32_t>(Fast.Row(M).size());
            return Fast(M, std::min(SLen, TextLen));
        });
    } else {
        End = Halve(Lo, Hi, Found, Row, MaxLen, TextLen, [&](int32_t M, int32_t &SLen) {
            const AnsiString S = RowValue(M);
            SLen = static_cast<int32_t>(S.size());
            return Compare(S, Text, std::min(SLen, TextLen));
        });
    }
    if (!Found)
        Row = std::max(std::min(End - 1, ComboList()->Rows()), 1);
}

void TtsGridComboSearch::SearchLinear(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row,
                                      const AnsiString &Text)
{
    Found = false;
    int32_t Best = 0;
    const int32_t TextLen = static_cast<int32_t>(Text.size());
    if (const TtsComboSearchTexts *Kept = KeptTexts()) {
        const KeptCompare Fast(*Kept, Text);
        for (int32_t R = Lo; R <= Hi; ++R) {
            const int32_t SLen = static_cast<int32_t>(Fast.Row(R).size());
            if (SLen == 0)
                continue;
            int32_t D = std::min(TextLen, SLen);
            if (D > Best && Fast.Equal(R, D)) {
                Row = R;
                Found = true;
                Best = D;
                if (D == TextLen)
                    return;
            }
        }
        return;
    }
    for (int32_t R = Lo; R <= Hi; ++R) {
        AnsiString S = RowValue(R);
        if (S.empty())
            continue;
        int32_t D = std::min(TextLen, static_cast<int32_t>(S.size()));
        if (D > Best && Compare(S, Text, D) == 0) {
            Row = R;
            Found = true;
            Best = D;
            if (D == TextLen)
                return;
        }
    }
}

int32_t TtsGridComboSearch::FindRow(const AnsiString &Text, bool FullLength, bool &Found)
{
    Found = false;
    TtsComboGrid *List = ComboList();
    int32_t Rows = List->Rows();
    int32_t Row = Text.empty() ? std::min(1, Rows) : List->GetCurrentDataRow();
    if (Rows <= 0)
        return 0;
    if (List->GetValueColSorted()) {
        if (!Text.empty()) {
            int32_t MaxLen = FullLength ? static_cast<int32_t>(Text.size()) : 1;
            SearchBinary(1, Rows, Found, Row, MaxLen, Text);
        }
    } else {
        SearchLinear(1, Rows, Found, Row, Text);
    }
    return Row;
}

int32_t TtsGridComboSearch::FindNextRow(const AnsiString &Char, bool &Found)
{
    Found = false;
    TtsComboGrid *List = ComboList();
    int32_t R = List->GetCurrentDataRow();
    int32_t Last = List->Rows();
    if (List->GetValueColSorted()) {
        if (R >= Last)
            return FindRow(Char, false, Found);
        if (ValueEqual(FirstChar(RowValue(R + 1)), Char)) {
            Found = true;
            return R + 1;
        }
        return FindRow(Char, false, Found);
    }
    int32_t Row = R;
    SearchLinear(R + 1, Last, Found, Row, Char);
    if (!Found)
        SearchLinear(1, R - 1, Found, Row, Char);
    // Only a whole first character counts as a match here.
    if (Found && !ValueEqual(FirstChar(RowValue(Row)), Char)) {
        Found = false;
        Row = R;
    }
    return Found ? Row : R;
}

int32_t TtsGridComboSearch::FindFirstChar(const AnsiString &Char, bool &Found)
{
    AnsiString T = FGrid.CurrentCellText();
    if (!T.empty() && ValueEqual(FirstChar(T), Char)) {
        TtsComboGrid *List = ComboList();
        if (ValueEqual(T, RowValue(List->GetCurrentDataRow())))
            return FindNextRow(Char, Found);
        int32_t B = FindRow(T, false, Found);
        AnsiString V = RowValue(B);
        Found = false;
        if (ValueEqual(FirstChar(V), Char))
            return FindNextRow(Char, Found);
        return FindRow(Char, false, Found);
    }
    return FindRow(Char, false, Found);
}

int32_t TtsGridComboSearch::FindString(const AnsiString &Char, bool &Found)
{
    CheckResetText();
    int32_t Row = 0;
    if (FText.empty()) {
        Row = FindRow(Char, true, Found);
        if (Found)
            FText = Char;
    } else {
        AnsiString X = FText + Char;
        Row = FindRow(X, true, Found);
        if (Found) {
            AnsiString V = RowValue(Row);
            Found = V.size() >= X.size() && ValueEqual(V.substr(0, X.size()), X);
            if (Found)
                FText = X;
        }
        if (!Found && FText == Char) {
            Row = FindFirstChar(Char, Found);
            if (Found)
                FText = Char;
        }
    }
    FTick = GetTickCount();
    return Row;
}

void TtsGridComboSearch::CheckResetText()
{
    if (static_cast<uint32_t>(GetTickCount() - FTick) >= 2000)
        ResetText();
}

// ---- Showing the found row ----

void TtsGridComboSearch::SetRow(int32_t Row)
{
    TtsComboGrid *List = ComboList();
    if (Row < 1 || Row > List->Rows())
        return;
    if (Row == List->GetCurrentDataRow() &&
        List->RowSelection().GetSelected(List->GetDisplayRownr(Row)))
        return;
    List->SetEnablePaint(false);
    struct Resume
    {
        TtsComboGrid *L;
        ~Resume() { L->SetEnablePaint(true); }
    } Guard{List};
    int32_t Display = List->GetDisplayRownr(Row);
    List->SetCurrentDataRow(Row);
    if (List->RowSelectMode() != rsNone)
        List->SelectRows(Display, Display, true);
    int32_t Rows = List->GetDropDownRows();
    int32_t Top = List->TopRow();
    switch (List->GetAutoSearch()) {
    case asTop:
        Top = Display;
        break;
    case asBottom:
        Top = Display - Rows + 1;
        break;
    case asCenter:
        Top = Display - (Rows - 1) / 2;
        break;
    case asNone:
    default:
        break;
    }
    Top = std::clamp(Top, std::max(List->FixedRows(), 1), std::max(List->GetMaxTopRow(), 1));
    if (Top != List->TopRow())
        List->MoveTopLeft(List->LeftCol(), Top);
}

void TtsGridComboSearch::PositionRow()
{
    TtsComboGrid *List = ComboList();
    if (List->GetAutoSearch() == asNone)
        return;
    bool Found = false;
    SetRow(FindRow(FGrid.CurrentCellText(), false, Found));
}

Variant TtsGridComboSearch::PositionDropDownList(const AnsiString &Char)
{
    Variant Result;
    TtsComboGrid *List = ComboList();
    if (List->GetAutoSearch() == asNone)
        return Result;
    bool Found = false;
    bool Sorted = List->GetValueColSorted();
    int32_t R = Sorted ? FindString(Char, Found) : FindFirstChar(Char, Found);
    if (R == 0 || !Found)
        return Result;
    SetRow(R);
    Variant Value;
    FGrid.FireComboGetValue(FGrid.CurrentDataCol(), FGrid.CurrentDataRow(),
                            List->GetCurrentDataRow(), Value);
    if (Value.IsEmpty()) {
        Value = List->GetCellValue(List->GetValueCol(), R);
        if (Value.IsEmpty() || Value.IsNull())
            return Result;
        AnsiString Text = VarToStr(Value);
        if (Text.empty())
            return Result;
        if (!Sorted && !ValueEqual(FirstChar(Text), Char))
            return Result;
    }
    return Value;
}

// ---- Completing typed text ----

bool TtsGridComboSearch::PositionAutoFill(bool Exiting)
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    FGrid.ComboInit(DataCol, DataRow);
    TtsComboGrid *List = ComboList();
    if (!List->GetAutoFill())
        return false;
    if (Exiting && List->AutoFillConvertCase() != afcOnExit)
        return false;
    if (List->GetAutoSearch() == asNone || FGrid.CurCellControlType() != ctText)
        return false;
    AnsiString Text = FGrid.CurrentCellText();
    if (Text.empty())
        return false;
    bool Found = false;
    int32_t R = FindRow(Text, true, Found);
    if (!Found || R == 0)
        return false;
    SetRow(R);
    Variant Value;
    FGrid.FireComboGetValue(DataCol, DataRow, List->GetCurrentDataRow(), Value);
    if (Value.IsEmpty()) {
        Value = List->GetCellValue(List->GetValueCol(), R);
        if (Value.IsNull() || (!Value.IsEmpty() && VarToStr(Value).empty()))
            Value = Variant();
    }
    SetAutoFillValue(Value, List->AutoFillConvertCase(), Exiting);
    return true;
}

void TtsGridComboSearch::SetAutoFillValue(const Variant &Value, TtsConvertCase ConvertCase,
                                          bool Exiting)
{
    if (Value.IsEmpty() || Value.IsNull())
        return;
    const AnsiString T = FGrid.CurrentCellText();
    const AnsiString V = VarToStr(Value);
    if (V.size() < T.size() || !ValueEqual(V.substr(0, T.size()), T))
        return;
    if (V.size() == T.size() || Exiting) {
        if (V.size() != T.size() || T == V)
            return;
        if (!Exiting && ConvertCase != afcOnEdit)
            return;
    }
    // The caret and the selection are the in-cell editor's, in characters.
    TtsCurrentCell *Cell = FGrid.CurrentCellBuffer();
    const int32_t P = Cell->GetSelStart();
    AnsiString NewValue = !Exiting && (ConvertCase == afcOnExit || ConvertCase == afcNone)
                              ? T + V.substr(T.size())
                              : V;
    FGrid.SetCurrentValue(Variant(NewValue), true, true);
    const int32_t Chars = PByteToCharLen(NewValue.c_str(), static_cast<int32_t>(NewValue.size()),
                                         static_cast<int32_t>(NewValue.size()));
    Cell->SetSelStart(P);
    // The completed part is selected, so that the next typed character
    // replaces it.
    if (V.size() > T.size())
        Cell->SetSelLength(std::max(Chars - P, 0));
}

void TtsGridComboSearch::FollowsText(bool Typed)
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    if (DataCol < 1 || DataRow < 1 || FGrid.IsComboList())
        return;
    // Typed text in a cell that takes free text is completed from the list
    // first; the list follows the text otherwise, while it is shown.
    if (Typed && FGrid.CellButtonType(DataCol, DataRow) == btCombo &&
        FGrid.CellDropDownStyle(DataCol, DataRow) == ddDropDown) {
        if (!FGrid.PositionAutoFill(false))
            FGrid.PositionComboRow();
        if (FGrid.ComboVisible())
            ComboList()->Repaint();
        return;
    }
    if (FGrid.ComboVisible()) {
        FGrid.PositionComboRow();
        ComboList()->Repaint();
    }
}

void TtsGridComboSearch::CheckSetAutoFillValue()
{
    int32_t DataCol = FGrid.CurrentDataCol();
    int32_t DataRow = FGrid.CurrentDataRow();
    if (FGrid.CurCellControlType() != ctText || FGrid.CellButtonType(DataCol, DataRow) != btCombo ||
        FGrid.CellDropDownStyle(DataCol, DataRow) != ddDropDown)
        return;
    FGrid.PositionAutoFill(true);
}
