/*
 * Holds named pictures in a collection, resolves references to them and passes each reported
 * change on. A picture's Changed goes to the collection's Update, from there to the list's
 * Changed, and then to every registered link; an open BeginUpdate bracket holds the notice back.
 * Link and list point at each other, and AddLink and RemoveLink keep both sides in step. While the
 * list is being read from a stream, names are stored as they come, without splitting, uniqueness
 * check or notice. tsStretchDraw stands apart and works on its arguments alone.
 */
#include "grid/support/TtsImageList.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/Guid.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TFiler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

// A picture reference: the set before the first ".", the name after it;
// without a dot, a name of the main set.
void SplitReference(const AnsiString &Reference, AnsiString &Set, AnsiString &Name)
{
    // Only the first dot splits: "a.b.c" gives set "a" and name "b.c", and ".x" gives the main set
    // and "x".
    size_t Dot = Reference.find('.');
    if (Dot == AnsiString::npos) {
        Set.clear();
        Name = Trim(Reference);
        return;
    }
    Set = Trim(Reference.substr(0, Dot));
    Name = Trim(Reference.substr(Dot + 1));
}

[[noreturn]] void NameExists(const AnsiString &Name, const AnsiString &Set)
{
    if (Set.empty())
        throw EListError(Format("Name '%s' already exists in main set.", Name.c_str()));
    throw EListError(Format("Name '%s' already exists in set '%s'.", Name.c_str(), Set.c_str()));
}

// The number n of a name "Image<n>" (any case), or 0 when the name is not
// of that form or its digits do not fit an integer.
int32_t ImageNumber(const AnsiString &Name)
{
    AnsiString Lower = LowerCase(Name);
    // At least one character must follow the prefix. "IMAGE12" gives 12 and "Image007" gives 7,
    // while "Image0" gives 0 and so counts as unnumbered.
    if (Lower.size() <= 5 || Lower.compare(0, 5, "image") != 0)
        return 0;
    int64_t N = 0;
    for (size_t I = 5; I < Lower.size(); ++I) {
        char C = Lower[I];
        if (C < '0' || C > '9')
            return 0;
        N = N * 10 + (C - '0');
        // Testing after each digit keeps N small enough that the next multiplication cannot
        // overflow 64 bits, however long the name is.
        if (N > INT32_MAX)
            return 0;
    }
    return static_cast<int32_t>(N);
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

} // namespace

// ---- Links ----

TtsImageLink::~TtsImageLink() { SetImageList(nullptr); }

// FImageList is not written here because RemoveLink and AddLink set it themselves. The old list is
// left before the new one is joined, so a link is registered with one list at a time; null only
// detaches, as the destructor does.
void TtsImageLink::SetImageList(TtsImageList *List)
{
    if (List == FImageList)
        return;
    if (FImageList)
        FImageList->RemoveLink(this);
    if (List)
        List->AddLink(this);
}

TtsImage *TtsImageLink::GetTsImage(const Variant &Index) const
{
    return FImageList ? FImageList->GetImage(Index) : nullptr;
}

// ---- One picture ----

TtsImage::TtsImage(TCollection *ACollection)
    : TCollectionItem(ACollection), FBitmap(std::make_unique<TBitmap>())
{
}

TtsImage::~TtsImage() = default;

TtsImageCollection *TtsImage::Images() const
{
    return static_cast<TtsImageCollection *>(Collection());
}

void TtsImage::SetBitmap(const TBitmap *Value)
{
    if (!Value || Value->Empty())
        return;
    // The copy is finished before the old bitmap is freed, so Value may be the picture's own
    // bitmap. A pointer obtained earlier from GetBitmap is invalid afterwards.
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Value);
    FBitmap = std::move(Copy);
    FBitmap->Transparent = FTransparent;
    Changed();
}

// Raises EListError when another picture has this name in this set. Only the stored strings are
// trimmed here, so Name and Set are compared as given. With SkipSameId, pictures that share this
// one's ID do not count as a clash.
void TtsImage::CheckUnique(const AnsiString &Name, const AnsiString &Set, bool SkipSameId) const
{
    TtsImageCollection *C = Images();
    if (!C || (SkipSameId && C->Count() <= 1))
        return;
    for (int32_t I = 0; I < C->Count(); ++I) {
        TtsImage *Other = C->Image(I);
        if (Other == this || (SkipSameId && Other->FID == FID))
            continue;
        if (SameText(Trim(Other->FName), Name) && SameText(Trim(Other->FSetName), Set))
            NameExists(Name, Set);
    }
}

void TtsImage::SetRefName(const AnsiString &Reference)
{
    TtsImageCollection *C = Images();
    if (C && C->Owner() && C->Owner()->Reading()) {
        FName = Reference;
        return;
    }
    AnsiString Set, Name;
    SplitReference(Reference, Set, Name);
    // A reference without a set keeps the picture in its present set, so "x" and ".x" both only
    // rename it. Moving it to the main set takes SetSetName with an empty string.
    if (Set.empty())
        Set = FSetName;
    // This comparison is exact, so a change of letter case alone is still stored and reported.
    if (Name == FName && Set == FSetName)
        return;
    CheckUnique(Name, Set, true);
    FName = Name;
    FSetName = Set;
    if (C && !Set.empty())
        C->AddSetName(Set);
    Changed();
}

void TtsImage::SetSetName(const AnsiString &Value)
{
    TtsImageCollection *C = Images();
    if (C && C->Owner() && C->Owner()->Reading()) {
        FSetName = Value;
        if (!Value.empty())
            C->AddSetName(Value);
        return;
    }
    AnsiString Set = Trim(Value);
    // Unlike in SetRefName, a set name that differs only in case counts as unchanged and is
    // dropped.
    if (SameText(Set, FSetName))
        return;
    CheckUnique(FName, Set, false);
    FSetName = Set;
    if (C && !Set.empty())
        C->AddSetName(Set);
    Changed();
}

void TtsImage::SetTransparent(bool Value)
{
    FTransparent = Value;
    FBitmap->Transparent = Value;
    Changed();
}

TColor TtsImage::GetTransparentColor() const
{
    if (FTransparentMode == tmFixed)
        return FTransparentColor;
    // An empty bitmap has no corner pixel to read, so the stored colour stands in even in tmAuto
    // mode.
    if (FBitmap->Empty())
        return FTransparentColor;
    return FBitmap->Canvas()->Pixel(0, FBitmap->Height() - 1);
}

void TtsImage::SetTransparentColor(TColor Value)
{
    FTransparentColor = Value;
    FBitmap->SetTransparentColor(Value);
    Changed();
}

void TtsImage::SetTransparentMode(TTransparentMode Value)
{
    FTransparentMode = Value;
    Changed();
}

void TtsImage::EndUpdate()
{
    // Brackets nest, and only the outermost EndUpdate reports, whether or not a field changed in
    // between. A surplus call finds the count at 0 and does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TtsImage::Changed()
{
    if (FUpdateCount > 0 || !Images())
        return;
    Images()->Update(this);
}

// Writes the fields directly, without CheckUnique, so the copy takes over name, set and ID even if
// another picture in this collection has them. EndUpdate then reports the whole copy once, or
// leaves that to an outer bracket.
void TtsImage::Assign(const TPersistent *Source)
{
    auto *From = dynamic_cast<const TtsImage *>(Source);
    if (!From)
        return;
    BeginUpdate();
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(From->FBitmap.get());
    if (Images() && !From->FSetName.empty())
        Images()->AddSetName(From->FSetName);
    FSetName = From->FSetName;
    FName = From->FName;
    FID = From->FID;
    FTransparent = From->FTransparent;
    FTransparentColor = From->FTransparentColor;
    FTransparentMode = From->FTransparentMode;
    EndUpdate();
}

void TtsImage::DefineProperties(TFiler &Filer)
{
    Filer.DefineProperty(
        "ID", [this](TReader &R) { FID = R.ReadInteger(); },
        [this](TWriter &W) { W.WriteInteger(FID); }, true);
}

// ---- The collection ----

TtsImageCollection::TtsImageCollection(TtsImageList *Owner)
    : TCollection([](TCollection *C) { return new TtsImage(C); }), FOwner(Owner)
{
}

// Keeps the first spelling of a set's name; later ones that differ only in case are not added.
// Moving the last picture out of a set does not take the name off this list.
void TtsImageCollection::AddSetName(const AnsiString &Set)
{
    for (int32_t I = 0; I < FSetNames.Count(); ++I)
        if (SameText(FSetNames.Get(I), Set))
            return;
    FSetNames.Add(Set);
}

TtsImage *TtsImageCollection::Add()
{
    // Both sets are filled before the new item exists, so it is not counted itself. With IDs 1, 2
    // and 7 and the names Image1, Image3 and Logo, the new picture gets ID 8 and the name Image2.
    // Names are gathered from all sets, not just the main one.
    std::set<int32_t> Ids, Numbers;
    int32_t MaxId = 0;
    for (int32_t I = 0; I < Count(); ++I) {
        Ids.insert(Image(I)->GetID());
        MaxId = std::max(MaxId, Image(I)->GetID());
        if (int32_t N = ImageNumber(Image(I)->GetName()))
            Numbers.insert(N);
    }
    int32_t Id = 0;
    if (MaxId < INT32_MAX) {
        Id = MaxId + 1;
    } else {
        // The largest number is taken: the smallest free one serves.
        Id = 1;
        while (Ids.count(Id))
            ++Id;
    }
    int32_t N = 1;
    while (Numbers.count(N))
        ++N;
    auto *Image = static_cast<TtsImage *>(TCollection::Add());
    // The ID goes in before the name, so that the notice SetRefName sends already finds it set.
    Image->SetID(Id);
    Image->SetRefName("Image" + std::to_string(N));
    return Image;
}

// A reference without a dot is looked up in the main set only: "logo" does not find "icons.logo".
// The first match wins.
int32_t TtsImageCollection::NameIndex(const AnsiString &Reference) const
{
    AnsiString Set, Name;
    SplitReference(Reference, Set, Name);
    for (int32_t I = 0; I < Count(); ++I)
        if (SameText(Trim(Image(I)->GetName()), Name) &&
            SameText(Trim(Image(I)->GetSetName()), Set))
            return I;
    return -1;
}

int32_t TtsImageCollection::IdIndex(int32_t Id) const
{
    for (int32_t I = 0; I < Count(); ++I)
        if (Image(I)->GetID() == Id)
            return I;
    return -1;
}

bool TtsImageCollection::IndexExists(const Variant &Index) const
{
    if (Index.IsEmpty() || Index.IsNull())
        return false;
    // The string test comes first, so the string "3" is looked up as a name and not taken as
    // position 3.
    if (Index.IsString())
        return NameIndex(Index.AsString()) != -1;
    if (!Index.IsNumeric())
        return false;
    int64_t N = Index.AsInt64();
    return N >= 0 && N < Count();
}

int32_t TtsImageCollection::PositionOf(const Variant &Index) const
{
    if (Index.IsString()) {
        int32_t P = NameIndex(Index.AsString());
        if (P < 0)
            throw EListError(
                Format("Index '%s' not found in imagelist.", Index.AsString().c_str()));
        return P;
    }
    // A value that is neither string nor number becomes -1 and so raises the same out-of-bounds
    // error as a bad position.
    int64_t N = Index.IsNumeric() ? Index.AsInt64() : -1;
    if (N < 0 || N >= Count())
        throw EListError(Format("Index (%d) out of bounds.", static_cast<int>(N)));
    return static_cast<int32_t>(N);
}

TtsImage *TtsImageCollection::GetTsImage(const Variant &Index) const
{
    if (Count() == 0)
        return nullptr;
    return Image(PositionOf(Index));
}

void TtsImageCollection::SetTsImage(const Variant &Index, const TtsImage *Source)
{
    // There is no test for an empty collection as in GetTsImage, so there any index raises
    // EListError.
    Image(PositionOf(Index))->Assign(Source);
}

// Steps to a neighbouring picture and answers its position, even when Index is a name. A name
// moves within its own set; a number moves over all pictures. Answers an empty Variant when there
// are no pictures, the name is unknown or the index is of another kind.
Variant TtsImageCollection::GetNextIndex(const Variant &Index, int32_t Step) const
{
    int32_t N = Count();
    if (N == 0)
        return Variant();
    if (Index.IsString()) {
        // An empty name starts from an end: the last picture for a negative step, otherwise the
        // first.
        if (Index.AsString().empty())
            return Variant(Step < 0 ? N - 1 : 0);
        int32_t P = NameIndex(Index.AsString());
        if (P < 0)
            return Variant();
        const AnsiString &Set = Image(P)->GetSetName();
        int32_t Q = P;
        do {
            // The second remainder brings negative steps back into range: with N = 5, Q = 0 and
            // Step = -1, -1 becomes 4. The walk ends at P at the latest, so a picture alone in its
            // set answers itself.
            Q = ((Q + Step) % N + N) % N;
        } while (Q != P && Image(Q)->GetSetName() != Set);
        return Variant(Q);
    }
    if (!Index.IsOrdinal())
        return Variant();
    // Overshooting goes to the opposite end and not to the remainder: with N = 5, position 3 and
    // Step 4 give 0, not 2.
    int64_t Q = Index.AsInt64() + Step;
    if (Q >= N)
        Q = 0;
    if (Q < 0)
        Q = N - 1;
    return Variant(static_cast<int32_t>(Q));
}

void TtsImageCollection::Update(TtsImage *Item)
{
    if (OnChange)
        OnChange(Item);
    if (FOwner)
        FOwner->Changed(Item);
}

void TtsImageCollection::Assign(const TPersistent *Source)
{
    auto *From = dynamic_cast<const TtsImageCollection *>(Source);
    if (!From)
        return;
    Clear();
    // The base class's Add is used because the picture's Assign brings its own name and ID, so
    // none need be generated.
    for (int32_t I = 0; I < From->Count(); ++I)
        static_cast<TtsImage *>(TCollection::Add())->Assign(From->Image(I));
    // Done last, replacing the names that the pictures' Assign calls collected, so that the
    // source's order and its sets without pictures are kept.
    FSetNames.Assign(&From->FSetNames);
}

// ---- The list ----

TtsImageList::TtsImageList(TComponent *AOwner)
    : TComponent(AOwner), FGUID(CreateGuidString()),
      FImages(std::make_unique<TtsImageCollection>(this))
{
}

TtsImageList::~TtsImageList()
{
    RemoveLinks();
    FImages.reset();
}

void TtsImageList::Clear()
{
    // Clearing also cuts every link, and each is told ImageListDeleted although the list lives on.
    // A component that wants further notices must call SetImageList again.
    RemoveLinks();
    FImages->Clear();
    FImages->SetNames().Clear();
    FLinks.clear();
}

void TtsImageList::Assign(const TPersistent *Source)
{
    auto *From = dynamic_cast<const TtsImageList *>(Source);
    if (!From) {
        TComponent::Assign(Source);
        return;
    }
    // Only pictures and set names are copied; the GUID, the links and OnChange stay this list's
    // own.
    FImages->Assign(From->FImages.get());
}

// Expects a link that is not registered anywhere yet; SetImageList sees to that by detaching it
// first.
void TtsImageList::AddLink(TtsImageLink *Link)
{
    FLinks.push_back(Link);
    Link->FImageList = this;
}

void TtsImageList::RemoveLink(TtsImageLink *Link)
{
    Link->FImageList = nullptr;
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
}

void TtsImageList::RemoveLinks()
{
    // The last link is fetched anew each round because ImageListDeleted may itself change FLinks.
    // The link is detached before it is told, so it may join another list or free itself there,
    // but joining this list again would keep the loop running.
    while (!FLinks.empty()) {
        TtsImageLink *Link = FLinks.back();
        RemoveLink(Link);
        Link->ImageListDeleted();
    }
}

void TtsImageList::SetImage(const Variant &Index, const TtsImage *Image)
{
    if (Image)
        FImages->SetTsImage(Index, Image);
}

void TtsImageList::Changed(TtsImage *Image)
{
    if (OnChange)
        OnChange(this, Image);
    // A link may unregister itself while it is told.
    std::vector<TtsImageLink *> Links = FLinks;
    // A link added during the round hears only of the next change. One removed during the round is
    // still told, so it must stay alive until the round ends.
    for (TtsImageLink *Link : Links)
        Link->ImageChanged(Image);
}

void TtsImageList::DefineProperties(TFiler &Filer)
{
    Filer.DefineProperty(
        "GUID", [this](TReader &R) { FGUID = R.ReadString(); },
        [this](TWriter &W) { W.WriteString(FGUID); }, true);
    // The set names are stored apart from the pictures, as one comma text, so that sets without
    // pictures survive streaming.
    Filer.DefineProperty(
        "SetNames", [this](TReader &R) { FImages->SetNames().SetCommaText(R.ReadString()); },
        [this](TWriter &W) { W.WriteString(FImages->SetNames().CommaText()); }, true);
}

// ---- Drawing a bitmap by the picture options ----

void tsStretchDraw(TCanvas *Canvas, const TRect &R, TBitmap *Bitmap, TColor TransparentColor,
                   bool Center, bool Stretch, bool Shrink, bool KeepAspectRatio)
{
    if (!Bitmap || Bitmap->Empty() || R.Right <= R.Left || R.Bottom <= R.Top) {
        Canvas->FillRect(R);
        return;
    }
    // T is the part of R to draw into and S the part of the bitmap to take. The lambdas measure
    // them anew at each call, so later tests see the edges already moved.
    TRect T = R;
    TRect S{0, 0, Bitmap->Width(), Bitmap->Height()};
    auto Tw = [&] { return T.Right - T.Left; };
    auto Th = [&] { return T.Bottom - T.Top; };
    auto Sw = [&] { return S.Right - S.Left; };
    auto Sh = [&] { return S.Bottom - S.Top; };
    if (KeepAspectRatio) {
        if (!Shrink) {
            // Without Shrink an oversized bitmap is cropped: 100 wide into 60 takes columns 20 to
            // 80 when centred, else 0 to 60.
            if (Sw() > Tw()) {
                S.Left = Center ? (Sw() - Tw()) / 2 : 0;
                S.Right = S.Left + Tw();
            }
            if (Sh() > Th()) {
                S.Top = Center ? (Sh() - Th()) / 2 : 0;
                S.Bottom = S.Top + Th();
            }
        }
        if (!Stretch) {
            // Without Stretch the target closes in on a smaller bitmap: 40 wide in 100 is drawn
            // from 30 to 70 when centred.
            if (Tw() > Sw()) {
                if (Center)
                    T.Left += (Tw() - Sw()) / 2;
                T.Right = T.Left + Sw();
            }
            if (Th() > Sh()) {
                if (Center)
                    T.Top += (Th() - Sh()) / 2;
                T.Bottom = T.Top + Sh();
            }
        }
        // Fits what remains by the tighter side. With Shrink, 200x100 into 100x100 has ratios 2
        // and 1, so the height becomes 50 and the centred picture starts 25 down. Neither divisor
        // can be zero, since empty sizes returned early and cropping leaves at least one pixel.
        double SourceRatio = double(Sw()) / Sh();
        double TargetRatio = double(Tw()) / Th();
        if (SourceRatio > TargetRatio) {
            int32_t H = Nearest(Tw() / SourceRatio);
            if (Center)
                T.Top += (Th() - H) / 2;
            T.Bottom = T.Top + H;
        } else {
            int32_t W = Nearest(SourceRatio * Th());
            if (Center)
                T.Left += (Tw() - W) / 2;
            T.Right = T.Left + W;
        }
    } else {
        // Here each axis is settled alone. With Stretch but no Shrink, a centred 50x200 bitmap in
        // 100x100 is widened to 100 while only its rows 50 to 150 are taken.
        if (Sw() < Tw()) {
            if (!Stretch) {
                int32_t Move = Center ? Nearest((Tw() - Sw()) / 2.0) : 0;
                T.Left += Move;
                T.Right = T.Left + Sw();
            }
        } else if (!Shrink) {
            S.Left = Center ? Nearest((Sw() - Tw()) / 2.0) : 0;
            S.Right = S.Left + Tw();
        }
        if (Sh() < Th()) {
            if (!Stretch) {
                int32_t Move = Center ? Nearest((Th() - Sh()) / 2.0) : 0;
                T.Top += Move;
                T.Bottom = T.Top + Sh();
            }
        } else if (!Shrink) {
            S.Top = Center ? Nearest((Sh() - Th()) / 2.0) : 0;
            S.Bottom = S.Top + Th();
        }
    }
    // All of R is filled first, because the picture may cover only part of it.
    Canvas->FillRect(R);
    if (TransparentColor == clNone) {
        // The canvas belongs to the caller, so its copy mode is put back after the plain copy.
        TCopyMode Kept = Canvas->CopyMode;
        Canvas->CopyMode = SRCCOPY;
        Canvas->CopyRect(T, Bitmap->Canvas(), S);
        Canvas->CopyMode = Kept;
    } else {
        Canvas->BrushCopy(T, Bitmap, S, TransparentColor);
    }
}
