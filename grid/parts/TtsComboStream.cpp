#include "grid/parts/TtsComboStream.h"

#include "grid/parts/TtsCombo.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

void DefineComboProperty(TFiler &Filer, TtsBaseGrid *Grid, TtsCombo *Own, TtsButtonType ButtonType,
                         const std::function<TtsCombo *()> &Make)
{
    TStreamProc Read;
    if (!Grid->IsComboGrid()) {
        Read = [Own, Make](TStream &Stream) {
            TtsCombo *Combo = Own;
            if (Combo)
                Combo->Reset();
            else
                Combo = Make();
            // A cell outside the grid, on a grid that does not raise, gets
            // none: its stored list is dropped.
            if (!Combo)
                return;
            ReadComponent(Stream, Combo->GetGrid());
            Combo->GetGrid()->SetName("");
        };
    }
    Filer.DefineBinaryProperty(
        "Combo", Read, [Own](TStream &Stream) { WriteComponent(Stream, Own->GetGrid()); },
        Own && ButtonType == btCombo);
}
