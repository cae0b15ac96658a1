// One data column of a grid: its place in the display order, its width and
// visibility, the properties its cells take unless a row or a cell says
// otherwise, and the properties of its heading. Not-set values (clNone, the
// Default members, no font) pass the question on to the grid.
#pragma once

#include "grid/parts/TtsLine.h"

#include <cstdint>
#include <memory>

class TtsBaseGrid;
class TBitmap;
class TtsCombo;
class TtsCustomButton;
class TComponent;

class TtsCol : public TtsLine
{
public:
    explicit TtsCol(TtsBaseGrid *AGrid);
    ~TtsCol() override;

    int32_t Id() const { return FId; }
    void SetId(int32_t Value) { FId = Value; }

    // The data column shown at this column's display position.
    int32_t GetDataCol() const;
    bool GetFixed() const;
    int32_t DisplayCol() const { return FDisplayCol; }
    // Moves the column in the display order; 0 or less, past the last
    // column or the present place leave the order alone.
    void SetDisplayCol(int32_t Value);
    // Stores the place only, as the column table and the grid's maps do.
    void StoreDisplayCol(int32_t Value) { FDisplayCol = Value; }

    virtual TAlignment GetAlignment() const { return FLook.Alignment; }
    virtual bool GetAlign() const { return FLook.Align; }
    virtual TtsHorzAlignment GetHorzAlignment() const { return FLook.HorzAlignment; }

    // The heading text with its accelerator marks; empty gives FieldName.
    virtual AnsiString GetHeading() const;
    void SetHeading(const AnsiString &Value);
    int32_t AccelPos() const { return FAccelPos; }
    virtual bool StoreHeading() const { return !FHeading.empty(); }

    int32_t Width() const { return FWidth; }
    virtual void SetWidth(int32_t Value);
    int32_t OldWidth() const { return FOldWidth; }
    // Stores the width without remembering it as the one to reset to.
    void CopyWidth(int32_t Value);
    void CheckWidth(int32_t Previous);
    // The column table's first values, without redraws.
    void InitWidth(int32_t Value)
    {
        FWidth = Value;
        FOldWidth = Value;
    }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    virtual bool GetReadOnly() const { return FLook.ReadOnly; }
    virtual bool GetAllowGrayed() const { return FAllowGrayed; }
    virtual void SetAllowGrayed(bool Value);

    TtsColHeadingButton HeadingButton() const { return FHeadingButton; }
    void SetHeadingButton(TtsColHeadingButton Value);
    TAlignment HeadingAlignment() const { return FHeadingLook.Alignment; }
    void SetHeadingAlignment(TAlignment Value);
    bool HeadingAlign() const { return FHeadingLook.Align; }
    void SetHeadingAlign(bool Value);
    TtsHorzAlignment HeadingHorzAlignment() const { return FHeadingLook.HorzAlignment; }
    void SetHeadingHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment HeadingVertAlignment() const { return FHeadingLook.VertAlignment; }
    void SetHeadingVertAlignment(TtsVertAlignment Value);
    TtsWordWrap HeadingWordWrap() const { return FHeadingLook.WordWrap; }
    void SetHeadingWordWrap(TtsWordWrap Value);
    TFont *GetHeadingFont();
    TFont *OwnHeadingFont() const { return FHeadingFont.get(); }
    void SetHeadingFont(const TFont *Value);
    bool HeadingParentFont() const { return FHeadingParentFont; }
    void SetHeadingParentFont(bool Value);
    void CheckHeadingFont();
    TColor HeadingColor() const { return FHeadingLook.Color; }
    void SetHeadingColor(TColor Value);
    TtsSortPicture SortPicture() const { return FSortPicture; }
    void SetSortPicture(TtsSortPicture Value);

    int32_t MaxLength() const { return FMaxLength; }
    virtual void SetMaxLength(int32_t Value);
    AnsiString FieldName() const { return FFieldName; }
    virtual void SetFieldName(const AnsiString &Value);

    // The column's own normal button, with a picture of the program's.
    TtsCustomButton *Button() const { return FButton.get(); }
    void SetButton(const TtsCustomButton *Value);
    void CreateButton(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                      int32_t Height);
    void DestroyButton();

    // Gives the column combo settings of its own.
    void AssignCombo() override;
    void ResetCombo() override;
    void RemoveFonts() override;

    AnsiString CheckBoxValues() const { return FCheckBoxValues; }
    void SetCheckBoxValues(const AnsiString &Value);
    virtual bool UseCheckBoxValues() const { return true; }

    int32_t Data() const { return FData; }
    void SetData(int32_t Value) { FData = Value; }
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    bool PrintTotals() const { return FPrintTotals; }
    void SetPrintTotals(bool Value) { FPrintTotals = Value; }

    bool GetSelected() const;

    // True when every field holds its initial value.
    virtual bool DefaultProps() const;
    virtual bool Empty() const { return DefaultProps() && !FButton; }
    virtual void AssignProperties(const TtsCol &Source);
    void Assign(const TPersistent *Source) override;
    const TPropTable *PublishedProps() const override;
    // Older streams: the alignment pairs, read but never written.
    void DefineProperties(TFiler &Filer) override;
    // Returns each named property to its initial value.
    virtual void Reset(TtsProperties Props);
    virtual AnsiString XMLHeading() const;
    // HTML fragments for the column: a data cell holding Text, and the
    // heading cell with the column's width; both aligned as the column.
    AnsiString HTMLCell(const AnsiString &Text) const;
    AnsiString HTMLHeader() const;

protected:
    bool InvalidateCells() override;
    bool IsCurrent() const override;
    void CheckCellData() override;
    void ReadOnlyChanged() override;
    void ParentFontChanged() override;
    TtsIntegerList &FontList() override;
    int32_t FontListIndex() const override { return GetDataCol(); }

private:
    void RedrawHeading();
    void HeadingFontChange();
    void MakeOwnHeadingFont(const TFont *From);

    int32_t FDisplayCol = 0;
    AnsiString FHeading;
    int32_t FWidth = 0;
    int32_t FOldWidth = 0;
    bool FVisible = true;
    bool FAllowGrayed = false;
    TtsColHeadingButton FHeadingButton = cbGrid;
    // The heading's own colour, alignment and word wrap.
    TtsLook FHeadingLook;
    std::unique_ptr<TFont> FHeadingFont;
    bool FHeadingParentFont = true;
    TtsSortPicture FSortPicture = spNone;
    int32_t FMaxLength = 0;
    AnsiString FFieldName;
    int32_t FAccelPos = 0;
    int32_t FId = 0;
    std::unique_ptr<TtsCustomButton> FButton;
    AnsiString FCheckBoxValues;
    int32_t FData = 0;
    int32_t FTag = 0;
    bool FPrintTotals = false;
};
