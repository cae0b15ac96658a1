// Reads untrusted bytes as a saved grid layout into a grid, by column
// number and by field name. Whatever is accepted must leave a grid whose
// layout saves and loads again.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsGridStreamComponent.h"
#include "platform/vcl/OffscreenApp.h"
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
        TtsGridStreamComponent::LoadLayout(Grid, In, Match);
    } catch (const std::exception &) {
        return false;
    }
    return true;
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
        if (!Load(Grid, Data, Size, Match))
            continue;
        // Keep the grid small enough that saving it stays quick.
        if (Grid.Cols() > 200 || Grid.Rows() > 2000)
            continue;
        TMemoryStream Out;
        TtsGridStreamComponent::SaveLayout(Grid, Out, AllPropKinds, TtsProperties::All(), true);
        TtsGrid Again(nullptr);
        Out.SetPosition(0);
        TtsGridStreamComponent::LoadLayout(Again, Out, cmaNone);
    }
    return 0;
}
