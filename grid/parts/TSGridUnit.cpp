/*
 * Counts the users of the shared grid resources and frees the pictures when the last one stops.
 * StartUp and ShutDown must be paired; between them Bitmap and Pattern make a picture on first
 * request and keep it in the one UnitState. The pointers they return belong to that state and die
 * with the ShutDown that brings the count to 0.
 */
#include "grid/parts/TSGridUnit.h"
#include "grid/parts/TtsGridCheckBox.h"

#include "platform/vcl/Resources.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"

#include <memory>

namespace {

// The order must follow TtsUnitBitmap, because the enum value is the index: ubSortUp is 5 and
// picks TSSORTUP.
constexpr const char *Names[ubBitmapCount] = {"TSDOTARROWRIGHT", "TSINSERTROW",  "TSCHANGEDROW",
                                              "TSARROWCOMBO",    "TSBUTDETAIL",  "TSSORTUP",
                                              "TSSORTDOWN",      "TSSORTBULLET", "TSSPINUP",
                                              "TSSPINDOWN",      "TSSPINLEFT",   "TSSPINRIGHT"};

struct UnitState
{
    int32_t Count = 0;
    bool CursorsLoaded = false;
    std::unique_ptr<TBitmap> Bitmaps[ubBitmapCount];
    std::unique_ptr<TBitmap> Pattern;
};

UnitState &State()
{
    static UnitState S;
    return S;
}

} // namespace

void TSGridUnit::StartUp()
{
    UnitState &S = State();
    if (S.Count++ > 0)
        return;
    // The cursors are registered here and made when first shown.
    if (!S.CursorsLoaded) {
        LoadCursorResource(crTsArrowRev, "TSARROWREV", 16, 1);
        LoadCursorResource(crTsHorArrowRight, "TSHORARROWRIGHT", 27, 16);
        LoadCursorResource(crTsVertArrowDown, "TSVERTARROWDOWN", 16, 27);
        // Stays true through ShutDown, so a new start after the count fell to 0 does not register
        // the cursors again.
        S.CursorsLoaded = true;
    }
}

void TSGridUnit::ShutDown()
{
    UnitState &S = State();
    // A call with the count already at 0 is ignored, so the count cannot go negative.
    if (S.Count == 0 || --S.Count > 0)
        return;
    for (auto &B : S.Bitmaps)
        B.reset();
    S.Pattern.reset();
    TtsGridCheckBox::DeleteCheckBoxBitmaps();
}

int32_t TSGridUnit::StartCount() { return State().Count; }

// The pictures are decoded when a grid first draws them: most grids never
// show most of them, and a program's start should not wait on them.
TBitmap *TSGridUnit::Bitmap(TtsUnitBitmap Which)
{
    UnitState &S = State();
    if (Which >= ubBitmapCount || S.Count == 0)
        return nullptr;
    if (!S.Bitmaps[Which]) {
        S.Bitmaps[Which] = std::make_unique<TBitmap>();
        LoadBitmapResource(*S.Bitmaps[Which], Names[Which]);
    }
    return S.Bitmaps[Which].get();
}

TBitmap *TSGridUnit::Pattern()
{
    UnitState &S = State();
    if (S.Count == 0)
        return nullptr;
    if (!S.Pattern) {
        S.Pattern = std::make_unique<TBitmap>(8, 8);
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                S.Pattern->Canvas()->SetPixel(X, Y, (X + Y) % 2 ? clWhite : clBlack);
    }
    return S.Pattern.get();
}

const char *TSGridUnit::BitmapName(TtsUnitBitmap Which)
{
    return Which < ubBitmapCount ? Names[Which] : "";
}
