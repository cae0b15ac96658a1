// What a column and a row do alike with the combo settings and the
// date-time definition they may hold instead of the grid's. Each passes its
// own members and whether the current cell lies on it.
#pragma once

class TComponent;
class TtsCombo;
class TtsGridPartsLink;

// The line's own combo took new settings. On the current cell's line they
// are set up again (a design-time list-only combo redisplays the control);
// on any other line they stop being the ones the grid applied last.
void OwnComboChanged(TtsGridPartsLink &Grid, TtsCombo &Combo, bool Current);

// Takes Value as the line's date-time definition: the grid watches the new
// one instead of the old. On the current cell's line the drop-down is set
// up again; on any other the old definition stops being the one applied
// last.
void SetOwnDateTimeDef(TtsGridPartsLink &Grid, TComponent *&Def, TComponent *Value, bool Current);
