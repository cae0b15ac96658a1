#pragma once
// What the two windows that edit a cohort's rows in the raw-data grid
// share: the grid with its masks, the choice of the dependent mortality
// column, the OK, Cancel, Apply and Help buttons, the row an undo restored,
// and the error and help their host shows. Each window places these where
// its own layout wants them and adds the rest.
#include "engine/RawDataStruct.h"
#include "platform/vcl/TForm.h"

#include <cstdint>

class DataWindowHost;
class KqException;
class TButton;
class TLabel;
class TListView;
class TRadioButton;
class TtsGrid;
class TtsMaskDefs;

class TRawDataWindow : public TForm
{
public:
    ~TRawDataWindow() override;

    int DependentColumn() const { return FDependentColumn; }

    TLabel *lblDependentCol = nullptr;
    TRadioButton *rdoCancerDeathsDependent = nullptr;
    TRadioButton *rdoOtherDeathsDependent = nullptr;
    TRadioButton *rdoAllDeathsDependent = nullptr;
    TtsGrid *tsData = nullptr;
    TtsMaskDefs *tsMaskDefs = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    TButton *btnApply = nullptr;
    TButton *btnHelp = nullptr;

protected:
    // ClassName names the window in the call path of the errors it shows;
    // HelpTopic is the page that Help and F1 open.
    TRawDataWindow(TComponent *AOwner, DataWindowHost *Host, const char *ClassName,
                   const char *HelpTopic);

    // The "Dependent Column:" label and its three radio buttons in a row at
    // Top, the first at FirstLeft and each next one Step further; the
    // other-causes column starts as the dependent one.
    void MakeDependentColumnChoice(int32_t Top, int32_t FirstLeft, int32_t Step);
    // Checks the radio button of FDependentColumn, clears the other two.
    void CheckDependentColumn();
    // Puts each radio button over the middle of its grid column.
    void CentreDependentColumnChoice();
    // The editable grid with its heading style and masks ("DoubleMask" for
    // rates, also "LongMask" for counts when TakesCounts). A row the grid's
    // undo restored is noted and taken back at the next step to another
    // row; the window's own cell-edit handlers are its to add.
    void MakeDataGrid(int32_t Left, int32_t Top, int32_t Width, int32_t Height, bool TakesCounts);
    // The four buttons in a row at Top, 75 by 25 each, at the lefts given;
    // OK is the default button, Cancel the cancel button, Help opens the
    // window's help page. What OK, Cancel and Apply do is the window's.
    void MakeButtons(int32_t Top, const int32_t (&Lefts)[4]);
    // Sizes the grid's columns to their widest values and the words of
    // their headings, and its heading to the heading with the most lines;
    // with FitWidth the grid becomes as wide as its columns. With
    // NeverNarrower no column narrows: another cohort shown leaves the
    // window as wide as it was, or widens it.
    void SizeDataColumns(bool FitWidth, bool NeverNarrower = false);

    // Ends the cell edit in progress, as leaving the cell would, and takes
    // back a row an undo restored. False when the grid refused to end it
    // (the user was told why): the step that asked does nothing then.
    bool FinishCellEdit();
    // Takes the grid row an undo restored (FUndoneRow, from 1; 0 for none)
    // back into the cohort's rows and forgets it.
    virtual void TakeBackUndoneRow() = 0;
    // After a save refused the value of cell (Col, Row), makes the cell
    // current and opens its editor on the value typed, with the saved value
    // (from Saved, the row as the data file holds it; null for none) put
    // back underneath: the first Escape gives up that value alone, the next
    // is the window's Cancel. A refused value of the dependent column was
    // made by another mortality cell of the row: the first that differs
    // from its saved value is opened instead.
    void OpenRefusedCell(int32_t Col, int32_t Row, const RawDataStruct *Saved, bool UsesRates,
                         bool IncludesIncidence);
    // Tells the user that the value of a cell (Col, Row) is not one its
    // mask takes, naming the value, its column and its age.
    void TellInvalidValue(int32_t Col, int32_t Row);
    void ShowError(const KqException &Failure, const char *Method);
    void ShowHelp();
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

    DataWindowHost *FHost;
    int FDependentColumn;
    int32_t FUndoneRow = 0;

private:
    const char *FClassName;
    const char *FHelpTopic;
    // Measures texts in the grid's fonts; never shown.
    TListView *FMeasure = nullptr;
};
