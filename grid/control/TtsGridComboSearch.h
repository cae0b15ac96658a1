// Keeping a combo list in step with typed text: the comparisons, binary
// search in a sorted value column and linear search otherwise, the
// incremental search text with its two-second reset, first-letter
// cycling, where the found row is shown, and completing the cell text.
// The combo drop-down owns one; it reaches the grid through the grid's
// combo host.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>

class TtsComboGrid;
class TtsGridComboHost;
class Variant;
struct TtsComboSearchTexts;

class TtsGridComboSearch
{
public:
    explicit TtsGridComboSearch(TtsGridComboHost &Grid) : FGrid(Grid) {}

    // ---- Comparisons ----
    // A list value (A) with looked-for text (B) over at most MaxLen bytes,
    // cut back to whole characters: <0, 0, >0.
    static int32_t CompCaseSensitive(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    static int32_t CompCaseInsensitive(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    int32_t CompOwn(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    // By the list's compare type.
    int32_t Compare(const AnsiString &A, const AnsiString &B, int32_t MaxLen);
    bool ValueEqual(const AnsiString &A, const AnsiString &B);
    // The list value of a data row in the value column, as text.
    AnsiString RowValue(int32_t Row);
    // Every row's RowValue, kept by the list while nothing it was read from
    // changes; null where the texts cannot be kept.
    const TtsComboSearchTexts *KeptTexts();

    // ---- Searching ----
    void SearchBinary(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row, int32_t &MaxLen,
                      const AnsiString &Text);
    void SearchLinear(int32_t Lo, int32_t Hi, bool &Found, int32_t &Row, const AnsiString &Text);
    int32_t FindRow(const AnsiString &Text, bool FullLength, bool &Found);
    int32_t FindNextRow(const AnsiString &Char, bool &Found);
    int32_t FindFirstChar(const AnsiString &Char, bool &Found);
    int32_t FindString(const AnsiString &Char, bool &Found);

    // ---- The typed search text ----
    // The characters typed so far, which together find a row.
    const AnsiString &Text() const { return FText; }
    void ResetText() { FText.clear(); }
    // Forgets the text two seconds after the last typed character.
    void CheckResetText();

    // ---- Showing the found row and completing typed text ----
    void SetRow(int32_t Row);
    void PositionRow();
    Variant PositionDropDownList(const AnsiString &Char);
    bool PositionAutoFill(bool Exiting);
    void SetAutoFillValue(const Variant &Value, TtsConvertCase ConvertCase, bool Exiting);
    void CheckSetAutoFillValue();
    // After a change of the in-cell editor's text: completes typed text from
    // the list and keeps the list on the row of the text.
    void FollowsText(bool Typed);

private:
    TtsComboGrid *ComboList();

    TtsGridComboHost &FGrid;
    AnsiString FText;
    uint32_t FTick = 0;
};
