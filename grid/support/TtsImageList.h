#pragma once
// Image lists: named pictures grouped into named sets, each with its own
// transparency and a stable number, that picture cells show by name. A
// picture is addressed by "set.name", or by its name alone in the main set
// (the set with the empty name); names compare without regard to case and
// surrounding blanks. Components that show the pictures register a link
// and hear of every change and of the list going away. tsStretchDraw draws
// a bitmap into a rectangle by the grid's picture options.
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCollection.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TRect.h"
#include "platform/vcl/TStringList.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCanvas;
class TtsImage;
class TtsImageCollection;
class TtsImageList;

enum TTransparentMode : uint8_t { tmAuto, tmFixed };

// Told when a picture of its list changes and when the list goes.
class TtsImageLink : public TPersistent
{
public:
    ~TtsImageLink() override;
    virtual void ImageChanged(TtsImage *) {}
    virtual void ImageListDeleted() {}
    void SetImageList(TtsImageList *List);
    TtsImageList *ImageList() const { return FImageList; }
    TtsImage *GetTsImage(const Variant &Index) const;

private:
    friend class TtsImageList;
    TtsImageList *FImageList = nullptr;
};

class TtsImage : public TCollectionItem
{
public:
    explicit TtsImage(TCollection *ACollection);
    ~TtsImage() override;

    TBitmap *GetBitmap() const { return FBitmap.get(); }
    // Keeps a copy; none or an empty bitmap is ignored.
    void SetBitmap(const TBitmap *Value);
    AnsiString GetName() const { return FName; }
    // "set.name" or "name" (the picture's own set); raises EListError when
    // another picture of that set has the name.
    void SetRefName(const AnsiString &Reference);
    AnsiString GetSetName() const { return FSetName; }
    void SetSetName(const AnsiString &Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // tmFixed: the colour set; tmAuto: the bitmap's bottom-left pixel.
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);
    int32_t GetID() const { return FID; }
    void SetID(int32_t Value) { FID = Value; }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Assign(const TPersistent *Source) override;
    virtual void Changed();
    void DefineProperties(TFiler &Filer) override;

private:
    TtsImageCollection *Images() const;
    void CheckUnique(const AnsiString &Name, const AnsiString &Set, bool SkipSameId) const;

    int32_t FUpdateCount = 0;
    std::unique_ptr<TBitmap> FBitmap;
    TColor FTransparentColor = clWhite;
    bool FTransparent = false;
    TTransparentMode FTransparentMode = tmAuto;
    AnsiString FName;
    AnsiString FSetName;
    int32_t FID = 0;
};

class TtsImageCollection : public TCollection
{
public:
    explicit TtsImageCollection(TtsImageList *Owner);

    // A new picture numbered one above the largest number, named "Image"
    // and the smallest number no picture's name uses.
    TtsImage *Add();
    TtsImage *Image(int32_t Index) const { return static_cast<TtsImage *>(Item(Index)); }
    TtsImageList *Owner() const { return FOwner; }
    TStringList &SetNames() { return FSetNames; }
    void AddSetName(const AnsiString &Set);

    int32_t NameIndex(const AnsiString &Reference) const;
    int32_t IdIndex(int32_t Id) const;
    bool IndexExists(const Variant &Index) const;
    // None for an empty list; EListError for a name or position not there.
    TtsImage *GetTsImage(const Variant &Index) const;
    void SetTsImage(const Variant &Index, const TtsImage *Image);
    Variant NextIndex(const Variant &Index) const { return GetNextIndex(Index, 1); }
    Variant PrevIndex(const Variant &Index) const { return GetNextIndex(Index, -1); }
    Variant GetNextIndex(const Variant &Index, int32_t Step) const;
    void Update(TtsImage *Item);
    void Assign(const TPersistent *Source) override;

    std::function<void(TtsImage *)> OnChange;

private:
    int32_t PositionOf(const Variant &Index) const;

    TtsImageList *FOwner;
    TStringList FSetNames;
};

class TtsImageList : public TComponent
{
public:
    explicit TtsImageList(TComponent *AOwner);
    ~TtsImageList() override;

    void Clear();
    void Assign(const TPersistent *Source) override;
    void AddLink(TtsImageLink *Link);
    void RemoveLink(TtsImageLink *Link);
    void RemoveLinks();
    TtsImage *GetImage(const Variant &Index) const { return FImages->GetTsImage(Index); }
    void SetImage(const Variant &Index, const TtsImage *Image);
    AnsiString GetGUID() const { return FGUID; }
    TtsImageCollection *GetImageCollection() const { return FImages.get(); }
    int32_t IdIndex(int32_t Id) const { return FImages->IdIndex(Id); }
    bool IndexExists(const Variant &Index) const { return FImages->IndexExists(Index); }
    int32_t NameIndex(const AnsiString &Name) const { return FImages->NameIndex(Name); }
    Variant NextIndex(const Variant &Index) const { return FImages->NextIndex(Index); }
    Variant PrevIndex(const Variant &Index) const { return FImages->PrevIndex(Index); }
    virtual void Changed(TtsImage *Image);
    void DefineProperties(TFiler &Filer) override;
    bool Reading() const { return InState(csReading) || InState(csLoading); }

    std::function<void(TObject *Sender, TtsImage *Image)> OnChange;

private:
    AnsiString FGUID;
    std::unique_ptr<TtsImageCollection> FImages;
    std::vector<TtsImageLink *> FLinks;
};

// Draws Bitmap into R by the picture options, over the canvas brush; pixels
// of TransparentColor (unless clNone) take the brush.
void tsStretchDraw(TCanvas *Canvas, const TRect &R, TBitmap *Bitmap, TColor TransparentColor,
                   bool Center, bool Stretch, bool Shrink, bool KeepAspectRatio);
