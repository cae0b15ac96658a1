// Placing the view: the application sets the top-left scrolling cell.
#include "grid/control/TtsBaseGrid.h"

void TtsBaseGrid::SetTopLeft(int32_t ACol, int32_t ARow)
{
    // MoveTopLeft keeps the cell between the first scrolling one and the
    // largest top-left cell.
    MoveTopLeft(ACol, ARow);
}
