// The method types of the grid's published events. Sender is always the
// grid; columns and rows are data numbers unless the name says Display; a
// reference parameter is an answer the grid presets before the call.
#pragma once

#include "grid/control/TtsDrawData.h"
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <functional>

// Gives each grid event a std::function signature, so a plain function, a lambda or a bound method
// can be assigned as its handler. An unassigned event is an empty std::function, and calling one
// throws std::bad_function_call, so whoever raises an event has to test it first. Answers travel
// back only through the non-const reference parameters: a handler that takes such a parameter by
// value still compiles, but its answer is lost, and a value it returns is discarded. Several
// aliases, such as TtsCellEditingEvent and TtsInvalidCellValueEvent, are the same type, so the
// compiler cannot catch a handler assigned to the wrong one.
class TObject;
// Declared only by name because the combo events pass it as a pointer; a handler that uses its
// members must include the full class definition. Argument order needs care, since adjacent
// int32_t values can be swapped without a compile error. TtsComboGetValueEvent takes the grid's
// column and row before the combo's row. For a move from column 2, row 5 to column 3, row 9,
// TtsCellChangedEvent takes 2, 3, 5, 9 but TtsTopLeftChangedEvent takes 2, 5, 3, 9.
class TtsComboGrid;
// A name is enough here too, which keeps the date-time headers out of every file that includes the
// events. Both date-time events hand over the definition as a pointer the handler may modify, but
// only TtsDateTimeGetValueEvent adds a Variant reference through which the handler can replace the
// value.
class TtsDateTimeDefComponent;

using TtsButtonEvent = std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow)>;
using TtsCanStartDragEvent = std::function<void(TObject *Sender)>;
using TtsCellChangedEvent = std::function<void(TObject *Sender, int32_t OldCol, int32_t NewCol,
                                               int32_t OldRow, int32_t NewRow)>;
using TtsCellEditEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, bool ByUser)>;
using TtsCellEditingEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, bool &Cancel)>;
using TtsColChangedEvent = std::function<void(TObject *Sender, int32_t OldCol, int32_t NewCol)>;
using TtsComboCellEvent =
    std::function<void(TObject *Sender, TtsComboGrid *Combo, int32_t DataCol, int32_t DataRow)>;
using TtsComboCellLoadedEvent = std::function<void(
    TObject *Sender, TtsComboGrid *Combo, int32_t DataCol, int32_t DataRow, Variant &Value)>;
using TtsComboCompareValueEvent =
    std::function<void(TObject *Sender, const AnsiString &ComboString,
                       const AnsiString &CurrentCellString, int32_t &CompareRes)>;
using TtsComboGetValueEvent =
    std::function<void(TObject *Sender, TtsComboGrid *Combo, int32_t GridDataCol,
                       int32_t GridDataRow, int32_t ComboDataRow, Variant &Value)>;
using TtsComboLCompareValueEvent =
    std::function<void(TObject *Sender, const AnsiString &ComboString,
                       const AnsiString &CurrentCellString, int32_t Len, int32_t &CompareRes)>;
using TtsDateTimeCellEvent = std::function<void(TObject *Sender, TtsDateTimeDefComponent *Def,
                                                int32_t DataCol, int32_t DataRow)>;
using TtsDateTimeGetValueEvent =
    std::function<void(TObject *Sender, TtsDateTimeDefComponent *Def, int32_t DataCol,
                       int32_t DataRow, Variant &Value)>;
using TtsEditTextResizedEvent = std::function<void(TObject *Sender, bool ByUser)>;
using TtsGetDrawInfoEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, TtsDrawInfo &DrawInfo)>;
using TtsHeadingClickEvent = std::function<void(TObject *Sender, int32_t DataCol)>;
using TtsInvalidCellKeysEvent = std::function<void(TObject *Sender, const AnsiString &Keys,
                                                   int32_t DataCol, int32_t DataRow, bool &Accept)>;
using TtsInvalidCellValueEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, bool &Accept)>;
using TtsMouseStatusChangedEvent =
    std::function<void(TObject *Sender, TtsMouseStatus OldStatus, TtsMouseStatus NewStatus)>;
using TtsPaintCellEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, const TRect &ARect,
                       TtsPaintCellState State, bool &Cancel)>;
using TtsPrintCellEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, bool &Cancel)>;
using TtsPrintGridEvent =
    std::function<void(TObject *Sender, bool &Cancel, AnsiString &Title,
                       AnsiString &EndOfReportText, TtsPrintMode &Orientation)>;
using TtsPrintRowEvent = std::function<void(TObject *Sender, int32_t DataRow, bool &Cancel)>;
using TtsResizedEvent = std::function<void(TObject *Sender, int32_t RowColnr)>;
using TtsRowChangedEvent = std::function<void(TObject *Sender, int32_t OldRow, int32_t NewRow)>;
using TtsRowEditingEvent = std::function<void(TObject *Sender, int32_t DataRow, bool &Cancel)>;
using TtsShowEditorEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, bool &Cancel)>;
using TtsSpinButtonEvent = std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow,
                                              TtsSpinButton SpinButton)>;
using TtsSpinIncrementEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, TtsSpinButton SpinButton,
                       Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept)>;
using TtsSpinRepeatEvent = std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow,
                                              int32_t Count, TtsSpinButton SpinButton)>;
using TtsTopLeftChangedEvent = std::function<void(TObject *Sender, int32_t OldCol, int32_t OldRow,
                                                  int32_t NewCol, int32_t NewRow, bool ByUser)>;
using TtsUndoCellEditEvent = std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow,
                                                bool ByUser, bool &Cancel)>;
using TtsUndoRowEditEvent =
    std::function<void(TObject *Sender, int32_t DataRow, bool ByUser, bool &Cancel)>;
