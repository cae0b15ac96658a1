// The property stream: a small component with every kind of property, its
// own defined properties, a nested object and a collection, written, read
// back, compared byte for byte with its documented form, and damaged.
#include "platform/vcl/TCollection.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <gtest/gtest.h>

namespace {

// Writes components to a memory stream and reads them back through tables of published properties,
// each with a name, a kind, a getter and mostly a setter. WriteComponent takes values through the
// getters, and ReadComponent puts them back through the setters; data outside the tables passes
// through DefineProperties. Sample brings these together, with a nested object and a collection of
// items inside it. A stream has to be rewound between writing and reading. The list test at the
// end uses TWriter and TReader directly, without a component.
class PointItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    int32_t X = 0;
    const TPropTable *PublishedProps() const override
    {
        static const TPropTable Table(
            "Point", nullptr,
            {TPropInfo{
                "X",
                tkInteger,
                {},
                [](const TPersistent *O) { return Variant(static_cast<const PointItem *>(O)->X); },
                [](TPersistent *O, const Variant &V) {
                    static_cast<PointItem *>(O)->X = V.AsInteger();
                },
                false,
                Variant(),
                {}}});
        return &Table;
    }
};

// In the stream this object has no class name of its own: it is the property's name, a vaObject
// mark, its properties and a vaEnd.
class Inner : public TPersistent
{
public:
    AnsiString Text = "in";
    const TPropTable *PublishedProps() const override
    {
        static const TPropTable Table(
            "Inner", nullptr,
            {TPropInfo{
                "Text",
                tkString,
                {},
                [](const TPersistent *O) { return Variant(static_cast<const Inner *>(O)->Text); },
                [](TPersistent *O, const Variant &V) {
                    static_cast<Inner *>(O)->Text = V.AsString();
                },
                false,
                Variant(),
                {}}});
        return &Table;
    }
};

class Sample : public TComponent
{
public:
    Sample() : TComponent(nullptr) {}
    int32_t Count = 0;
    bool Flag = false;
    int32_t Mode = 1;
    int32_t Members = 0;
    double Ratio = 0.5;
    Inner Nested;
    // The collection calls this function for each item it adds, also while reading. The casts of
    // Add() and Item() to PointItem rely on it.
    TCollection Points{[](TCollection *C) { return new PointItem(C); }};
    std::vector<uint8_t> Blob;
    bool SawLoaded = false;
    bool ReadingSeen = false;

    void Loaded() override
    {
        // Has to be noted on entry, during the call: csLoading is off again by the time
        // ReadComponent returns.
        SawLoaded = InState(csLoading);
        TComponent::Loaded();
    }

    const TPropTable *PublishedProps() const override;
    void DefineProperties(TFiler &Filer) override
    {
        // One definition serves both directions: the first function reads, the second writes, and
        // the last argument tells whether there is anything to write. An empty Blob leaves no
        // entry in the stream.
        Filer.DefineBinaryProperty(
            "Blob",
            [this](TStream &S) {
                // The stream handed in holds just this property's bytes, so its size is the length
                // of the blob.
                Blob.resize(static_cast<size_t>(S.Size()));
                S.ReadBuffer(Blob.data(), static_cast<int32_t>(Blob.size()));
                ReadingSeen = InState(csReading);
            },
            [this](TStream &S) { S.WriteBuffer(Blob.data(), static_cast<int32_t>(Blob.size())); },
            !Blob.empty());
    }
};

// Makes the table entry of a plain Sample field; Conv names the Variant call that turns a value
// back into the field's type. The default is the zero value of that type, not the field's
// initializer, so a new Sample still writes Mode 1 and Ratio 0.5 but leaves out Count 0.
#define FIELD(Kind, Field, Conv, ...)                                                              \
    TPropInfo                                                                                      \
    {                                                                                              \
#Field, Kind, __VA_ARGS__,                                                                 \
            [](const TPersistent *O) { return Variant(static_cast<const Sample *>(O)->Field); },   \
            [](TPersistent *O, const Variant &V) { static_cast<Sample *>(O)->Field = V.Conv(); },  \
            true, Variant(decltype(Sample::Field){}),       \
        {                                                                                          \
        }                                                                                          \
    }

const TPropTable *Sample::PublishedProps() const
{
    static const TPropTable Table(
        "Sample", nullptr,
        {FIELD(tkInteger, Count, AsInteger, {}), FIELD(tkBool, Flag, AsBoolean, {}),
         FIELD(tkEnumeration, Mode, AsInteger, {"mOne", "mTwo", "mThree"}),
         FIELD(tkSet, Members, AsInteger, {"a", "b", "c"}), FIELD(tkFloat, Ratio, AsDouble, {}),
         TPropInfo{"Nested",
                   tkClass,
                   {},
                   [](const TPersistent *O) {
                       // An object property passes its address as an integer. It has no setter
                       // because the reader fills the object already there, so the address must
                       // stay valid throughout.
                       return Variant(static_cast<long long>(
                           reinterpret_cast<intptr_t>(&static_cast<const Sample *>(O)->Nested)));
                   },
                   nullptr,
                   false,
                   Variant(),
                   {}},
         TPropInfo{"Points",
                   tkClass,
                   {},
                   [](const TPersistent *O) {
                       return Variant(static_cast<long long>(
                           reinterpret_cast<intptr_t>(&static_cast<const Sample *>(O)->Points)));
                   },
                   nullptr,
                   false,
                   Variant(),
                   {}}});
    return &Table;
}

std::vector<uint8_t> Bytes(TMemoryStream &S)
{
    // Copies the whole content from the start, wherever the stream's position is.
    return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size());
}

TEST(PropertyStream, OnlyValuesOffTheirDefaultsAndTheNestedObjectsAreWritten)
{
    Sample S;
    S.Nested.Text = "x";
    TMemoryStream Out;
    WriteComponent(Out, &S);
    // Each name follows its length in one byte, and a string value its length in four, lowest
    // first: 1, 0, 0, 0 for "x". The double is stored lowest byte first too, so 0.5 ends in E0 3F.
    // Mode is written by name, the value 1 being the second, mTwo. The empty collection is still
    // written, and the last vaEnd closes the component.
    const std::vector<uint8_t> Golden = {
        'P', 'X', 'C', '1', 6, 'S', 'a', 'm', 'p', 'l', 'e', 0,
        // Mode 1 and Ratio 0.5 differ from their defaults 0 and 0.0.
        4, 'M', 'o', 'd', 'e', vaIdent, 4, 'm', 'T', 'w', 'o', 5, 'R', 'a', 't', 'i', 'o', vaDouble,
        0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 6, 'N', 'e', 's', 't', 'e', 'd', vaObject, 4, 'T', 'e', 'x',
        't', vaString, 1, 0, 0, 0, 'x', vaEnd, 6, 'P', 'o', 'i', 'n', 't', 's', vaCollection, vaEnd,
        vaEnd};
    EXPECT_EQ(Bytes(Out), Golden);
}

TEST(PropertyStream, EveryKindSurvivesARoundTrip)
{
    Sample S;
    S.SetName("S1");
    S.Count = -7;
    S.Flag = true;
    S.Mode = 2;
    S.Members = 5;
    S.Ratio = 2.25;
    S.Nested.Text = "nested";
    static_cast<PointItem *>(S.Points.Add())->X = 3;
    static_cast<PointItem *>(S.Points.Add())->X = 4;
    S.Blob = {1, 2, 3};
    TMemoryStream Out;
    WriteComponent(Out, &S);
    EXPECT_FALSE(S.InState(csWriting));

    Sample T;
    // Writing leaves the position at the end, where there would be nothing to read.
    Out.SetPosition(0);
    ReadComponent(Out, &T);
    EXPECT_EQ(T.Count, -7);
    EXPECT_TRUE(T.Flag);
    EXPECT_EQ(T.Mode, 2);
    EXPECT_EQ(T.Members, 5);
    EXPECT_EQ(T.Ratio, 2.25);
    EXPECT_EQ(T.Nested.Text, "nested");
    ASSERT_EQ(T.Points.Count(), 2);
    EXPECT_EQ(static_cast<PointItem *>(T.Points.Item(1))->X, 4);
    EXPECT_EQ(T.Blob, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(T.ReadingSeen);
    EXPECT_TRUE(T.SawLoaded);
    EXPECT_FALSE(T.InState(csLoading));
}

TEST(PropertyStream, DamagedStreamsAreRefusedAndLeaveTheComponentLoaded)
{
    Sample S;
    S.Count = 1;
    S.Blob = {9, 9};
    static_cast<PointItem *>(S.Points.Add())->X = 1;
    TMemoryStream Out;
    WriteComponent(Out, &S);
    std::vector<uint8_t> Good = Bytes(Out);
    // Every cut ends in a read error, never in a crash.
    for (size_t Cut = 0; Cut < Good.size(); ++Cut) {
        // The cuts run from no bytes at all to all but the last one, so even a stream lacking only
        // its final end mark is refused. csLoading must be off after the exception too.
        TMemoryStream In;
        if (Cut)
            In.WriteBuffer(Good.data(), static_cast<int32_t>(Cut));
        In.SetPosition(0);
        Sample T;
        EXPECT_THROW(ReadComponent(In, &T), EStreamError) << Cut;
        EXPECT_FALSE(T.InState(csLoading));
    }
    // A length past the end, an unknown property and a wrong class.
    struct Case
    {
        const char *Name;
        std::vector<uint8_t> Data;
    };
    // The huge string announces 0x7FFFFFFF bytes, lowest byte first, and brings none. The unknown
    // property carries a well-formed integer and is still refused, not skipped. The bad enum gives
    // a name that is not among Mode's three.
    const Case Cases[] = {
        {"huge string", {'P', 'X', 'C', '1', 6,   'S', 'a',      'm',  'p',  'l',  'e', 0,
                         5,   'C', 'o', 'u', 'n', 't', vaString, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"unknown", {'P', 'X', 'C', '1', 6,   'S',     'a', 'm', 'p', 'l', 'e',
                     0,   3,   'Z', 'z', 'z', vaInt32, 0,   0,   0,   0,   0}},
        {"wrong class", {'P', 'X', 'C', '1', 5, 'O', 't', 'h', 'e', 'r', 0, 0}},
        {"bad enum", {'P', 'X', 'C', '1', 6,   'S', 'a',     'm', 'p', 'l', 'e',
                      0,   4,   'M', 'o', 'd', 'e', vaIdent, 2,   'm', 'X', 0}},
    };
    for (const Case &C : Cases) {
        TMemoryStream In;
        In.WriteBuffer(C.Data.data(), static_cast<int32_t>(C.Data.size()));
        In.SetPosition(0);
        Sample T;
        EXPECT_THROW(ReadComponent(In, &T), EReadError) << C.Name;
    }
}

TEST(PropertyStream, NestingDepthIsBounded)
{
    std::vector<uint8_t> Data = {'P', 'X', 'C', '1', 6, 'S', 'a', 'm', 'p', 'l', 'e', 0};
    // An unknown defined property is refused, so nest inside Nested.
    for (int I = 0; I < 40; ++I) {
        const uint8_t Level[] = {6, 'N', 'e', 's', 't', 'e', 'd', vaObject};
        Data.insert(Data.end(), std::begin(Level), std::end(Level));
    }
    TMemoryStream In;
    In.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    In.SetPosition(0);
    Sample T;
    EXPECT_THROW(ReadComponent(In, &T), EReadError);
}

} // namespace

namespace {

// A list value: read item by item by the property that defined it, and
// skipped whole, nested lists included, where nobody reads it.
TEST(PropertyStream, ListsAreReadAndSkipped)
{
    TMemoryStream S;
    TWriter W(S);
    W.WriteListBegin();
    W.WriteInteger(5);
    W.WriteListBegin();
    W.WriteString("inner");
    W.WriteListEnd();
    W.WriteInteger(-7);
    W.WriteListEnd();
    W.WriteInteger(42);
    S.SetPosition(0);
    TReader R(S);
    // One call passes the outer list with everything in it, so the next value is the 42 written
    // after its end.
    R.SkipValue();
    EXPECT_EQ(R.ReadInteger(), 42);

    S.SetPosition(0);
    TReader Items(S);
    Items.ReadListBegin();
    // EndOfList only looks ahead: the 5 is still there for the next read. Likewise, the end mark
    // found later has to be taken by ReadListEnd.
    EXPECT_FALSE(Items.EndOfList());
    EXPECT_EQ(Items.ReadInteger(), 5);
    // Steps over the whole inner list as a single item, without looking at its string.
    Items.SkipValue();
    EXPECT_EQ(Items.ReadInteger(), -7);
    EXPECT_TRUE(Items.EndOfList());
    Items.ReadListEnd();

    // A list that never ends runs into the end of the stream.
    TMemoryStream Open;
    TWriter OW(Open);
    OW.WriteListBegin();
    OW.WriteInteger(1);
    Open.SetPosition(0);
    TReader OR(Open);
    EXPECT_THROW(OR.SkipValue(), EReadError);
}

} // namespace
