// How a column, a row, a column's heading or a single cell draws and edits
// its cells, as far as it says anything of its own. Every field starts "not
// set" (clNone, the Default members, no mask), which passes the question on:
// a cell asks its row, a row its column, a column the grid. The alignment is
// one setting held two ways, the older Alignment and Align pair and the
// newer HorzAlignment; the setters keep the two in step.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TAlignment.h"
#include "platform/vcl/TColor.h"

struct TtsLook
{
    TColor Color = clNone;
    TAlignment Alignment = taLeftJustify;
    bool Align = false;
    TtsHorzAlignment HorzAlignment = htaDefault;
    TtsVertAlignment VertAlignment = vtaDefault;
    TtsWordWrap WordWrap = wwDefault;
    bool Is3D = false;
    bool ReadOnly = false;
    TtsButtonType ButtonType = btDefault;
    TtsDropDownStyle DropDownStyle = ddDropDown;
    TtsControlType ControlType = ctDefault;
    AnsiString MaskName;
    TtsDrawOption StretchPicture = dopDefault;
    TtsDrawOption ShrinkPicture = dopDefault;
    TtsDrawOption CenterPicture = dopDefault;
    TtsDrawOption KeepAspectRatio = dopDefault;
    TtsSpinOptions SpinOptions = AllSpinOptions;
    double SpinIncrement = 1.0;

    bool operator==(const TtsLook &) const = default;
    bool IsDefault() const { return *this == TtsLook{}; }

    // Each answers whether the setting changed; an unchanged one is left
    // alone.
    bool SetAlignment(TAlignment Value);
    bool SetAlign(bool Value);
    bool SetHorzAlignment(TtsHorzAlignment Value);
};

// Stores a value in a field; answers whether the field changed.
template <class T> bool ChangeField(T &Field, const T &Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}
