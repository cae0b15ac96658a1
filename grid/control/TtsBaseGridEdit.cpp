// Opening the editor and undoing edits. The grid has no in-cell control
// yet, so no cell or row edit is ever open: the editor cannot be shown, and
// undoing has nothing to undo and succeeds.
#include "grid/control/TtsBaseGrid.h"

bool TtsBaseGrid::StartShowEditor(bool) { return false; }

bool TtsBaseGrid::UndoEdit(bool, bool, bool &WasEditing, bool &RestoreText)
{
    WasEditing = FCellEditing || FRowEditing;
    RestoreText = true;
    return true;
}
