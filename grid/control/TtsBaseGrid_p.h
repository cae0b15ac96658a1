// The grid's topic objects, behind the grid's private pointer: the
// selection, the mouse, the held buttons, the editing life cycle and the
// two drop-downs. Only the grid's own sources include this header; the
// grid's header names the topics without their definitions. It also brings
// the grid's column, row and cell-property tables and its value store,
// which the grid's header names only by pointer and its sources use
// throughout.
#pragma once

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsGridButtonPress.h"
#include "grid/control/TtsGridComboDropDown.h"
#include "grid/control/TtsGridDateTimeDropDown.h"
#include "grid/control/TtsGridEditHost.h"
#include "grid/control/TtsGridEditLifeCycle.h"
#include "grid/control/TtsGridMouse.h"
#include "grid/control/TtsGridMouseHost.h"
#include "grid/control/TtsGridPressHost.h"
#include "grid/control/TtsGridSelection.h"
#include "grid/control/TtsGridSelectionHost.h"
#include "grid/parts/TtsCellPropSet.h"
#include "grid/parts/TtsGridCols.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/support/Tts2DStorage.h"
#include "grid/support/TtsSelection.h"

struct TtsBaseGridTopics
{
    TtsBaseGridTopics(TtsGridComboHost &Grid, TtsGridEditHost &EditGrid,
                      TtsGridSelectionHost &SelectionGrid, TtsGridPressHost &PressGrid,
                      TtsGridMouseHost &MouseGrid)
        : Selection(SelectionGrid), Mouse(MouseGrid, Press), Editing(EditGrid), Press(PressGrid),
          ComboDropDown(Grid), DateTimeDropDown(Grid)
    {
    }

    TtsGridSelection Selection;
    TtsGridMouse Mouse;
    TtsGridEditLifeCycle Editing;
    TtsGridButtonPress Press;
    // The drop-downs kept between openings, with their forms.
    TtsGridComboDropDown ComboDropDown;
    TtsGridDateTimeDropDown DateTimeDropDown;
};
