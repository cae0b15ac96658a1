// The small rules that the grid, its columns, rows and cells share: how
// cell values are compared and converted, how a check-box state reads as
// text, how dates are read and edited, how a number inside a text is
// stepped, and how texts are escaped.
#pragma once

#include "platform/vcl/Messages.h"
#include "platform/vcl/TAlignment.h"
#include "platform/vcl/TCheckBoxState.h"
#include "platform/vcl/TList.h"
#include "platform/vcl/TRect.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/TStringList.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <memory>

class TBitmap;
class TCanvas;
class TControl;
class TObject;
class TWinControl;

// ---- Values and objects ---------------------------------------------------
// An object travels in a Variant as an integer holding its address; the
// address is 64 bits wide here, so the integer is too.

Variant ObjectToVariant(const TObject *object);
TObject *VariantToObject(const Variant &value);
Variant BitmapToVariant(const TBitmap *bitmap);
TBitmap *VariantToBitmap(const Variant &value);

// The Variant kinds that hold a plain number: small integer, integer,
// single, double, currency and byte.
bool IsNumVar(const Variant &value);
// Same kind and equal value; empty equals only empty, null only null. So
// the integer 1 and the double 1.0 differ here.
bool VariantEqual(const Variant &a, const Variant &b);
// VariantEqual, or two numbers of different kinds with equal values.
bool EqualPropValue(const Variant &a, const Variant &b);
// -1, 0 or 1. Empty and null sort first; against a value of another kind
// either gives -1 from both sides.
int32_t CompareVariant(const Variant &a, const Variant &b);

// ---- Horizontal and vertical alignment -------------------------------------

enum TtsHorzAlignment : uint8_t { htaLeft = 0, htaRight = 1, htaCenter = 2, htaDefault = 3 };

TtsHorzAlignment AlignmentToHorzAlignment(TAlignment alignment, bool align);
TAlignment HorzAlignmentToAlignment(TtsHorzAlignment h);
bool HorzAlignmentToAlign(TtsHorzAlignment h);

// ---- Check boxes -------------------------------------------------------------
// A values text holds up to three parts separated by "|": the text for
// checked, for unchecked and (optionally) for grayed.

bool CheckBoxValuesOk(const AnsiString &values);
AnsiString CheckBoxToString(TCheckBoxState state, const AnsiString &values);
TCheckBoxState StringToCheckBox(const AnsiString &text, const AnsiString &values);
Variant CheckBoxToVariant(TCheckBoxState state, const AnsiString &values);
TCheckBoxState VariantToCheckBox(const Variant &value, const AnsiString &values);

// ---- Dates -------------------------------------------------------------------
// All read the locale variables (FormatSettings).

// 0 year-month-day, 1 month-day-year, 2 day-month-year.
int32_t GetDateOrder();
AnsiString GetEditDateFormat(bool longYear);
AnsiString LongYearFormat(const AnsiString &format);
AnsiString LongHourFormat(const AnsiString &format);
bool AMPMFormat();
AnsiString DateReplaceMonthName(const AnsiString &text);
AnsiString DateRemoveDayName(const AnsiString &text);
// A day number when the text is digits only, a time of day when the digits
// are followed by the time separator, else a date (and time) with month and
// day names allowed. Raises EConvertError.
TDateTime StringToDateTime(const AnsiString &text);
// Never raises: what cannot be read gives the current date and time.
TDateTime VariantToDateTime(const Variant &value);

// ---- Numbers in text ---------------------------------------------------------
// Positions are 0-based byte offsets, as the edit box's caret counts them.

int32_t ScanNum(const AnsiString &text, int32_t position, int32_t step);
int32_t ScanNumChars(const AnsiString &text, int32_t position, int32_t step);
AnsiString IncStrNum(const AnsiString &text, double delta);
AnsiString IncStrAtPos(const AnsiString &text, int32_t position, int32_t &start, int32_t &length,
                       double delta);
AnsiString PadDecimals(const AnsiString &model, const AnsiString &text);
AnsiString PadNumber(const AnsiString &model, const AnsiString &text);

// ---- Texts -------------------------------------------------------------------

// Escapes "&", "'" and the double quote for an XML attribute.
AnsiString CheckForWhiteSpace(const AnsiString &text);
AnsiString CheckEscapeChars(const AnsiString &text, char character, char escape);
// Drops accelerator marks ("&&" gives "&"); position is the 1-based place
// of the marked character in the result, or 0.
AnsiString TextAccelKey(const AnsiString &text, int32_t &position);
// The first / last place of a byte within the first count bytes, or -1.
int32_t StrNScan(const char *buffer, char character, int32_t count);
int32_t StrRNScan(const char *buffer, char character, int32_t count);
// As above, skipping bytes that belong to multibyte characters.
int32_t AnsiStrNScan(const char *buffer, char character, int32_t count);
int32_t AnsiStrRNScan(const char *buffer, char character, int32_t count);
void SeparateFirstPart(AnsiString &text, AnsiString &first, char separator);
AnsiString AddPictureIds(const AnsiString &name, int32_t set, int32_t picture);
void SeparatePictureIds(const AnsiString &text, int32_t &set, int32_t &picture, AnsiString &name);
// The trimmed, non-empty parts between ";" separators; the caller owns it.
TStringList *CreateStringList(const AnsiString &text);
// Sorts list when unsorted; true when an entry equals name, ignoring case.
bool StringInList(const AnsiString &name, TStringList &list);

// ---- Small numbers and shapes ------------------------------------------------

inline int32_t CalcMax(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t CalcMin(int32_t a, int32_t b) { return a < b ? a : b; }
inline void SwapLongint(int32_t &a, int32_t &b)
{
    int32_t t = a;
    a = b;
    b = t;
}
inline int32_t Sign(int32_t a) { return a > 0 ? 1 : a < 0 ? -1 : 0; }
// All four edges count as inside.
inline bool PointInRect(const TPoint &point, const TRect &rect)
{
    return point.X >= rect.Left && point.X <= rect.Right && point.Y >= rect.Top &&
           point.Y <= rect.Bottom;
}
template <class T> void FreeNil(T *&object)
{
    delete object;
    object = nullptr;
}

// ---- Controls ----------------------------------------------------------------

// The control has the focus, or a windowed child at any depth has.
bool ControlFocused(TWinControl *control);
// The control and every parent up the chain are visible.
bool ControlVisible(const TControl *control);
// The control's window, or that of a windowed child at any depth, is handle.
bool IsControlHandle(HWND handle, TWinControl *control);
// Readies a canvas for true-colour drawing. Every canvas here draws on a
// true-colour image already, so nothing needs doing.
inline void InitCanvas(TCanvas &) {}

// ---- Registry ----------------------------------------------------------------

// Opens a key. A path "\\ROOT\key" names its root (HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS, in any case); any
// other path is a key under the current user. With create, a missing key is
// made first. None when the key cannot be opened; ERegistryException
// "Unknown registry key %s" for any other root name.
std::unique_ptr<TRegistry> OpenRegistryKey(const AnsiString &path, bool create);
// The string value name of key under root; empty when the key or the value
// is missing. Never raises for either.
AnsiString GetRegStrValue(HKEY root, const AnsiString &key, const AnsiString &name);

// ---- Small classes -----------------------------------------------------------

// A stack of pointers; popping an empty stack raises the list's index error.
class TtsStack
{
public:
    ~TtsStack();
    void Push(void *value);
    void *Pop();
    void *CurValue();
    TList *GetValueList();

private:
    std::unique_ptr<TList> Values; // made on first use
};

// A named picture mask as a mask list shows it.
class TosMaskEntry
{
public:
    AnsiString Name;
    AnsiString Mask;

    AnsiString GetDisplayName() const;
    AnsiString GetStorageText() const;
    void SetStorageText(const AnsiString &text);
};
