// The main window's widgets and the report area's, which the program's
// other classes do not reach: tests look at them and drive them as the user
// does through these two befriended classes. Widgets(*Main).lvVariables()
// is the main window's variable list.
#pragma once

#include "app/DeferredError.h"
#include "app/ReportArea.h"
#include "app/TfrmMain.h"

// Gives tests a way into the non-public members of ReportArea and TfrmMain through thin wrappers
// that hold a reference and forward to it. A test passes a form or an area to Widgets, gets a
// wrapper by value, and asks it for a widget or a piece of state. The main window's wrapper leads
// on to the report area's through ReportWidgets. The wrappers keep no state of their own, so two
// made for the same object see the same widgets, and the wrapped object must outlive them.
// Friendship is not inherited, so a class derived from a wrapper gets no access from it: a new
// accessor belongs in the wrapper itself.
class ReportAreaTestAccess
{
public:
    explicit ReportAreaTestAccess(ReportArea &Area) : F(Area) {}

    // The accessors are const because they leave the wrapper's reference alone, yet the pointers
    // they give are not: a test can focus, click or change the widget. The area's member is read
    // at the time of the call, and the caller is not handed ownership.
    TTabControl *tbcReports() const { return F.tbcReports; }
    TLabel *lblLifeTableInc() const { return F.lblLifeTableInc; }
    TLabel *lblAgeCondInc() const { return F.lblAgeCondInc; }
    TLabel *lblRawData() const { return F.lblRawData; }
    TLabel *lblIntResults() const { return F.lblIntResults; }
    TLabel *lblCrossCohortReport() const { return F.lblCrossCohortReport; }
    TTabControl *tbcLifeTable() const { return F.tbcLifeTable; }
    TTabControl *tbcAgeConditional() const { return F.tbcAgeConditional; }
    TTabControl *tbcIntermediateResults() const { return F.tbcIntermediateResults; }
    TPanel *pnlReport() const { return F.pnlReport; }
    TtsGrid *tsReportGrid() const { return F.tsReportGrid; }
    // Unlike its neighbours this goes through a method of the area, so what it returns is whatever
    // StringWidths() gives at that call.
    TListView *lvStringWidth() const { return F.StringWidths(); }
    TPanel *Panel1() const { return F.Panel1; }
    TMemo *memReportNotes() const { return F.memReportNotes; }
    TGroupBox *gbxCrossCohortReportOptions() const { return F.gbxCrossCohortReportOptions; }
    TComboBox *cmbAgeStart() const { return F.cmbAgeStart; }
    TComboBox *cmbAgeEnd() const { return F.cmbAgeEnd; }
    TRadioButton *rdoDeveloping() const { return F.rdoDeveloping; }
    TRadioButton *rdoDying() const { return F.rdoDying; }
    TPanel *pnlReportTitleNotes() const { return F.pnlReportTitleNotes; }
    TtsGrid *tsAgeCondExample() const { return F.tsAgeCondExample; }
    TComboBox *cmbOutputFormat() const { return F.cmbOutputFormat; }
    TMenuItem *mitReportCopy() const { return F.mitReportCopy; }
    // From here on the accessors return plain values, not widgets. Each is a copy taken at the
    // call: a number stored before a simulated key or click stays as it was, so ask again
    // afterwards to see the change.
    int16_t ShownSlot() const { return F.ShownSlot; }
    bool ClickInSelection() const { return F.ClickInSelection; }
    int32_t CurCol() const { return F.CurCol; }
    int32_t CurRow() const { return F.CurRow; }
    int32_t AnchorCol() const { return F.AnchorCol; }
    int32_t SelLeft() const { return F.SelLeft; }
    int32_t SelTop() const { return F.SelTop; }
    int32_t SelRight() const { return F.SelRight; }
    int32_t SelBottom() const { return F.SelBottom; }

private:
    // A reference member cannot be bound to another object later, so a wrapper can be copied but
    // not assigned; make a new one for another area.
    ReportArea &F;
};

class TfrmMainTestAccess
{
public:
    explicit TfrmMainTestAccess(TfrmMain &Form) : F(Form) {}

    TMenuItem *mnuEdit() const { return F.mnuEdit; }
    TMenuItem *mitOpenSession() const { return F.mitOpenSession; }
    TMenuItem *mitSaveSession() const { return F.mitSaveSession; }
    TMenuItem *mitFileExportDataLifeTable() const { return F.mitFileExportDataLifeTable; }
    TMenuItem *mitFileExportDataAgeConditional() const { return F.mitFileExportDataAgeConditional; }
    TMenuItem *mitFileExportDataIntermediate() const { return F.mitFileExportDataIntermediate; }
    TMenuItem *mitFileExportDataReports() const { return F.mitFileExportDataReports; }
    TMenuItem *mitPrint() const { return F.mitPrint; }
    TMenuItem *mitPrintSetup() const { return F.mitPrintSetup; }
    TMenuItem *mitExit() const { return F.mitExit; }
    TMenuItem *mitCopy() const { return F.mitCopy; }
    TMenuItem *mitSelectAll() const { return F.mitSelectAll; }
    TMenuItem *mitFont() const { return F.mitFont; }
    TMenuItem *mitDefaultFont() const { return F.mitDefaultFont; }
    TMenuItem *mitExecute() const { return F.mitExecute; }
    TMenuItem *mitSelectDatabase() const { return F.mitSelectDatabase; }
    TMenuItem *mitEditViewData() const { return F.mitEditViewData; }
    TMenuItem *mitEditDatabaseDefinition() const { return F.mitEditDatabaseDefinition; }
    TMenuItem *mitDeleteDatabase() const { return F.mitDeleteDatabase; }
    TMenuItem *mitCreateSADatabase() const { return F.mitCreateSADatabase; }
    TMenuItem *mitCreateUserDatabase() const { return F.mitCreateUserDatabase; }
    TMenuItem *mitImportDatabase() const { return F.mitImportDatabase; }
    TMenuItem *mitExportDatabase() const { return F.mitExportDatabase; }
    TMenuItem *mitTabulorImport() const { return F.mitTabulorImport; }
    TMenuItem *mitHelpFrequentlyAskedQuestions() const { return F.mitHelpFrequentlyAskedQuestions; }
    TMenuItem *mitWhatsNew() const { return F.mitWhatsNew; }
    TMenuItem *mitHelpContents() const { return F.mitHelpContents; }
    TMenuItem *mitAboutPerlix() const { return F.mitAboutPerlix; }
    TMenuItem *mitWebPerlixHomepage() const { return F.mitWebPerlixHomepage; }
    TMenuItem *mitWebFrequentyAskedQuestions() const { return F.mitWebFrequentyAskedQuestions; }
    TFontDialog *dlgGridFont() const { return F.dlgGridFont; }
    TImageList *ImageList1() const { return F.ImageList1; }
    TAction *actOpenSession() const { return F.actOpenSession; }
    TAction *actSaveSession() const { return F.actSaveSession; }
    TAction *actExportReports() const { return F.actExportReports; }
    TAction *actPrint() const { return F.actPrint; }
    TAction *actExecute() const { return F.actExecute; }
    TAction *actOptions() const { return F.actOptions; }
    TAction *actSelectAll() const { return F.actSelectAll; }
    TToolBar *pnlSpeedButton() const { return F.pnlSpeedButton; }
    TSpeedButton *btnNewSession() const { return F.btnNewSession; }
    TSpeedButton *btnOpenSession() const { return F.btnOpenSession; }
    TSpeedButton *btnSaveSession() const { return F.btnSaveSession; }
    TSpeedButton *btnPrint() const { return F.btnPrint; }
    TSpeedButton *btnExecute() const { return F.btnExecute; }
    TSpeedButton *btnOptions() const { return F.btnOptions; }
    TSpeedButton *btnHelp() const { return F.btnHelp; }
    ReportArea *Report() const { return F.Report; }
    // Dereferences Report without a check, so the form must already have its report area. The
    // result refers to the area itself and not to this wrapper, so it stays usable after the
    // temporary in Widgets(*Main).ReportWidgets() is gone.
    ReportAreaTestAccess ReportWidgets() const { return ReportAreaTestAccess(*F.Report); }
    TPanel *pnlParameters() const { return F.pnlParameters; }
    TGroupBox *gbxParameters() const { return F.gbxParameters; }
    TSplitter *splitParameters() const { return F.splitParameters; }
    // The first subitem of a row holds the picked values joined by a comma and a blank: with both
    // sexes picked, row 0 reads "Male, Female" and lblNumCovarsSelected shows "2 of 2".
    TListView *lvVariables() const { return F.lvVariables; }
    TListBox *lbValues() const { return F.lbValues; }
    TLabel *lblNumCovarsSelected() const { return F.lblNumCovarsSelected; }
    // This list and the completed reports' are fetched through methods of the form, not from
    // fields.
    TListBox *lbSACohorts() const { return F.SACohorts(); }
    TListBox *lbCompletedReports() const { return F.CompletedReports(); }
    TSplitter *splitMainForm() const { return F.splitMainForm; }
    TPanel *pnlReports() const { return F.pnlReports; }
    TTimer *tmrSplashScreen() const { return F.tmrSplashScreen; }
    // The timer belongs to the object behind Errors, which must exist when this is called.
    // Friendship with the form does not extend to that object's class, so the class has to make
    // the timer reachable here by itself.
    TTimer *tmrErrorMessage() const { return F.Errors->tmrErrorMessage; }

private:
    TfrmMain &F;
};

// The argument's type chooses between the two overloads, and the non-const reference keeps a
// temporary form from being passed. Both are inline so that several test sources can include this
// header without duplicate definitions at link time.
inline TfrmMainTestAccess Widgets(TfrmMain &Form) { return TfrmMainTestAccess(Form); }
inline ReportAreaTestAccess Widgets(ReportArea &Area) { return ReportAreaTestAccess(Area); }
