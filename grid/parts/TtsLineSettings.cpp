/*
 * Tells the grid when a line's own combo or date-time definition changes, so that it sets up the
 * current cell again or forgets what it applied last.
 */
#include "grid/parts/TtsLineSettings.h"

#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsGridPartsLink.h"

void OwnComboChanged(TtsGridPartsLink &Grid, TtsCombo &Combo, bool Current)
{
    if (Current) {
        Grid.ResetComboInit(false);
        if (Grid.GetInDesignMode() && Combo.GetDropDownStyle() == ddDropDownList)
            Grid.RedisplayControl(true);
    } else {
        Grid.CheckLastUsedCombo(&Combo);
    }
}

void SetOwnDateTimeDef(TtsGridPartsLink &Grid, TComponent *&Def, TComponent *Value, bool Current)
{
    if (Value == Def)
        return;
    TComponent *Old = Def;
    // Def is replaced before the grid is told, so a new set-up finds the new definition.
    Def = Value;
    if (Current)
        Grid.ResetDateTimeInit();
    else if (Old)
        Grid.CheckLastUsedDateTime(Old);
    if (Old)
        Grid.RemoveDateTime(Old);
    if (Value)
        Grid.AddDateTime(Value);
}
