// Reads untrusted bytes as a saved grid layout into a grid, by column
// number and by field name, twice into the same grid; and as a grid's own
// form description with its stored names. Whatever is accepted must leave a
// grid whose layout saves and loads again.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsGridStreamComponent.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

bool Load(TtsGrid &Grid, const uint8_t *Data, size_t Size, TtsColMatch Match)
{
    TMemoryStream In;
    if (Size)
        In.WriteBuffer(Data, static_cast<int32_t>(Size));
    In.SetPosition(0);
    try {
        Grid.LoadFromStream(In, Match);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// The bytes after the carrier's signature and class name, read as the
// grid's form description.
void LoadForm(const uint8_t *Data, size_t Size)
{
    TMemoryStream In;
    static const char Head[] = "PXC1\x07TtsGrid\x00";
    In.WriteBuffer(Head, sizeof Head - 1);
    if (Size)
        In.WriteBuffer(Data, static_cast<int32_t>(Size));
    In.SetPosition(0);
    TtsGrid Grid(nullptr);
    try {
        ReadComponent(In, &Grid);
    } catch (const std::exception &) {
        return;
    }
    if (Grid.Cols() > 200 || Grid.Rows() > 2000)
        return;
    TMemoryStream Out;
    try {
        WriteComponent(Out, &Grid);
    } catch (const EWriteError &) {
        // A value the stream cannot hold (a name over 255 bytes) refuses
        // the save with a message, as a save of the grid does.
        return;
    }
    Out.SetPosition(0);
    TtsGrid Again(nullptr);
    ReadComponent(Out, &Again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size > (1u << 16))
        return 0;
    EnsureOffscreenApplication();
    for (TtsColMatch Match : {cmaNone, cmaFieldName}) {
        TtsGrid Grid(nullptr);
        Grid.Col(1)->SetFieldName("Age");
        if (!Load(Grid, Data, Size, Match) || !Load(Grid, Data, Size, Match))
            continue;
        // Keep the grid small enough that saving it stays quick.
        if (Grid.Cols() > 200 || Grid.Rows() > 2000)
            continue;
        TMemoryStream Out;
        Grid.SaveToStream(Out, true);
        TtsGrid Again(nullptr);
        Out.SetPosition(0);
        Again.LoadFromStream(Out, cmaNone);
    }
    LoadForm(Data, Size);
    return 0;
}
