/*
 * Owns at most one bitmap and reports changes through Changed. Assign copies pixels into the
 * picture's own bitmap, created on demand, so the source stays with its owner. Clear and
 * LoadFromFile destroy the bitmap held before, so a pointer got earlier from Bitmap or Graphic
 * must not be used after them.
 */
#include "platform/vcl/TPicture.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

TGraphicsObject *TPicture::Graphic() const { return FBitmap.get(); }

TBitmap *TPicture::Bitmap()
{
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>();
    return FBitmap.get();
}

void TPicture::SetBitmap(const TBitmap *Value) { Assign(Value); }

bool TPicture::Empty() const { return !FBitmap || FBitmap->Empty(); }

int32_t TPicture::Width() const { return FBitmap ? FBitmap->Width() : 0; }

int32_t TPicture::Height() const { return FBitmap ? FBitmap->Height() : 0; }

void TPicture::Clear()
{
    // An already empty picture reports no change.
    if (!FBitmap)
        return;
    FBitmap.reset();
    Changed();
}

void TPicture::Assign(const TPersistent *Source)
{
    if (Source == this)
        return;
    if (!Source) {
        Clear();
        return;
    }
    if (const auto *Other = dynamic_cast<const TPicture *>(Source)) {
        // Copying from an empty picture clears this one; the source is const and does not get a
        // bitmap made for it.
        if (!Other->FBitmap) {
            Clear();
            return;
        }
        Bitmap()->Assign(Other->FBitmap.get());
        Changed();
        return;
    }
    if (const auto *B = dynamic_cast<const TBitmap *>(Source)) {
        Bitmap()->Assign(B);
        Changed();
        return;
    }
    // For other kinds the inherited Assign decides.
    TGraphicsObject::Assign(Source);
}

void TPicture::LoadFromFile(const AnsiString &FileName)
{
    const std::string Bytes = ReadFileContents(FileName);
    // The file is decoded into a separate bitmap, so an exception on the way leaves FBitmap as it
    // was.
    auto Loaded = std::make_unique<TBitmap>();
    Loaded->LoadFromBmp(reinterpret_cast<const uint8_t *>(Bytes.data()), Bytes.size());
    FBitmap = std::move(Loaded);
    Changed();
}

void TPicture::SaveToFile(const AnsiString &FileName) const
{
    // This also rules out a null FBitmap, which is used below.
    if (Empty())
        throw EInvalidGraphic("Cannot save an empty picture");
    const std::vector<uint8_t> Bytes = FBitmap->SaveToBmp();
    ReplaceFileContents(FileName, std::string(Bytes.begin(), Bytes.end()));
}

void TPicture::Draw(TCanvas *Canvas, const TRect &Dest) const
{
    if (Empty() || !Canvas)
        return;
    Canvas->StretchDraw(Dest, FBitmap.get());
}
