#pragma once
// The report area of the main window: the report tabs and their sub-tabs,
// the title and the report grid, the notes with the cross-cohort options
// and the age-conditional example, and the output-format list of the tool
// bar. It maps the tabs to the report manager's slots, refills the grid
// when the user changes what is shown, sorts the cross-cohort summary by a
// column, and keeps the user's rectangle of selected cells for copying.
//
// The main window owns the report manager, the matrices and the list of
// completed combinations; the area reaches them through ReportAreaHost.
// The window passes the clicks on that list to lbCompletedReportsClick.
#include "kq/core/KqVector.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TShiftState.h"
#include "reports/ReportSlot.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KqString;
class ReportMgr;
class TComboBox;
class TFont;
class TGroupBox;
class TLMDatabase;
class TLabel;
class TListView;
class TMemo;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TRadioButton;
class TResultMatrix;
class TTabControl;
class TWinControl;
class TtsGrid;
enum TtsClickPosition : uint8_t;

// What the area asks of the window it lies in.
class ReportAreaHost
{
public:
    virtual ~ReportAreaHost() = default;

    // Null until the window made it.
    virtual ReportMgr *ReportManager() = 0;
    // Null when no database is loaded.
    virtual TLMDatabase *CurrentDb() = 0;
    // One matrix per completed combination, in the order of the list.
    virtual KqVector<TResultMatrix *> Matrices() = 0;
    // The list of completed combinations, one line per matrix: the window
    // owns it, the area asks about it and asks for its changes. The line
    // chosen last (-1 for none), whether each line is selected, and
    // whether many lines may be selected at once (the cross-cohort tab).
    virtual int32_t CompletedCount() = 0;
    virtual int32_t CompletedItemIndex() = 0;
    virtual void SetCompletedItemIndex(int32_t Line) = 0;
    virtual KqVector<bool> CompletedSelection() = 0;
    virtual void SetCompletedSelection(const KqVector<bool> &Selected) = 0;
    virtual bool CompletedMultiSelect() = 0;
    virtual void SetCompletedMultiSelect(bool Multi) = 0;
    // Lets the list scroll sideways as far as its longest line.
    virtual void FitCompletedWidth() = 0;
    // The cohort chosen in the list of a sensitivity-analysis database's
    // cohorts, -1 for none.
    virtual int32_t SACohortIndex() = 0;
    // The output ages of the results shown, as the user gave them, and
    // whether their last interval is open.
    virtual std::vector<double> OutputAges() = 0;
    virtual bool LastIntervalOpen() = 0;
};

class ReportArea : public TComponent
{
public:
    // Builds the controls on Parent; the output-format list goes on ToolBar.
    ReportArea(TComponent *AOwner, TWinControl *Parent, TWinControl *ToolBar,
               ReportAreaHost *AHost);
    ~ReportArea() override;

    // Tabs of tbcReports.
    enum Tab : int32_t {
        tabLifeTable,
        tabAgeConditional,
        tabRawData,
        tabIntResults,
        tabCrossCohort
    };

    // "&Show Confidence Interval" of the View menu: its check mark.
    bool ShowConfidenceIntervalChecked() const { return FShowConfidenceInterval; }
    void SetShowConfidenceIntervalChecked(bool Value) { FShowConfidenceInterval = Value; }

    // Places the controls in the parent's client area; runs whenever the
    // parent changes its size.
    void ArrangeControls();
    // Nothing of the report grid stays selected: a new report starts clean.
    void ClearGridSelection();
    int32_t NotesHeight() const;
    void ArrangeNotes();

    ReportSlot GetCurrentSlot();
    // The help page of the report shown while a control of the area has
    // the focus (the report tabs, the grid, the notes, the cross-cohort
    // options, the age-conditional example); empty otherwise.
    AnsiString FocusedHelpTopic();
    // New results are read first: the report grid takes the focus, so
    // that the keys move in it and F1 opens the page of the report shown.
    void FocusReport();
    void SelectReportTab(int32_t TabIndex);
    void InitializeReport();
    void UpdateReport();
    void SetSelectedMatrix(int16_t Index);
    void SetReportNotesMemo(ReportSlot Slot);
    void SetUpAgeConditionalExample(bool Dying);
    // Sets the cross-cohort options for new results; the caller draws the
    // report once they are set.
    void InitCrossCohortReportOptions();
    void ResetCrossCohortOptions();
    void ResortCrossCohortReport();
    // Shows no report: the grid, its title and its notes empty, the grid's
    // selection cleared and the cross-cohort options back at their start.
    void ShowNoReport();
    // The cross-cohort options and the notes take input only while there
    // are results to show.
    void EnableResultControls(bool Results);
    // The cross-cohort ages the lists show: the start age's index in the
    // output ages and the end list's index (its item i is output age i +
    // 1); -1 when a list has no choice.
    int16_t CrossCohortStartIndex() const;
    int16_t CrossCohortEndIndex() const;
    // What the cross-cohort summary shows as its radio buttons say:
    // developing (kProbDeveloping) unless Dying is checked.
    int16_t CrossCohortRiskType() const;
    // The output-format list: how many formats it offers, the one chosen
    // (an OutputFormatCode), choosing one without running the change (a
    // number outside the list is ignored), and running the change as the
    // user's choice does.
    int32_t OutputFormatCount() const;
    int32_t OutputFormat() const;
    void SetOutputFormat(int32_t Format);
    void ApplyOutputFormat();
    // The fonts of the report grid's cells and headings.
    void SetGridFonts(const TFont &Body, const TFont &Heading);

    void tbcReportsChange(TObject *Sender);
    void tbcSubTabChange(TObject *Sender);
    void lbCompletedReportsClick(TObject *Sender);
    void cmbAgeChange(TObject *Sender);
    void rdoDevelopingDyingClick(TObject *Sender);
    void cmbOutputFormatChange(TObject *Sender);
    void mitShowConfidenceIntervalClick(TObject *Sender);
    void tsReportGridHeadingClick(TObject *Sender, int32_t DataCol);

    void tsReportGridMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void tsReportGridMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void tsReportGridMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void tsReportGridClickCell(TObject *Sender, int32_t DataColDown, int32_t DataRowDown,
                               int32_t DataColUp, int32_t DataRowUp, TtsClickPosition DownPos,
                               TtsClickPosition UpPos);
    void tsReportGridKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);

    void actCopyExecute(TObject *Sender);
    void actSelectAllExecute(TObject *Sender);
    // Whether copying has anything to copy: the grid has a selected
    // rectangle (the Edit menu's and the pop-up menu's copy items).
    bool CanCopy();
    void popReportPopup(TObject *Sender);
    // The text the copy command puts on the clipboard.
    AnsiString SelectedText();

    // The order the cross-cohort summary sorts two rows in (rows as their
    // cells joined by "\r\n"): below 0 when A goes first, 0 when equal.
    // Column counts from 1; CohortColumns are compared as text.
    static int CompareCrossCohortRows(const AnsiString &A, const AnsiString &B, int32_t Column,
                                      int32_t CohortColumns, bool Descending);

    // The notes take the window's width beside the panel the tab shows
    // next to them.
    void PlaceNotes();

private:
    // Tests look at the widgets and the selection model through this.
    friend class ReportAreaTestAccess;

    TTabControl *tbcReports;
    TLabel *lblLifeTableInc;
    TLabel *lblAgeCondInc;
    TLabel *lblRawData;
    TLabel *lblIntResults;
    TLabel *lblCrossCohortReport;
    TTabControl *tbcLifeTable;
    TTabControl *tbcAgeConditional;
    TTabControl *tbcIntermediateResults;
    TPanel *pnlReport;
    TLabel *lblReportTitle;
    TtsGrid *tsReportGrid;
    // Measures texts in a font; null until the first measure.
    TListView *lvStringWidth = nullptr;
    // The widths of the notes' words, with a space, in the font named by
    // NoteFont: the notes are wrapped word by word at every report and
    // every resize, and measuring a word shapes its text anew each time.
    std::string NoteFont;
    std::unordered_map<std::string, int32_t> NoteWidths;
    TPanel *Panel1;
    TLabel *lblNotes;
    TMemo *memReportNotes;
    TGroupBox *gbxCrossCohortReportOptions;
    TLabel *lblStartAge;
    TComboBox *cmbAgeStart;
    TLabel *lblEndAge;
    TComboBox *cmbAgeEnd;
    TRadioButton *rdoDeveloping;
    TRadioButton *rdoDying;
    TPanel *pnlReportTitleNotes;
    TLabel *lblAgeCondRiskAge;
    TLabel *lblAgeCondFreeAge;
    TtsGrid *tsAgeCondExample;
    TComboBox *cmbOutputFormat;
    TPopupMenu *popReport;
    TMenuItem *mitReportCopy;
    TMenuItem *mitReportSelectAll;

    // The report slot shown last.
    ReportSlot ShownSlot = kLifeTableDeveloping;
    // The selection model of the report grid: cells counted from 1 (row 1
    // holds the report's headers), -1 for none.
    bool MouseIsDown = false;
    bool ClickInSelection = false;
    int32_t CurCol = -1;
    int32_t CurRow = -1;
    int32_t AnchorCol = -1;
    int32_t AnchorRow = -1;
    int32_t SelLeft = -1;
    int32_t SelTop = -1;
    int32_t SelRight = -1;
    int32_t SelBottom = -1;

    void BuildReportTabs(TWinControl *Parent);
    void BuildNotesPanel(TWinControl *Parent);
    void BuildGrid();
    // The list view that measures texts, made at its first use.
    TListView *StringWidths();
    void FillOutputFormats();
    void ApplyDyingRule();
    bool DbHasIncidence();
    bool IsSADatabase();
    void PlaceReportPanel();
    void SelectCompletedLines();
    // The first selected line of the completed list, -1 for none.
    int32_t FirstSelectedCompleted();
    void SortCrossCohortRows();
    int32_t CohortColumnCount();
    void ShowError(const class KqException &Failure, const char *Method);

    ReportAreaHost *Host;
    TWinControl *FParent;
    bool FShowConfidenceInterval = true;
    // The options are being set for new results, whose report is drawn
    // once at the end, not at each option checked on the way.
    bool FSettingOptions = false;
    TNotifyEvent FParentResize;
};
