// Reads an image list's stored properties from untrusted bytes, then asks
// every look-up and adds pictures: nothing may fail but by a list error.
#include "grid/support/TtsImageList.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <cstddef>
#include <cstdint>

// A failed read is swallowed, so the look-ups run on whatever part of the list was loaded before
// the exception. Three added pictures ensure the loop has entries even when nothing loads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TtsImageList List(nullptr);
    TMemoryStream Stream;
    Stream.WriteBuffer(Data, static_cast<int32_t>(Size));
    Stream.SetPosition(0);
    try {
        TReader Reader(Stream);
        Reader.ReadProperties(&List);
    } catch (const Exception &) {
    }
    TtsImageCollection *Images = List.GetImageCollection();
    for (int I = 0; I < 3; ++I)
        Images->Add();
    for (int32_t I = 0; I < Images->Count(); ++I) {
        TtsImage *Image = Images->Image(I);
        (void)List.NameIndex(Image->GetSetName() + "." + Image->GetName());
        (void)List.IdIndex(Image->GetID());
        (void)List.NextIndex(Variant(Image->GetName()));
        (void)List.PrevIndex(Variant(I));
        // Only EListError is tolerated here; another exception type escapes and ends the run. When
        // GetImage throws, SetRefName is skipped for that picture. The new reference name is at
        // most the first 16 input bytes.
        try {
            (void)List.GetImage(Variant(Image->GetName()));
            Image->SetRefName(
                AnsiString(reinterpret_cast<const char *>(Data), std::min<size_t>(Size, 16)));
        } catch (const EListError &) {
        }
    }
    return 0;
}
