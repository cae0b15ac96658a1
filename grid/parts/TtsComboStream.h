#pragma once
// The "Combo" property that columns, rows, design rows and cells store: the
// own combo's list written as a component stream, only while the owner
// shows a combo button. A list never reads one of its own: a stored list
// inside a list's columns is read and dropped, so that a stream cannot nest
// lists without end.
#include "grid/parts/TtsGridTypes.h"

#include <functional>

class TFiler;
class TtsBaseGrid;
class TtsCombo;

// Own is the owner's combo or none; Make gives the owner combo settings of
// its own and answers them.
void DefineComboProperty(TFiler &Filer, TtsBaseGrid *Grid, TtsCombo *Own, TtsButtonType ButtonType,
                         const std::function<TtsCombo *()> &Make);
