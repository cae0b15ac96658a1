// Saved layouts: the names under which the grid stores itself in a form
// description, and saving and loading its layout through the layout carrier
// to and from streams, files and the registry.
#include "grid/control/TtsBaseGrid.h"

#include "grid/control/TtsGridStreamComponent.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/TStream.h"
#include "grid/parts/TtsGridCols.h"
#include "grid/support/Tts2DStorage.h"

#include <memory>

namespace {

// Leaves a grid's layout state however a save or load ends.
struct LayoutState
{
    TtsBaseGrid &Grid;
    // Refers to the grid's own FLayoutWriting or FLayoutReading, so the destructor clears the very
    // member the constructor set.
    bool &Flag;
    LayoutState(TtsBaseGrid &G, bool &F) : Grid(G), Flag(F)
    {
        // Fast assign is counted, so a save or load may run inside a caller's own fast assign;
        // painting then stays off until the outermost one ends.
        Grid.SetFastAssign(true);
        Flag = true;
    }
    ~LayoutState()
    {
        // The flag drops first because ending the last fast assign runs the postponed top-left
        // work. That work then finds the grid no longer marked as reading or writing.
        Flag = false;
        Grid.SetFastAssign(false);
    }
};

// Copies from the start of the buffer up to Size(), whatever the stream's position, which stands
// at the end after a save.
std::vector<uint8_t> StreamBytes(TMemoryStream &Stream)
{
    return std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + Stream.Size());
}

// A stored width or height: the grid has no use for a negative one, and
// taking it would make every position after it wrong.
int32_t CheckedExtent(int32_t Value, const char *What)
{
    // Zero passes. The exception leaves the list half read, with the entries before the bad one
    // already applied to the grid.
    if (Value < 0)
        throw EReadError(Format("Stored %s %d is negative", What, static_cast<int>(Value)));
    return Value;
}

} // namespace

void TtsBaseGrid::SetSaveAllProps(bool Value)
{
    // The count runs against the argument: false raises it and true lowers it, so each false needs
    // one matching true. After false, false, true it stands at 1. A true at zero is ignored, which
    // keeps the count from going negative.
    if (!Value)
        ++FSaveAllPropsCount;
    else if (FSaveAllPropsCount > 0)
        --FSaveAllPropsCount;
}

TtsColMatch TtsBaseGrid::LoadColMatch() const { return static_cast<TtsColMatch>(FLoadColMatch); }

void TtsBaseGrid::SetHeadingAlignment(int32_t Value)
{
    // Numbers outside 0 to 2 fall back to 0, so both -1 and 3 end as htaDefault.
    if (Value < 0 || Value > 2)
        Value = 0;
    FHeadingAlignment = Value;
    SetHeadingHorzAlignment(Value == 1 ? htaRight : Value == 2 ? htaCenter : htaDefault);
}

void TtsBaseGrid::ReadEditMode(TReader &Reader)
{
    SetEditMode(EditModeStrValue(Reader.ReadIdent()));
}

void TtsBaseGrid::ReadHeadingAlignment(TReader &Reader)
{
    // The stored identifier is compared without regard to case, so taRightJustify matches and
    // gives 1, which SetHeadingAlignment turns into htaRight. A name that matches neither test
    // gives 0.
    AnsiString Name = Reader.ReadIdent();
    if (CompareText(Name, "tarightjustify") == 0)
        SetHeadingAlignment(1);
    else if (CompareText(Name, "tacenter") == 0)
        SetHeadingAlignment(2);
    else
        SetHeadingAlignment(0);
}

void TtsBaseGrid::DefineLayoutProperties(TFiler &Filer)
{
    // The base grid's cell extents are not stored: widths and heights
    // travel with the column and row items.
    Filer.DefineProperty(
        "ColWidths",
        [this](TReader &R) {
            R.ReadListBegin();
            for (int32_t I = 0; !R.EndOfList(); ++I) {
                // The value is read before its index is tested, so entries beyond Cols() are
                // consumed and dropped and the loop still reaches the end of the list.
                int32_t Width = CheckedExtent(R.ReadInteger(), "column width");
                if (I == 0)
                    SetRowBarWidth(Width);
                else if (I <= Cols())
                    GridCols()->Col(GetDataColnr(I))->SetWidth(Width);
            }
            // Steps over the end marker; without this the reader would take it for the start of
            // the next property.
            R.ReadListEnd();
        },
        nullptr, false);
    Filer.DefineProperty(
        "RowHeights",
        [this](TReader &R) {
            R.ReadListBegin();
            // Works as for the widths: entry 0 is the heading height, later entries are display
            // rows, and those beyond Rows() are read and ignored.
            for (int32_t I = 0; !R.EndOfList(); ++I) {
                int32_t Height = CheckedExtent(R.ReadInteger(), "row height");
                if (I == 0)
                    SetHeadingHeight(Height);
                else if (I <= Rows())
                    SetRowHeight(GetDataRownr(I), Height);
            }
            R.ReadListEnd();
        },
        nullptr, false);
    Filer.DefineProperty(
        "EditMode", [this](TReader &R) { ReadEditMode(R); }, nullptr, false);
    Filer.DefineProperty(
        "HeadingAlignment", [this](TReader &R) { ReadHeadingAlignment(R); }, nullptr, false);
    Filer.DefineProperty(
        "ImageListIds", [this](TReader &R) { FImageListIds.SetCommaText(R.ReadString()); },
        [this](TWriter &W) { W.WriteString(FImageListIds.CommaText()); },
        FImageListIds.Count() > 0);

    // The collections go through a carrier of this grid; a carrier that
    // writes the grid itself raises the count, and writes them instead.
    TtsGridStreamComponent Carrier(this);
    Carrier.SetLoadGrid(this, cmaNone);
    // This method serves both directions. The kind of filer tells them apart, because the item
    // collections need to be filled only for writing.
    bool Writer = dynamic_cast<TWriter *>(&Filer) != nullptr;
    bool Storing = Writer && InState(csWriting) && GetSaveAllProps();
    std::unique_ptr<TtsPropCollection> ColItems, RowItems, CellItems;
    if (Storing) {
        // A collection that is not to be stored stays a null pointer, which Define below treats
        // like an empty one.
        if (StoreCols())
            ColItems = Carrier.FillCols();
        if (StoreRows())
            RowItems = Carrier.FillRows();
        CellItems = Carrier.FillCells();
    }
    auto Define = [&](const char *Name, TtsPropKind Kind,
                      const std::unique_ptr<TtsPropCollection> &Items) {
        // The lambdas hold references to the local Carrier and item pointers. This relies on the
        // filer calling them before DefineProperty returns; they must not be kept for later.
        Filer.DefineProperty(
            Name, [&Carrier, Kind](TReader &R) { Carrier.ReadItems(R, Kind); },
            [&Items](TWriter &W) { W.WriteCollection(Items.get()); }, Items && Items->Count() > 0);
    };
    Define("ColProperties", pkCols, ColItems);
    Define("RowProperties", pkRows, RowItems);
    Define("CellProperties", pkCells, CellItems);
    Filer.DefineBinaryProperty(
        "Data",
        [this](TStream &S) {
            // Data found in a stream switches StoreData on before it is loaded, so the grid writes
            // its data again the next time it is stored.
            SetStoreData(true);
            Store()->LoadFromStream(S, nullptr);
        },
        [this](TStream &S) { Store()->SaveToStream(S); }, Storing && StoreData());
}

TtsGridStreamComponent *TtsBaseGrid::CreateStreamComponent()
{
    // The caller owns the new carrier; LoadFromStream holds it in a unique_ptr.
    return new TtsGridStreamComponent(this);
}

void TtsBaseGrid::SaveToStream(TStream &Stream, bool SaveData)
{
    SavePropToStream(Stream, AllPropKinds, TtsProperties::All(), SaveData);
}

void TtsBaseGrid::SavePropToStream(TStream &Stream, TtsPropKinds Kinds, TtsProperties Props,
                                   bool SaveData)
{
    // The three alignment properties are one setting seen three ways.
    if (Props.Contains(prAlign) || Props.Contains(prAlignment) || Props.Contains(prHorzAlignment)) {
        // Asking for any one of them stores all three. Props is a copy, so the caller's set stays
        // as it was.
        Props.Include(prAlign);
        Props.Include(prAlignment);
        Props.Include(prHorzAlignment);
    }
    LayoutState Writing(*this, FLayoutWriting);
    TtsGridStreamComponent::SaveLayout(*this, Stream, Kinds, Props, SaveData);
}

void TtsBaseGrid::SaveToFile(const AnsiString &FileName, bool SaveData)
{
    SavePropToFile(FileName, AllPropKinds, TtsProperties::All(), SaveData);
}

void TtsBaseGrid::SavePropToFile(const AnsiString &FileName, TtsPropKinds Kinds,
                                 TtsProperties Props, bool SaveData)
{
    // The layout is built in memory first, so a save that throws does so before the file is
    // touched.
    TMemoryStream Bytes;
    SavePropToStream(Bytes, Kinds, Props, SaveData);
    ReplaceFileContents(FileName, std::string(reinterpret_cast<const char *>(Bytes.Memory()),
                                              static_cast<size_t>(Bytes.Size())));
}

void TtsBaseGrid::SaveToRegistry(const AnsiString &Key, const AnsiString &ValueName,
                                 const AnsiString &FileName, bool SaveData)
{
    SavePropToRegistry(Key, ValueName, FileName, AllPropKinds, TtsProperties::All(), SaveData);
}

void TtsBaseGrid::SavePropToRegistry(const AnsiString &Key, const AnsiString &ValueName,
                                     const AnsiString &FileName, TtsPropKinds Kinds,
                                     TtsProperties Props, bool SaveData)
{
    std::unique_ptr<TRegistry> Registry = OpenRegistryKey(Key, true);
    // Saving treats a key that cannot be opened as an error, while LoadFromRegistry just answers
    // false.
    if (!Registry)
        throw ERegistryException(Format("Failed to create key %s", Key.c_str()));
    if (!FileName.empty()) {
        // The full path is stored, so a later load does not depend on the current directory. The
        // file is written before the value, so a failed write leaves no new name in the registry.
        AnsiString Full = ExpandFileName(FileName);
        SavePropToFile(Full, Kinds, Props, SaveData);
        Registry->WriteString(ValueName, Full);
        return;
    }
    TMemoryStream Bytes;
    SavePropToStream(Bytes, Kinds, Props, SaveData);
    Registry->WriteBinaryData(ValueName, StreamBytes(Bytes));
}

void TtsBaseGrid::LoadFromStream(TStream &Stream, TtsColMatch ColMatch)
{
    struct Match
    {
        uint8_t &Value;
        // Goes back to cmaNone, not to the value before the load. Being declared first, this guard
        // runs last, after the carrier is gone and the postponed work of LayoutState is done.
        ~Match() { Value = cmaNone; }
    } Restore{FLoadColMatch};
    FLoadColMatch = ColMatch;
    LayoutState Reading(*this, FLayoutReading);
    // The column map of a load lives in its carrier, so the next load
    // starts with a map of its own.
    std::unique_ptr<TtsGridStreamComponent> Carrier(CreateStreamComponent());
    Carrier->SetLoadGrid(this, ColMatch);
    ReadComponent(Stream, Carrier.get());
}

void TtsBaseGrid::LoadFromFile(const AnsiString &FileName, TtsColMatch ColMatch)
{
    std::string Bytes = ReadFileContents(FileName);
    TMemoryStream Stream;
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // Writing left the position at the end, where a read would find nothing. An empty file skips
    // the write and is passed on as an empty stream.
    Stream.SetPosition(0);
    LoadFromStream(Stream, ColMatch);
}

bool TtsBaseGrid::LoadFromRegistry(const AnsiString &Key, const AnsiString &ValueName,
                                   TtsColMatch ColMatch)
{
    std::unique_ptr<TRegistry> Registry = OpenRegistryKey(Key, false);
    if (!Registry)
        return false;
    // The value's type tells which form SaveToRegistry used: a string names a layout file, binary
    // data is the layout itself. With other types, or no such value, the result is false and the
    // grid is left alone.
    switch (Registry->GetDataType(ValueName)) {
    case rdString:
    case rdExpandString:
        return ReadFileFromRegistry(*Registry, ValueName, ColMatch);
    case rdBinary:
        return ReadStreamFromRegistry(*Registry, ValueName, ColMatch);
    default:
        return false;
    }
}

bool TtsBaseGrid::ReadStreamFromRegistry(TRegistry &Registry, const AnsiString &ValueName,
                                         TtsColMatch ColMatch)
{
    std::vector<uint8_t> Bytes = Registry.ReadBinaryData(ValueName);
    TMemoryStream Stream;
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Stream.SetPosition(0);
    LoadFromStream(Stream, ColMatch);
    // A layout that cannot be read leaves LoadFromStream as an exception, so false is not used to
    // report it.
    return true;
}

bool TtsBaseGrid::ReadFileFromRegistry(TRegistry &Registry, const AnsiString &ValueName,
                                       TtsColMatch ColMatch)
{
    AnsiString FileName = Registry.ReadString(ValueName);
    // An empty name counts as no saved layout, not as an error.
    if (FileName.empty())
        return false;
    LoadFromFile(FileName, ColMatch);
    return true;
}
