// Reads a component from untrusted bytes through the property stream. A
// stream that is accepted must write back to bytes that read again and
// write the same.
#include "platform/vcl/TCollection.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

// The element type of Target's Items, with one text property, so that a stream can also carry
// nested objects.
class Item : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    AnsiString Text;
    const TPropTable *PublishedProps() const override
    {
        // Built on the first call and shared by all items; the accessors capture nothing and get
        // their object as an argument.
        static const TPropTable Table(
            "Item", nullptr,
            {TPropInfo{
                "Text",
                tkString,
                {},
                [](const TPersistent *O) { return Variant(static_cast<const Item *>(O)->Text); },
                [](TPersistent *O, const Variant &V) {
                    static_cast<Item *>(O)->Text = V.AsString();
                },
                false,
                Variant(),
                {}}});
        return &Table;
    }
};

// The component that is read and written. Its table offers a text, an integer, an enumeration, a
// set, a float, a boolean and a collection, while the binary Blob goes through DefineProperties
// instead.
class Target : public TComponent
{
public:
    Target() : TComponent(nullptr) {}
    // These scalars start at the values the table states for them (0, 0.0, false). A property that
    // a stream leaves out keeps its start value, so the two must stay equal for a rewritten
    // component to match.
    int32_t Number = 0;
    int32_t Mode = 0;
    int32_t Members = 0;
    double Ratio = 0;
    bool Flag = false;
    // The collection calls this to make an element, passing itself to the constructor that Item
    // inherits.
    TCollection Items{[](TCollection *C) { return new Item(C); }};
    std::vector<uint8_t> Blob;

    const TPropTable *PublishedProps() const override
    {
        // Builds the entry for any int32_t member, so Number, Mode and Members differ only in kind
        // and names. The member pointer is captured by value because the static table outlives
        // this call.
        auto Int = [](const char *Name, TTypeKind Kind, int32_t Target::*Field,
                      std::vector<const char *> Names) {
            return TPropInfo{Name,
                             Kind,
                             std::move(Names),
                             [Field](const TPersistent *O) {
                                 return Variant(static_cast<const Target *>(O)->*Field);
                             },
                             [Field](TPersistent *O, const Variant &V) {
                                 static_cast<Target *>(O)->*Field = V.AsInteger();
                             },
                             true,
                             Variant(int32_t{0}),
                             {}};
        };
        static const TPropTable Table(
            "Target", nullptr,
            {TPropInfo{"Name",
                       tkString,
                       {},
                       [](const TPersistent *O) {
                           // The name can be read, but the setter below drops the value given to
                           // it, so setting Name through this table changes nothing.
                           return Variant(static_cast<const Target *>(O)->Name());
                       },
                       [](TPersistent *, const Variant &) {},
                       false,
                       Variant(),
                       {}},
             Int("Number", tkInteger, &Target::Number, {}),
             Int("Mode", tkEnumeration, &Target::Mode, {"mA", "mB", "mC"}),
             Int("Members", tkSet, &Target::Members, {"a", "b", "c", "d"}),
             TPropInfo{"Ratio",
                       tkFloat,
                       {},
                       [](const TPersistent *O) {
                           return Variant(static_cast<const Target *>(O)->Ratio);
                       },
                       [](TPersistent *O, const Variant &V) {
                           static_cast<Target *>(O)->Ratio = V.AsDouble();
                       },
                       true,
                       Variant(0.0),
                       {}},
             TPropInfo{
                 "Flag",
                 tkBool,
                 {},
                 [](const TPersistent *O) { return Variant(static_cast<const Target *>(O)->Flag); },
                 [](TPersistent *O, const Variant &V) {
                     static_cast<Target *>(O)->Flag = V.AsBoolean();
                 },
                 true,
                 Variant(false),
                 {}},
             TPropInfo{"Items",
                       tkClass,
                       {},
                       [](const TPersistent *O) {
                           // Hands out the address of the collection as an integer. There is no
                           // setter: the collection is part of the Target and is filled in place,
                           // and the address holds only as long as the Target lives.
                           return Variant(static_cast<long long>(
                               reinterpret_cast<intptr_t>(&static_cast<const Target *>(O)->Items)));
                       },
                       nullptr,
                       false,
                       Variant(),
                       {}}});
        return &Table;
    }

    void DefineProperties(TFiler &Filer) override
    {
        // The last argument tells whether there is anything to write, so an empty Blob is left out
        // of the stream.
        Filer.DefineBinaryProperty(
            "Blob",
            [this](TStream &S) {
                // Sizes the vector to the whole stream before reading into it; a stream of no
                // bytes clears Blob and skips the read.
                Blob.resize(static_cast<size_t>(S.Size()));
                if (!Blob.empty())
                    S.ReadBuffer(Blob.data(), static_cast<int32_t>(Blob.size()));
            },
            [this](TStream &S) {
                if (!Blob.empty())
                    S.WriteBuffer(Blob.data(), static_cast<int32_t>(Blob.size()));
            },
            !Blob.empty());
    }
};

std::vector<uint8_t> Write(Target &T)
{
    TMemoryStream Out;
    WriteComponent(Out, &T);
    // Copies the bytes out, since the stream's memory goes when Out is destroyed on return.
    return std::vector<uint8_t>(Out.Memory(), Out.Memory() + Out.Size());
}

void Read(Target &T, const uint8_t *Data, size_t Size)
{
    TMemoryStream In;
    // Empty input may come with a null pointer, so nothing is written for it and ReadComponent
    // meets an empty stream.
    if (Size)
        In.WriteBuffer(Data, static_cast<int32_t>(Size));
    // Writing left the position at the end; without this the component would be read from there.
    In.SetPosition(0);
    ReadComponent(In, &T);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // Inputs over 1048576 bytes are skipped, which also keeps the size within the int32_t that
    // Read casts it to.
    if (Size > (1u << 20))
        return 0;
    Target First;
    try {
        // Only this first read may be refused. The later write and reads stand outside the try, so
        // an exception from them ends the process as a failure.
        Read(First, Data, Size);
    } catch (const std::exception &) {
        return 0;
    }
    std::vector<uint8_t> Once = Write(First);
    Target Second;
    Read(Second, Once.data(), Once.size());
    // Compares with the first written form, not with the input, which may encode the same
    // component in other bytes. Second starts fresh, so whatever it writes came from Once or from
    // its initial values.
    if (Write(Second) != Once)
        std::abort();
    return 0;
}
