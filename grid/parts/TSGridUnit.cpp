#include "grid/parts/TSGridUnit.h"
#include "grid/parts/TtsGridCheckBox.h"

#include "platform/vcl/Resources.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"

#include <memory>

namespace {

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
    if (!S.CursorsLoaded) {
        LoadCursorResource(crTsArrowRev, "TSARROWREV", 16, 1);
        LoadCursorResource(crTsHorArrowRight, "TSHORARROWRIGHT", 27, 16);
        LoadCursorResource(crTsVertArrowDown, "TSVERTARROWDOWN", 16, 27);
        S.CursorsLoaded = true;
    }
    for (int I = 0; I < ubBitmapCount; ++I) {
        S.Bitmaps[I] = std::make_unique<TBitmap>();
        LoadBitmapResource(*S.Bitmaps[I], Names[I]);
    }
    S.Pattern = std::make_unique<TBitmap>(8, 8);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            S.Pattern->Canvas()->SetPixel(X, Y, (X + Y) % 2 ? clWhite : clBlack);
}

void TSGridUnit::ShutDown()
{
    UnitState &S = State();
    if (S.Count == 0 || --S.Count > 0)
        return;
    for (auto &B : S.Bitmaps)
        B.reset();
    S.Pattern.reset();
    TtsGridCheckBox::DeleteCheckBoxBitmaps();
}

int32_t TSGridUnit::StartCount() { return State().Count; }

TBitmap *TSGridUnit::Bitmap(TtsUnitBitmap Which)
{
    return Which < ubBitmapCount ? State().Bitmaps[Which].get() : nullptr;
}

TBitmap *TSGridUnit::Pattern() { return State().Pattern.get(); }

const char *TSGridUnit::BitmapName(TtsUnitBitmap Which)
{
    return Which < ubBitmapCount ? Names[Which] : "";
}
