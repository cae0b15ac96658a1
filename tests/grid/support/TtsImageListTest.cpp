// Image lists: names and numbers of new pictures, look-ups by reference and
// position with their errors, stepping within a set, links, and drawing a
// bitmap by the picture options.
#include "grid/support/TtsImageList.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TCanvas.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Turns a list error into its text so that cases can be compared in a table. Any other exception
// passes through and fails the test.
AnsiString ErrorOf(const std::function<void()> &F)
{
    try {
        F();
    } catch (const EListError &E) {
        return E.Message();
    }
    return "no error";
}

} // namespace

TEST(ImageList, NewPicturesTakeTheNextNumberAndTheFirstFreeName)
{
    TtsImageList L(nullptr);
    TtsImageCollection *C = L.GetImageCollection();
    for (int I = 0; I < 3; ++I)
        C->Add();
    EXPECT_EQ(C->Image(0)->GetName(), "Image1");
    EXPECT_EQ(C->Image(2)->GetName(), "Image3");
    EXPECT_EQ(C->Image(2)->GetID(), 3);
    // Deleting position 1 frees the name "Image2" and the number 2. The name is taken again at
    // once, but the number goes on from the largest in use, 3, to 4.
    C->Delete(1);
    TtsImage *Next = C->Add();
    EXPECT_EQ(Next->GetName(), "Image2");
    EXPECT_EQ(Next->GetID(), 4);
    // A GUID is written with 36 characters, and the two braces make 38.
    EXPECT_EQ(L.GetGUID().size(), 38u);
    EXPECT_EQ(L.GetGUID().front(), '{');
}

TEST(ImageList, TheLargestNumberOrAHugeNameNoLongerOverflows)
{
    TtsImageList L(nullptr);
    TtsImageCollection *C = L.GetImageCollection();
    TtsImage *First = C->Add();
    // One more than this number does not fit an int32_t, so the next picture cannot simply take
    // the largest plus one.
    First->SetID(INT32_MAX);
    First->SetRefName("Image99999999999999999999");
    TtsImage *Second = C->Add();
    EXPECT_EQ(Second->GetID(), 1) << "the smallest free number";
    EXPECT_EQ(Second->GetName(), "Image1") << "a name too long for a number uses none";
    // With 1 and the largest number both in use, the search for a free number moves on to 2.
    EXPECT_EQ(C->Add()->GetID(), 2);
}

TEST(ImageList, ReferencesIgnoreCaseAndBlanksAndTheMainSetStandsApart)
{
    TtsImageList L(nullptr);
    TtsImageCollection *C = L.GetImageCollection();
    TtsImage *A = C->Add();
    // The part before the dot names the set and the rest the picture, so this "Red" and the main
    // set's "Red" below do not collide.
    A->SetRefName("Flags.Red");
    TtsImage *B = C->Add();
    B->SetRefName("Red");
    TtsImage *Third = C->Add();
    EXPECT_EQ(A->GetSetName(), "Flags");
    EXPECT_EQ(L.NameIndex("flags . RED"), 0);
    EXPECT_EQ(L.NameIndex("red"), 1) << "without a dot only the main set";
    EXPECT_EQ(L.NameIndex("Blue"), -1);
    EXPECT_TRUE(L.IndexExists(Variant(1)));
    // Positions start at 0, so three pictures end at 2.
    EXPECT_FALSE(L.IndexExists(Variant(3)));
    EXPECT_FALSE(L.IndexExists(Variant()));

    struct Case
    {
        const char *Name;
        std::function<void()> Op;
        const char *Message;
    };
    // The cases run in order on the same pictures, and each refused change must leave them as they
    // were for the next. The messages show the name with outer blanks removed but in the case the
    // caller wrote, hence 'red' and 'flags'.
    const Case Cases[] = {
        {"unknown name", [&] { L.GetImage(Variant("Flags.Blue")); },
         "Index 'Flags.Blue' not found in imagelist."},
        {"position", [&] { L.GetImage(Variant(5)); }, "Index (5) out of bounds."},
        {"taken in the main set", [&] { Third->SetRefName(" red "); },
         "Name 'red' already exists in main set."},
        {"taken in a set", [&] { B->SetRefName("Flags.Red"); },
         "Name 'Red' already exists in set 'Flags'."},
        {"moved into a set where it is taken", [&] { B->SetSetName("flags"); },
         "Name 'Red' already exists in set 'flags'."},
    };
    for (const Case &K : Cases)
        EXPECT_EQ(ErrorOf(K.Op), K.Message) << K.Name;
    EXPECT_EQ(B->GetSetName(), "") << "a refused rename leaves the picture";
}

TEST(ImageList, SteppingWrapsAndStaysInTheSet)
{
    TtsImageList L(nullptr);
    TtsImageCollection *C = L.GetImageCollection();
    for (const char *Ref : {"A.One", "Two", "A.Three", "Four"})
        C->Add()->SetRefName(Ref);
    // A number steps through the whole list whatever the sets, so 3 wraps to 0. A name stays
    // within its own set: from A.One at 0 to A.Three at 2 and back to 0, and from Two backwards
    // around to Four at 3.
    EXPECT_EQ(L.NextIndex(Variant(3)).AsInteger(), 0);
    EXPECT_EQ(L.PrevIndex(Variant(0)).AsInteger(), 3);
    EXPECT_EQ(L.NextIndex(Variant("A.One")).AsInteger(), 2);
    EXPECT_EQ(L.NextIndex(Variant("A.Three")).AsInteger(), 0);
    EXPECT_EQ(L.PrevIndex(Variant("Two")).AsInteger(), 3);
    EXPECT_EQ(L.NextIndex(Variant("")).AsInteger(), 0);
    EXPECT_EQ(L.PrevIndex(Variant("")).AsInteger(), 3);
    // An unknown name answers an empty Variant here, where GetImage raises an error.
    EXPECT_TRUE(L.NextIndex(Variant("Nothing")).IsEmpty());
    C->Add()->SetRefName("B.Alone");
    // A picture alone in its set is its own neighbour.
    EXPECT_EQ(L.NextIndex(Variant("B.Alone")).AsInteger(), 4);
}

namespace {

struct CountingLink : TtsImageLink
{
    int Changes = 0;
    bool Deleted = false;
    void ImageChanged(TtsImage *) override { ++Changes; }
    void ImageListDeleted() override { Deleted = true; }
};

} // namespace

TEST(ImageList, LinksHearOfChangesAndOfTheListGoing)
{
    // Declared outside the block so that it outlives the list and can still be asked what it heard
    // when the list was destroyed.
    CountingLink Link;
    {
        TtsImageList L(nullptr);
        int Fired = 0;
        L.OnChange = [&](TObject *, TtsImage *) { ++Fired; };
        Link.SetImageList(&L);
        TtsImage *I = L.GetImageCollection()->Add();
        // Both counters are cleared after the picture is added, so that only the changes made
        // below are counted.
        Link.Changes = 0;
        Fired = 0;
        I->SetTransparent(true);
        EXPECT_EQ(Link.Changes, 1);
        EXPECT_EQ(Fired, 1);
        I->BeginUpdate();
        I->SetTransparentColor(clRed);
        I->SetTransparentMode(tmFixed);
        EXPECT_EQ(Link.Changes, 1) << "held back during an update";
        I->EndUpdate();
        // The two changes made during the update arrive as a single notice when it ends.
        EXPECT_EQ(Link.Changes, 2);
        EXPECT_EQ(I->GetTransparentColor(), clRed);
    }
    EXPECT_TRUE(Link.Deleted);
    EXPECT_EQ(Link.ImageList(), nullptr);
}

TEST(ImageList, AutoTransparencyTakesTheBottomLeftPixel)
{
    TtsImageList L(nullptr);
    TtsImage *I = L.GetImageCollection()->Add();
    TBitmap B(3, 3);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(Rect(0, 0, 3, 3));
    // Rows count downwards, so (0, 2) is the bottom left of a 3 by 3 bitmap. It is the sole lime
    // pixel, so no other corner could give the expected colour.
    B.Canvas()->SetPixel(0, 2, clLime);
    I->SetBitmap(&B);
    EXPECT_EQ(I->GetTransparentMode(), tmAuto);
    EXPECT_EQ(I->GetTransparentColor(), clLime);
}

TEST(StretchDraw, KeepingTheAspectRatioCentresAWidePicture)
{
    TBitmap Target(100, 100);
    TCanvas *C = Target.Canvas();
    TBitmap Wide(100, 50);
    Wide.Canvas()->Brush()->SetColor(clRed);
    Wide.Canvas()->FillRect(Rect(0, 0, 100, 50));
    // The target gets a brush but is never filled, so the blue rows show that the drawing call
    // itself paints what the picture leaves uncovered.
    C->Brush()->SetColor(clBlue);
    tsStretchDraw(C, Rect(0, 0, 100, 100), &Wide, clNone, true, true, true, true);
    // The picture already fits the width and keeps its height of 50, leaving (100 - 50) / 2 = 25
    // rows above it. It therefore covers rows 25 to 74.
    for (int Y = 0; Y < 100; ++Y)
        ASSERT_EQ(C->Pixel(50, Y), Y >= 25 && Y < 75 ? clRed : clBlue) << Y;
    // A rectangle of no height draws nothing and does not fail.
    tsStretchDraw(C, Rect(0, 10, 100, 10), &Wide, clNone, true, true, true, true);
}
