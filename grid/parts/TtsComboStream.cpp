#include "grid/parts/TtsComboStream.h"

#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsGridPartsLink.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

void DefineComboProperty(TFiler &Filer, TtsBaseGrid *Grid, TtsCombo *Own, TtsButtonType ButtonType,
                         const std::function<TtsCombo *()> &Make)
{
    TStreamProc Read;
    if (!PartsLinkOf(*Grid).IsComboList()) {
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
            Combo->ReadList(Stream);
        };
    }
    Filer.DefineBinaryProperty(
        "Combo", Read, [Own](TStream &Stream) { Own->WriteList(Stream); },
        Own && ButtonType == btCombo);
}
