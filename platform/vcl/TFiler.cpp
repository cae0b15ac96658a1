/*
 * Saves a component's properties to a binary stream and loads them back. A property list is a run
 * of names, each followed by a tagged value, up to an empty name; nested objects and collection
 * items hold such lists in turn, so WriteProperties and ReadProperties recurse through WriteValue
 * and ReadPropValue. Data outside the property table passes through the object's DefineProperties,
 * called once per list when writing but once per unknown name when reading. Reader and writer must
 * agree on every tag and its order, and each keeps a depth count that bounds the nesting.
 */
#include "platform/vcl/TFiler.h"

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TCollection.h"
#include "platform/vcl/TComponent.h"

#include <cstring>
#include <typeinfo>

namespace {

// There is no closing zero, so the mark is written and compared by its fixed length of 4. Changing
// it makes ReadComponent refuse streams saved before.
constexpr char Signature[4] = {'P', 'X', 'C', '1'};

// Ends a nesting level however the reading or writing of it ends.
struct DepthGuard
{
    int32_t &Depth;
    TPersistent *&Current;
    TPersistent *Saved;
    // The guard only counts; the caller compares the depth with MaxDepth first. Saved takes the
    // old object before the body replaces it, which lets nested guards unwind in turn.
    DepthGuard(int32_t &D, TPersistent *&C, TPersistent *Object) : Depth(D), Current(C), Saved(C)
    {
        ++Depth;
        Current = Object;
    }
    ~DepthGuard()
    {
        --Depth;
        Current = Saved;
    }
};

// A class property travels in a Variant as an address. The getter must have stored the address of
// the TPersistent part, since the number is cast straight back to that type; zero means no object.
TPersistent *ObjectAt(const Variant &Value)
{
    return reinterpret_cast<TPersistent *>(static_cast<intptr_t>(Value.AsInt64()));
}

} // namespace

AnsiString ClassNameOf(const TPersistent *Object)
{
    // A class without a property table falls back to the typeid name, whose spelling depends on
    // the compiler. ReadComponent compares this name, so such a stream loads only where the
    // spelling is the same.
    const TPropTable *Table = GetPropTable(Object);
    return Table ? Table->ClassName() : AnsiString(typeid(*Object).name());
}

// ---- Writing ----

void TWriter::WriteUInt32(uint32_t Value)
{
    // The low byte goes first whatever the machine's own order: 0x01020304 is written as 04 03 02
    // 01.
    uint8_t B[4] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8),
                    static_cast<uint8_t>(Value >> 16), static_cast<uint8_t>(Value >> 24)};
    FStream.WriteBuffer(B, 4);
}

void TWriter::WriteShortText(const AnsiString &Text)
{
    // The length is stored in one byte, so 255 is the longest name. A longer one throws before
    // anything of it is written.
    if (Text.size() > 255)
        throw EWriteError("Name too long for the property stream: " + Text.substr(0, 32));
    WriteByte(static_cast<uint8_t>(Text.size()));
    if (!Text.empty())
        FStream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

void TWriter::WriteInteger(int32_t Value)
{
    WriteByte(vaInt32);
    WriteUInt32(static_cast<uint32_t>(Value));
}

void TWriter::WriteBoolean(bool Value) { WriteByte(Value ? vaTrue : vaFalse); }

void TWriter::WriteString(const AnsiString &Value)
{
    WriteByte(vaString);
    WriteUInt32(static_cast<uint32_t>(Value.size()));
    if (!Value.empty())
        FStream.WriteBuffer(Value.data(), static_cast<int32_t>(Value.size()));
}

void TWriter::WriteFloat(double Value)
{
    uint64_t Bits;
    // Copies the bit pattern, so the value comes back exactly. The low half goes first: 1.0 is
    // written as 0 and then 0x3FF00000.
    std::memcpy(&Bits, &Value, 8);
    WriteByte(vaDouble);
    WriteUInt32(static_cast<uint32_t>(Bits));
    WriteUInt32(static_cast<uint32_t>(Bits >> 32));
}

void TWriter::WriteIdent(const AnsiString &Value)
{
    WriteByte(vaIdent);
    WriteShortText(Value);
}

void TWriter::WriteBinary(const std::vector<uint8_t> &Bytes)
{
    WriteByte(vaBinary);
    WriteUInt32(static_cast<uint32_t>(Bytes.size()));
    if (!Bytes.empty())
        FStream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

// The property's kind picks the tag, and ReadPropValue switches on the same kinds, so a new kind
// needs a case in both. Info.Get must be set, which WriteProperties checks beforehand.
void TWriter::WriteValue(const TPropInfo &Info, const TPersistent *Object)
{
    Variant Value = Info.Get(Object);
    switch (Info.Kind) {
    case tkInteger:
        WriteInteger(Value.AsInteger());
        break;
    case tkBool:
        WriteBoolean(Value.AsBoolean());
        break;
    case tkString:
        WriteString(Value.AsString());
        break;
    case tkFloat:
        WriteFloat(Value.AsDouble());
        break;
    case tkEnumeration:
        WriteIdent(GetEnumName(Info, Value.AsInteger()));
        break;
    case tkSet: {
        // The members are gathered first because their count precedes them. With the names A, B
        // and C, Bits of 5 writes the count 2, then A and C. Being stored by name, a set still
        // loads after its members are reordered.
        int32_t Bits = Value.AsInteger();
        std::vector<AnsiString> Members;
        for (size_t I = 0; I < Info.EnumNames.size() && I < 32; ++I)
            if (Bits & (1 << I))
                Members.emplace_back(Info.EnumNames[I]);
        WriteByte(vaSet);
        WriteByte(static_cast<uint8_t>(Members.size()));
        for (const AnsiString &M : Members)
            WriteShortText(M);
        break;
    }
    case tkClass: {
        // The order of these tests matters: a collection that has a property table would otherwise
        // be written as a plain object, without its items. Components are kept out of the object
        // branch so that a reference does not write the whole component.
        TPersistent *Nested = ObjectAt(Value);
        if (!Nested) {
            WriteByte(vaNil);
        } else if (auto Collection = dynamic_cast<TCollection *>(Nested)) {
            WriteCollection(Collection);
        } else if (GetPropTable(Nested) && !dynamic_cast<TComponent *>(Nested)) {
            WriteByte(vaObject);
            WriteProperties(Nested);
        } else {
            // A reference to another component is kept by its name.
            auto Component = dynamic_cast<TComponent *>(Nested);
            WriteIdent(Component ? Component->Name() : AnsiString());
        }
        break;
    }
    }
}

// No count is stored; the reader goes on until vaEnd. An empty collection is just the two tags.
void TWriter::WriteCollection(TCollection *Collection)
{
    WriteByte(vaCollection);
    for (int32_t I = 0; I < Collection->Count(); ++I) {
        WriteByte(vaItem);
        WriteProperties(Collection->Item(I));
    }
    WriteByte(vaEnd);
}

void TWriter::WriteProperties(TPersistent *Object)
{
    // Stops objects that refer to each other in a circle, which would otherwise recurse until the
    // stack ran out.
    if (FDepth >= MaxDepth)
        throw EWriteError("Objects nest too deep for the property stream");
    DepthGuard Guard(FDepth, FCurrent, Object);
    if (const TPropTable *Table = GetPropTable(Object))
        for (const TPropInfo *Info : Table->All()) {
            // A property left out here has no trace in the stream, so loading leaves the target's
            // value as it was.
            if (!Info->Get || !Info->IsStored(Object))
                continue;
            WriteShortText(Info->Name);
            WriteValue(*Info, Object);
        }
    // Defined properties belong to the same list as the table's, so they must be written before
    // the list end.
    Object->DefineProperties(*this);
    WriteListEnd();
}

void TWriter::DefineProperty(const AnsiString &Name, const TReaderProc &,
                             const TWriterProc &WriteData, bool HasData)
{
    // Nothing is written, not even the name, because the reader expects a value after each name.
    // For the same reason WriteData must write exactly one complete value.
    if (!HasData || !WriteData)
        return;
    WriteShortText(Name);
    WriteData(*this);
}

void TWriter::DefineBinaryProperty(const AnsiString &Name, const TStreamProc &,
                                   const TStreamProc &WriteData, bool HasData)
{
    if (!HasData || !WriteData)
        return;
    // The data is collected in memory because its length has to be written before it. If WriteData
    // throws, no part of this property has reached the stream.
    TMemoryStream Bytes;
    WriteData(Bytes);
    std::vector<uint8_t> Data(Bytes.Memory(), Bytes.Memory() + Bytes.Size());
    WriteShortText(Name);
    WriteBinary(Data);
}

// ---- Reading ----

void TReader::Need(uint64_t Count)
{
    // Called before memory is set aside for a stored length, so a damaged length fails here and
    // not in a huge allocation. The count is compared in 64 bits, and a position past the end also
    // fails.
    int64_t Left = FStream.Size() - FStream.Position();
    if (Left < 0 || Count > static_cast<uint64_t>(Left))
        throw EReadError("Stream read error");
}

uint8_t TReader::ReadByte()
{
    uint8_t B = 0;
    FStream.ReadBuffer(&B, 1);
    return B;
}

uint32_t TReader::ReadUInt32()
{
    uint8_t B[4];
    FStream.ReadBuffer(B, 4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    return static_cast<uint32_t>(B[0]) | (static_cast<uint32_t>(B[1]) << 8) |
           (static_cast<uint32_t>(B[2]) << 16) | (static_cast<uint32_t>(B[3]) << 24);
}

AnsiString TReader::ReadShortText()
{
    // A length of 0 gives an empty text, which the property loops take as the end of the list.
    uint8_t Length = ReadByte();
    Need(Length);
    AnsiString Text(Length, '\0');
    if (Length)
        FStream.ReadBuffer(Text.data(), Length);
    return Text;
}

TValueType TReader::NextValue()
{
    uint8_t Tag = ReadByte();
    // Steps back over the tag so that the method that reads the value finds it again; the stream
    // must therefore be able to seek.
    FStream.Seek(-1, soCurrent);
    return static_cast<TValueType>(Tag);
}

int32_t TReader::ReadInteger()
{
    uint8_t Tag = ReadByte();
    if (Tag == vaInt32)
        return static_cast<int32_t>(ReadUInt32());
    // WriteInteger produces only the 32-bit form. The 64-bit form is read low half first and
    // narrowed to its low 32 bits: halves 5 and 1 give 5.
    if (Tag == vaInt64) {
        uint64_t Low = ReadUInt32();
        uint64_t High = ReadUInt32();
        return static_cast<int32_t>(static_cast<int64_t>(Low | (High << 32)));
    }
    throw EReadError("Invalid property value");
}

bool TReader::ReadBoolean()
{
    uint8_t Tag = ReadByte();
    if (Tag != vaTrue && Tag != vaFalse)
        throw EReadError("Invalid property value");
    return Tag == vaTrue;
}

AnsiString TReader::ReadString()
{
    if (ReadByte() != vaString)
        throw EReadError("Invalid property value");
    uint32_t Length = ReadUInt32();
    // The fixed limit is tested first, then the bytes left in the stream, and only then is the
    // text allocated.
    if (Length > MaxTextLength)
        throw EReadError("Invalid property value");
    Need(Length);
    AnsiString Text(Length, '\0');
    if (Length)
        FStream.ReadBuffer(Text.data(), static_cast<int32_t>(Length));
    return Text;
}

double TReader::ReadFloat()
{
    if (ReadByte() != vaDouble)
        throw EReadError("Invalid property value");
    uint64_t Low = ReadUInt32();
    uint64_t High = ReadUInt32();
    // Joins the halves in the order WriteFloat wrote them, the low one first.
    uint64_t Bits = Low | (High << 32);
    double Value;
    std::memcpy(&Value, &Bits, 8);
    return Value;
}

AnsiString TReader::ReadIdent()
{
    if (ReadByte() != vaIdent)
        throw EReadError("Invalid property value");
    return ReadShortText();
}

std::vector<uint8_t> TReader::ReadBinary()
{
    if (ReadByte() != vaBinary)
        throw EReadError("Invalid property value");
    uint32_t Length = ReadUInt32();
    if (Length > MaxBinaryLength)
        throw EReadError("Invalid property value");
    Need(Length);
    std::vector<uint8_t> Bytes(Length);
    if (Length)
        FStream.ReadBuffer(Bytes.data(), static_cast<int32_t>(Length));
    return Bytes;
}

void TReader::ReadListBegin()
{
    if (ReadByte() != vaList)
        throw EReadError("Invalid property value");
}

void TReader::ReadListEnd()
{
    if (ReadByte() != vaEnd)
        throw EReadError("Invalid property value");
}

// Consumes exactly one value, nested ones included, so that the stream stands at the next name. An
// unknown tag has no known length and must throw, since reading could not find its place again.
void TReader::SkipValue()
{
    switch (ReadByte()) {
    case vaInt32:
        ReadUInt32();
        break;
    case vaInt64:
    case vaDouble:
        ReadUInt32();
        ReadUInt32();
        break;
    case vaFalse:
    case vaTrue:
    case vaNil:
        break;
    case vaString:
    case vaBinary: {
        uint32_t Length = ReadUInt32();
        // Checked before seeking, so a length that runs past the end is reported here.
        Need(Length);
        FStream.Seek(Length, soCurrent);
        break;
    }
    case vaIdent:
        ReadShortText();
        break;
    case vaSet:
        for (uint8_t N = ReadByte(); N > 0; --N)
            ReadShortText();
        break;
    case vaObject: {
        if (FDepth >= MaxDepth)
            throw EReadError("Objects nest too deep");
        // FCurrent is passed as its own replacement: skipping deepens the nesting but enters no
        // object.
        DepthGuard Guard(FDepth, FCurrent, FCurrent);
        while (!ReadShortText().empty())
            SkipValue();
        break;
    }
    case vaList: {
        if (FDepth >= MaxDepth)
            throw EReadError("Objects nest too deep");
        DepthGuard Guard(FDepth, FCurrent, FCurrent);
        int32_t Items = 0;
        while (!EndOfList()) {
            // MaxItems items are accepted, and the next one throws.
            if (++Items > MaxItems)
                throw EReadError("Invalid property value");
            SkipValue();
        }
        // The loop stops in front of the end mark, which is taken here.
        ReadByte();
        break;
    }
    case vaCollection: {
        if (FDepth >= MaxDepth)
            throw EReadError("Objects nest too deep");
        DepthGuard Guard(FDepth, FCurrent, FCurrent);
        int32_t Items = 0;
        for (uint8_t Tag = ReadByte(); Tag != vaEnd; Tag = ReadByte()) {
            if (Tag != vaItem || ++Items > MaxItems)
                throw EReadError("Invalid property value");
            while (!ReadShortText().empty())
                SkipValue();
        }
        break;
    }
    default:
        throw EReadError("Invalid property value");
    }
}

// The stored tag has to suit the property's kind, or the read throws; only class properties pass
// over a value that does not fit. Scalars, names and sets are gathered in Value and handed to the
// setter at the end, while nested objects are filled in place and return early.
void TReader::ReadPropValue(TPersistent *Object, const TPropInfo &Info)
{
    Variant Value;
    switch (Info.Kind) {
    case tkInteger:
        Value = Variant(ReadInteger());
        break;
    case tkBool:
        Value = Variant(ReadBoolean());
        break;
    case tkString:
        Value = Variant(ReadString());
        break;
    case tkFloat:
        Value = Variant(ReadFloat());
        break;
    case tkEnumeration: {
        // An unknown name gives a negative ordinal, so a renamed enumeration member makes older
        // streams fail to load.
        int32_t Ordinal = GetEnumValue(Info, ReadIdent());
        if (Ordinal < 0)
            throw EReadError(AnsiString("Invalid property value of ") + Info.Name);
        Value = Variant(Ordinal);
        break;
    }
    case tkSet: {
        if (ReadByte() != vaSet)
            throw EReadError("Invalid property value");
        // Rebuilds the bits from the names: ordinals 0 and 2 give 5. A name that occurs twice sets
        // the same bit again, and an ordinal of 32 or more would not fit the integer.
        int32_t Bits = 0;
        for (uint8_t N = ReadByte(); N > 0; --N) {
            int32_t Ordinal = GetEnumValue(Info, ReadShortText());
            if (Ordinal < 0 || Ordinal >= 32)
                throw EReadError(AnsiString("Invalid property value of ") + Info.Name);
            Bits |= 1 << Ordinal;
        }
        Value = Variant(Bits);
        break;
    }
    case tkClass: {
        // A getter may make the object it answers, so a stored nil does
        // not ask for it.
        TValueType Tag = NextValue();
        // A stored nil leaves the property as it is; the setter is not called.
        if (Tag == vaNil) {
            ReadByte();
            return;
        }
        TPersistent *Nested = Info.Get ? ObjectAt(Info.Get(Object)) : nullptr;
        if (Tag == vaObject && Nested) {
            // ReadProperties starts at the first name, so the tag is taken here. ReadCollection
            // takes its own tag, which is why the branch below leaves it in the stream.
            ReadByte();
            ReadProperties(Nested);
            return;
        }
        if (Tag == vaCollection && dynamic_cast<TCollection *>(Nested)) {
            auto Collection = static_cast<TCollection *>(Nested);
            // The stored items replace those already there. If reading fails later, the old items
            // are gone and the ones added so far remain.
            Collection->Clear();
            ReadCollection(Collection);
            return;
        }
        // A component reference by name, or an object the reader cannot
        // fill: read and drop.
        SkipValue();
        return;
    }
    }
    // The value of a property without a setter has still been read, which keeps the stream in
    // step.
    if (Info.Set)
        Info.Set(Object, Value);
}

void TReader::ReadCollection(TCollection *Collection)
{
    if (ReadByte() != vaCollection)
        throw EReadError("Invalid property value");
    if (FDepth >= MaxDepth)
        throw EReadError("Objects nest too deep");
    DepthGuard Guard(FDepth, FCurrent, Collection);
    int32_t Items = 0;
    for (uint8_t Item = ReadByte(); Item != vaEnd; Item = ReadByte()) {
        if (Item != vaItem || ++Items > MaxItems)
            throw EReadError("Invalid property value");
        // Each item is added before it is filled, so the items keep their stored order.
        ReadProperties(Collection->Add());
    }
}

void TReader::ReadProperties(TPersistent *Object)
{
    if (FDepth >= MaxDepth)
        throw EReadError("Objects nest too deep");
    DepthGuard Guard(FDepth, FCurrent, Object);
    const TPropTable *Table = GetPropTable(Object);
    for (AnsiString Name = ReadShortText(); !Name.empty(); Name = ReadShortText()) {
        // The table is asked first, so a defined property with the same name as one in the table
        // is never offered the data.
        if (const TPropInfo *Info = Table ? Table->Find(Name) : nullptr) {
            ReadPropValue(Object, *Info);
            continue;
        }
        // The object's DefineProperties offers all its names, and the reader's DefineProperty
        // picks the one that matches FPropName. The flag tells afterwards whether one did; the
        // local Name is kept for the error text because a match clears FPropName.
        FPropName = Name;
        FDefinedFound = false;
        Object->DefineProperties(*this);
        FPropName.clear();
        if (!FDefinedFound)
            throw EReadError("Property " + Name + " does not exist");
    }
}

void TReader::DefineProperty(const AnsiString &Name, const TReaderProc &ReadData,
                             const TWriterProc &, bool)
{
    if (FDefinedFound || FPropName.empty() || CompareText(Name, FPropName) != 0)
        return;
    // Set before ReadData runs, since that may read nested objects which use these two fields
    // themselves. The remaining offers of the same DefineProperties call then return at the test
    // above.
    FDefinedFound = true;
    FPropName.clear();
    if (ReadData)
        ReadData(*this);
    else
        SkipValue();
}

void TReader::DefineBinaryProperty(const AnsiString &Name, const TStreamProc &ReadData,
                                   const TStreamProc &, bool)
{
    if (FDefinedFound || FPropName.empty() || CompareText(Name, FPropName) != 0)
        return;
    FDefinedFound = true;
    FPropName.clear();
    // Read even when there is no ReadData, so that the stream moves past the value.
    std::vector<uint8_t> Bytes = ReadBinary();
    if (!ReadData)
        return;
    TMemoryStream Data;
    if (!Bytes.empty())
        Data.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // Writing left the position at the end; ReadData has to start at the first byte.
    Data.SetPosition(0);
    ReadData(Data);
}

// ---- Components ----

void WriteComponent(TStream &Stream, TComponent *Component)
{
    Stream.WriteBuffer(Signature, 4);
    TWriter Writer(Stream);
    Writer.WriteShortText(ClassNameOf(Component));
    Writer.WriteShortText(Component->Name());
    // The earlier state is put back, not simply cleared, so a component that was already being
    // written stays marked after this call.
    bool WasWriting = Component->InState(csWriting);
    Component->SetComponentStateFlag(csWriting, true);
    try {
        Writer.WriteProperties(Component);
    } catch (...) {
        Component->SetComponentStateFlag(csWriting, WasWriting);
        throw;
    }
    Component->SetComponentStateFlag(csWriting, WasWriting);
}

void ReadComponent(TStream &Stream, TComponent *Component)
{
    char Head[4] = {};
    Stream.ReadBuffer(Head, 4);
    if (std::memcmp(Head, Signature, 4) != 0)
        throw EReadError("Invalid stream format");
    TReader Reader(Stream);
    AnsiString ClassName = Reader.ReadShortText();
    // The class must match exactly; a stream of an ancestor or a descendant is refused before the
    // component is touched.
    if (ClassName != ClassNameOf(Component))
        throw EReadError("Stream holds a " + ClassName + ", not a " + ClassNameOf(Component));
    AnsiString Name = Reader.ReadShortText();
    Component->BeginLoading();
    try {
        Reader.ReadProperties(Component);
    } catch (...) {
        // Loaded ends what BeginLoading started, so it is called on failure too. The properties
        // read before the error keep their new values.
        Component->Loaded();
        throw;
    }
    Component->Loaded();
}
