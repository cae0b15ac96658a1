#pragma once
// The property stream: components and their published properties written
// to and read from bytes, with the extra properties a class defines itself
// (DefineProperty, DefineBinaryProperty), nested objects and collections.
//
// The byte form. A component stream starts with the signature "PXC1", then
// the class name and the component's name as short texts, then its
// property list. A property list is a sequence of entries, each a short
// text (the property's name) and a value; an empty name (the byte 0) ends
// the list.
// A value is a tag byte and its payload:
//   1 Int32     4 bytes, little-endian
//   2 False     -
//   3 True      -
//   4 String    uint32 length (little-endian), then the bytes
//   5 Double    8 bytes, IEEE 754, little-endian
//   6 Ident     short text: an enumeration member's name
//   7 Set       uint8 count, then that many short texts (member names)
//   8 Binary    uint32 length, then the bytes
//   9 Object    a property list (a nested object's published properties)
//  10 Collection  a sequence of items, each the byte 11 and a property
//               list; the byte 0 ends the sequence
//  12 Nil       no object
//  13 Int64     8 bytes, little-endian
//  14 List      a sequence of values; the byte 0 ends it
// A short text is a length byte and that many bytes.
//
// Reading bounds everything: a length never reaches past the stream's end
// nor a fixed limit, a collection holds at most MaxItems items and objects
// nest at most MaxDepth deep; a stream that breaks a bound raises EReadError.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TStream.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <functional>

class TCollection;
class TComponent;
class TPersistent;
class TReader;
class TWriter;

enum TValueType : uint8_t {
    vaEnd = 0,
    vaInt32 = 1,
    vaFalse = 2,
    vaTrue = 3,
    vaString = 4,
    vaDouble = 5,
    vaIdent = 6,
    vaSet = 7,
    vaBinary = 8,
    vaObject = 9,
    vaCollection = 10,
    vaItem = 11,
    vaNil = 12,
    vaInt64 = 13,
    vaList = 14,
};

using TReaderProc = std::function<void(TReader &)>;
using TWriterProc = std::function<void(TWriter &)>;
using TStreamProc = std::function<void(TStream &)>;

class TFiler
{
public:
    static constexpr uint32_t MaxTextLength = 1u << 20;
    static constexpr uint32_t MaxBinaryLength = 1u << 26;
    static constexpr int32_t MaxItems = 1 << 20;
    static constexpr int32_t MaxDepth = 32;

    explicit TFiler(TStream &AStream) : FStream(AStream) {}
    virtual ~TFiler() = default;

    TStream &Stream() { return FStream; }
    // The object whose properties are being read or written.
    TPersistent *Current() const { return FCurrent; }

    // A property the class stores itself. The writer writes it when HasData;
    // the reader calls ReadData when the stream names it.
    virtual void DefineProperty(const AnsiString &Name, const TReaderProc &ReadData,
                                const TWriterProc &WriteData, bool HasData) = 0;
    virtual void DefineBinaryProperty(const AnsiString &Name, const TStreamProc &ReadData,
                                      const TStreamProc &WriteData, bool HasData) = 0;

protected:
    TStream &FStream;
    TPersistent *FCurrent = nullptr;
    int32_t FDepth = 0;
};

class TWriter : public TFiler
{
public:
    using TFiler::TFiler;

    void WriteInteger(int32_t Value);
    void WriteBoolean(bool Value);
    void WriteString(const AnsiString &Value);
    void WriteFloat(double Value);
    void WriteIdent(const AnsiString &Value);
    void WriteBinary(const std::vector<uint8_t> &Bytes);
    // The stored published properties of Object and those it defines.
    void WriteProperties(TPersistent *Object);
    void WriteListEnd() { WriteByte(vaEnd); }
    // A list value: WriteListBegin, the values, WriteListEnd.
    void WriteListBegin() { WriteByte(vaList); }
    // A collection value: each item with its properties.
    void WriteCollection(TCollection *Collection);
    void WriteValue(const TPropInfo &Info, const TPersistent *Object);

    void DefineProperty(const AnsiString &Name, const TReaderProc &ReadData,
                        const TWriterProc &WriteData, bool HasData) override;
    void DefineBinaryProperty(const AnsiString &Name, const TStreamProc &ReadData,
                              const TStreamProc &WriteData, bool HasData) override;

    void WriteByte(uint8_t Value) { FStream.WriteBuffer(&Value, 1); }
    void WriteShortText(const AnsiString &Text);
    void WriteUInt32(uint32_t Value);
};

class TReader : public TFiler
{
public:
    using TFiler::TFiler;

    TValueType NextValue();
    int32_t ReadInteger();
    bool ReadBoolean();
    AnsiString ReadString();
    double ReadFloat();
    AnsiString ReadIdent();
    std::vector<uint8_t> ReadBinary();
    // Reads a property list into Object.
    void ReadProperties(TPersistent *Object);
    // Reads a collection value, each item into a new item of Collection.
    void ReadCollection(TCollection *Collection);
    // A list value: ReadListBegin, values while not EndOfList, ReadListEnd.
    void ReadListBegin();
    bool EndOfList() { return NextValue() == vaEnd; }
    void ReadListEnd();
    // Reads and drops one value of any kind.
    void SkipValue();

    void DefineProperty(const AnsiString &Name, const TReaderProc &ReadData,
                        const TWriterProc &WriteData, bool HasData) override;
    void DefineBinaryProperty(const AnsiString &Name, const TStreamProc &ReadData,
                              const TStreamProc &WriteData, bool HasData) override;

    uint8_t ReadByte();
    AnsiString ReadShortText();
    uint32_t ReadUInt32();

private:
    void ReadPropValue(TPersistent *Object, const TPropInfo &Info);
    void Need(uint64_t Count);

    // The name the reader looks for among the defined properties.
    AnsiString FPropName;
    bool FDefinedFound = false;
};

// Writes the component with its class name, name and properties; the
// component is in the writing state meanwhile.
void WriteComponent(TStream &Stream, TComponent *Component);
// Reads into an existing component: it is loading and reading meanwhile,
// and Loaded runs at the end. Raises EReadError for a stream of another
// class or a broken stream.
void ReadComponent(TStream &Stream, TComponent *Component);
AnsiString ClassNameOf(const TPersistent *Object);
