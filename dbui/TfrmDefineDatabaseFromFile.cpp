/*
 * Lets the user cut a text file into columns, give each variable a column letter, and define a
 * database from it or change the layout of an existing one. FormShow resets the window and, for an
 * edit, loads the stored layout; splitting, merging and resizing then change FColumns.Widths first
 * and refill the preview from it. OK goes through VerifyFormInput, which settles the column types,
 * before CreateDb or UpdateDb writes data, structure and descriptor. FSections runs parallel to
 * the rows of the cohort grid, so a change to one must be made to the other.
 */
#include "dbui/TfrmDefineDatabaseFromFile.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "database/AppFiles.h"
#include "dbui/DataWindowHost.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "dbui/TfrmImportDb.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniLine.h"
#include "kq/core/KqWriteBeside.h"
#include "kq/text/TXDFile.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/VirtualKeys.h"
#include "grid/support/TtsSelection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

namespace {

constexpr const char *kClassName = "TfrmDefineDatabaseFromFile";
constexpr const char *kHelpTopic = "Define_Database_Dialog";
// The preview has this many rows even when the file is shorter. The text of lblPreview names the
// same number, so the two change together.
constexpr int32_t kPreviewLines = 20;
// The grid starts at 88 in its group box, so this height ends it at 313, above the labels at 320.
// The fixed-width height ends it at 225, which leaves room for the Merge button at 230.
constexpr int32_t kDelimitedGridHeight = 225;
constexpr int32_t kFixedGridHeight = 137;
// Used in the name of the dummy variable's section while the database has no number yet; WriteDES
// renames each section with the real one.
constexpr int16_t kUnsavedDatabase = -99;
// The grids' columns of the variable lists.
constexpr int32_t kNameCol = 1;
constexpr int32_t kLetterCol = 2;

// One choice of the file format box: its text, the required variables in the order of their rows,
// and which of those rows hold populations.
struct LayoutRows
{
    const char *Item;
    std::vector<const char *> Variables;
    // Zero-based indexes into Variables, or -1 where the layout has no such row. Only a layout
    // that has both lets two variables share a column.
    int16_t IncidencePopulation, MortalityPopulation;
};

// The order is a rule: 0 and 1 are the layouts with rates, 0 and 2 those with incidence, and
// GetHasChanged, LoadDatabaseLayout, SetColumnTypes and WriteDES rely on these numbers. The
// variable names are also written to structure files and matched when a database is edited, so a
// renamed one would be taken for a cohort variable in databases already defined.
const LayoutRows kLayouts[] = {
    {"Rates (Incidence and Mortality)",
     {"Age", "Cancer Incidence Rate", "Cancer Mortality Rate", "All Causes Mortality Rate"},
     -1,
     -1},
    {"Rates (Mortality Only)",
     {"Age", "Cancer Mortality Rate", "All Causes Mortality Rate"},
     -1,
     -1},
    {"Counts and Populations (Incidence and Mortality)",
     {"Age", "Cancer Incidence Count", "Incidence Population", "Cancer Mortality Count",
      "All Causes Mortality Count", "Mortality Population"},
     2,
     5},
    {"Counts and Populations (Mortality Only)",
     {"Age", "Cancer Mortality Count", "All Causes Mortality Count", "Mortality Population"},
     -1,
     3},
};

TLabel *MakeLabel(TComponent *Owner, TWinControl *Parent, int32_t Left, int32_t Top, int32_t Width,
                  const char *Caption)
{
    TLabel *L = MakeControl<TLabel>(Owner, Parent, Left, Top, Width, 16);
    L->SetCaption(Caption);
    return L;
}

TButton *MakeButton(TComponent *Owner, TWinControl *Parent, int32_t Left, int32_t Top,
                    const char *Caption)
{
    TButton *B = MakeControl<TButton>(Owner, Parent, Left, Top, 75, 25);
    B->SetCaption(Caption);
    return B;
}

// A list of variables and the column letter each takes.
TtsGrid *MakeVariableGrid(TComponent *Owner, TWinControl *Parent, int32_t Left, int32_t Top)
{
    TtsGrid *G = MakeControl<TtsGrid>(Owner, Parent, Left, Top, 215, 124);
    G->SetStoreData(true);
    G->SetCols(2);
    G->SetRows(0);
    G->SetRowBarOn(false);
    G->SetGridMode(gmEdit);
    G->Col(kNameCol)->SetHeading("Variable Name");
    G->Col(kNameCol)->SetWidth(140);
    // The names come from the chosen layout or from the cohort variable window, so only the letter
    // can be edited here.
    G->Col(kNameCol)->SetReadOnly(true);
    G->Col(kLetterCol)->SetHeading("Column");
    G->Col(kLetterCol)->SetWidth(55);
    G->Col(kLetterCol)->SetButtonType(btCombo);
    G->Col(kLetterCol)->SetDropDownStyle(ddDropDownList);
    return G;
}

// Cuts Text at each Break and drops the empty pieces: a, Break, Break, b gives a and b. The notes
// are both stored and compared through this, so blank lines are not kept and do not count as a
// change.
std::vector<std::string> NonEmptyLines(const std::string &Text, const std::string &Break)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    for (;;) {
        const size_t At = Text.find(Break, Start);
        const std::string Line =
            Text.substr(Start, At == std::string::npos ? std::string::npos : At - Start);
        if (!Line.empty())
            Lines.push_back(Line);
        // The last piece has no Break after it, so the end is tested only after that piece has
        // been added.
        if (At == std::string::npos)
            return Lines;
        Start = At + Break.size();
    }
}

// Read as binary, so that a comparison of two files covers their line ends too. A file that cannot
// be opened gives an empty string.
std::string WholeFile(const std::string &Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The structure file of a data file.
std::string StructureOf(const std::string &Data)
{
    return std::filesystem::path(Data).replace_extension(".kqs").string();
}

// The receiver of ConvertUserFile's lines. Context must be the address of a KqIO, passed as that
// very type, since the cast from void pointer cannot adjust or check it.
void WriteToFile(void *Context, const std::string &Line)
{
    static_cast<KqIO *>(Context)->Write(Line.data(), static_cast<uint32_t>(Line.size()));
}

} // namespace

// Builds the controls and their handlers once. The window is then kept between showings, so
// whatever a showing can change has to be put back in SetInputFile or FormShow.
TfrmDefineDatabaseFromFile::TfrmDefineDatabaseFromFile(TComponent *AOwner, DataWindowHost *Host)
    : TForm(AOwner), FHost(Host)
{
    SetName("frmDefineDatabaseFromFile");
    SetCaption("Define Database");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 856, 640);

    lblDatabaseName = MakeLabel(this, this, 8, 12, 100, "Database &Name:");
    edtDatabaseName = MakeControl<TEdit>(this, this, 112, 8, 260, 22);
    chkOpenEnded = MakeControl<TCheckBox>(this, this, 392, 8, 240, 20);
    chkOpenEnded->SetCaption("Last Age Group is O&pen Ended");
    // Set before the handler is attached, because the handler uses the label and the edit box that
    // are created only below.
    chkOpenEnded->SetChecked(true);
    chkOpenEnded->OnClick = [this](TObject *) { chkOpenEndedClick(); };
    lblLastAgeEnd = MakeLabel(this, this, 392, 38, 170, "End Age of La&st Age Group:");
    edtLastAgeEnd = MakeControl<TEdit>(this, this, 566, 34, 60, 22);
    // Only digits are typed; Ctrl+A, Ctrl+C and Ctrl+X still select, copy
    // and cut what is there.
    edtLastAgeEnd->OnKeyPress = [](TObject *, char &Key) {
        if (Key == '\x01' || Key == '\x03' || Key == '\x18')
            return;
        // A key set to zero is discarded. Backspace must pass or typed digits could not be
        // removed; signs, decimal points and the remaining control characters are dropped.
        if (Key != '\b' && (Key < '0' || Key > '9'))
            Key = 0;
    };
    lblLastAgeEnd->SetVisible(false);
    edtLastAgeEnd->SetVisible(false);
    lblFileFormat = MakeLabel(this, this, 8, 42, 100, "Select a file format:");
    cmbFileFormat = MakeControl<TComboBox>(this, this, 112, 38, 260, 22);
    cmbFileFormat->SetStyle(csDropDownList);
    for (const LayoutRows &L : kLayouts)
        cmbFileFormat->Items()->Add(L.Item);
    cmbFileFormat->OnChange = [this](TObject *) { cmbFileFormatChange(); };

    gbxFileLayout = MakeControl<TGroupBox>(this, this, 8, 68, 840, 476);
    gbxFileLayout->SetCaption("File Layout");
    rgpFixedOrDel = MakeControl<TRadioGroup>(this, gbxFileLayout, 8, 18, 120, 64);
    rgpFixedOrDel->SetCaption("File Type");
    rgpFixedOrDel->AddItem("Fixed Width");
    rgpFixedOrDel->AddItem("Delimited");
    // Chosen before OnClick is attached: the handler refills the preview grid, which does not
    // exist yet. The same goes for the Space button below.
    rgpFixedOrDel->SetItemIndex(0);
    rgpFixedOrDel->OnClick = [this](TObject *) { rgpFixedOrDelClick(); };
    gbxDelimiters = MakeControl<TGroupBox>(this, gbxFileLayout, 136, 18, 220, 64);
    gbxDelimiters->SetCaption("Delimiters");
    rdoTab = MakeControl<TRadioButton>(this, gbxDelimiters, 8, 18, 90, 18);
    rdoTab->SetCaption("Tab");
    rdoComma = MakeControl<TRadioButton>(this, gbxDelimiters, 8, 40, 90, 18);
    rdoComma->SetCaption("Comma");
    rdoSemi = MakeControl<TRadioButton>(this, gbxDelimiters, 110, 18, 100, 18);
    rdoSemi->SetCaption("Semi-Colon");
    rdoSpace = MakeControl<TRadioButton>(this, gbxDelimiters, 110, 40, 100, 18);
    rdoSpace->SetCaption("Space");
    rdoSpace->SetChecked(true);
    for (TRadioButton *R : {rdoTab, rdoComma, rdoSemi, rdoSpace})
        R->OnClick = [this](TObject *) { DelimiterClick(); };
    lblCreate = MakeLabel(this, gbxFileLayout, 364, 16, 470,
                          "To CREATE a new column, double click the data at the location for "
                          "the new column.");
    lblResize = MakeLabel(this, gbxFileLayout, 364, 32, 470,
                          "To RESIZE a column, click on the column edge and drag it left or "
                          "right.");
    lblMerge = MakeLabel(this, gbxFileLayout, 364, 48, 470,
                         "To MERGE consecutive columns, use the mouse to highlight them and "
                         "click 'Merge.'");
    lblAssign = MakeLabel(this, gbxFileLayout, 364, 64, 470,
                          "To ASSIGN a column, select the column heading from the drop-down "
                          "lists below");

    tsInputFile = MakeControl<TtsGrid>(this, gbxFileLayout, 8, 88, 824, kFixedGridHeight);
    tsInputFile->SetStoreData(true);
    tsInputFile->SetCols(0);
    tsInputFile->SetRows(0);
    tsInputFile->Font()->SetName("Courier New");
    // Starts as a copy of the grid's own heading font, so that typeface and size stay as they are
    // and only the style changes.
    TFont Heading;
    Heading.Assign(tsInputFile->HeadingFont());
    Heading.SetStyle(TFontStyles(fsBold));
    tsInputFile->SetHeadingFont(&Heading);
    tsInputFile->SetHeadingWordWrap(wwOn);
    tsInputFile->SetHeadingHeight(30);
    tsInputFile->SetGridLines(glVertLines);
    tsInputFile->SetRowBarOn(false);
    tsInputFile->ResizeCols = rcSingle;
    tsInputFile->ResizeRows = rrNone;
    tsInputFile->SetRowSelectMode(rsNone);
    tsInputFile->SetGridMode(gmBrowse);
    tsInputFile->OnColResized = [this](TObject *, int32_t C) { tsInputFileColResized(C); };
    tsInputFile->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int X, int Y) {
        tsInputFileMouseDown(X, Y);
    };
    tsInputFile->OnMouseMove = [this](TObject *, TShiftState, int X, int Y) {
        tsInputFileMouseMove(X, Y);
    };
    tsInputFile->OnMouseUp = [this](TObject *, TMouseButton, TShiftState, int X, int) {
        tsInputFileMouseUp(X);
    };
    // The rows of the click are ignored, since columns are selected whole.
    tsInputFile->OnClickCell = [this](TObject *, int32_t ColDown, int32_t, int32_t ColUp, int32_t,
                                      TtsClickPosition,
                                      TtsClickPosition) { tsInputFileClickCell(ColDown, ColUp); };
    tsInputFile->OnDblClickCell = [this](TObject *, int32_t Col, int32_t, TtsClickPosition) {
        tsInputFileDblClickCell(Col);
    };
    // A heading click selects nothing of its own: the mouse handlers do.
    tsInputFile->OnHeadingClick = [](TObject *, int32_t) {};
    btnMerge = MakeButton(this, gbxFileLayout, 8, 230, "Merge");
    btnMerge->SetVisible(false);
    btnMerge->OnClick = [this](TObject *) { OnMergeClick(); };
    lblPreview = MakeLabel(this, gbxFileLayout, 540, 320, 290,
                           "Note: Preview window only shows first 20 lines of data.");

    lblRequired = MakeLabel(this, gbxFileLayout, 8, 320, 150, "Required Variables:");
    tsRequiredVariables = MakeVariableGrid(this, gbxFileLayout, 8, 338);
    lblCohort = MakeLabel(this, gbxFileLayout, 232, 320, 150, "Cohort Variables:");
    tsCohortVariables = MakeVariableGrid(this, gbxFileLayout, 232, 338);
    for (TtsGrid *G : {tsRequiredVariables, tsCohortVariables}) {
        G->OnComboDropDown = [this](TObject *, TtsComboGrid *List, int32_t, int32_t) {
            ComboDropDown(List);
        };
        // An edit of a cell counts as a change without comparing the new letter with the old one.
        G->OnCellEdit = [this](TObject *, int32_t, int32_t, bool) { FAssignmentsChanged = true; };
    }
    btnCovarAdd = MakeButton(this, gbxFileLayout, 456, 338, "&Add");
    btnCovarAdd->OnClick = [this](TObject *) { btnCovarAddClick(); };
    btnCovarEdit = MakeButton(this, gbxFileLayout, 456, 370, "Ed&it");
    btnCovarEdit->OnClick = [this](TObject *) { btnCovarEditClick(); };
    btnCovarDelete = MakeButton(this, gbxFileLayout, 456, 402, "D&elete");
    btnCovarDelete->OnClick = [this](TObject *) { btnCovarDeleteClick(); };

    lblNotes = MakeLabel(this, this, 8, 550, 120, "Database Notes:");
    memNotes = MakeControl<TMemo>(this, this, 8, 568, 580, 62);
    memNotes->SetVerticalScrollBar(true);
    btnOK = MakeButton(this, this, 602, 600, "&OK");
    btnOK->SetDefault(true);
    // The button has no modal result of its own: btnOKClick sets one when it is done, so a refused
    // OK leaves the window open with its entries.
    btnOK->OnClick = [this](TObject *) { btnOKClick(); };
    btnCancel = MakeButton(this, this, 684, 600, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeButton(this, this, 766, 600, "&Help");
    btnHelp->OnClick = [this](TObject *) { FHost->ShowHelp(this, kHelpTopic); };
    // Not meant to be seen: FormShow measures the width of one character with it. Its typeface
    // must stay the one of tsInputFile, or the preview's columns would not fit their characters.
    lvStringWidth = MakeControl<TListView>(this, this, 0, 0, 10, 10);
    lvStringWidth->Font()->SetName("Courier New");
    lvStringWidth->SetVisible(false);

    // Made first because the cohort variable window is given a pointer to it.
    frmImportDb = new TfrmImportDb(this, Host);
    frmEditCohortVariable = new TfrmEditCohortVariable(this, Host, frmImportDb);
    OnShow = [this](TObject *) { FormShow(); };
    // The sections and the cut of the file do not outlive a showing, so nothing may rely on them
    // once the window is closed.
    OnClose = [this](TObject *, TCloseAction &) {
        FSections.clear();
        FColumns.Types.clear();
        FColumns.Widths.clear();
    };
}

TfrmDefineDatabaseFromFile::~TfrmDefineDatabaseFromFile() = default;

// The last stop of a failure in an event handler. Method is the text for the call path and need
// not be the name used here: DelimiterClick reports itself as rdoDelimiterClick. Failure is not
// const because the path is added to it.
void TfrmDefineDatabaseFromFile::ShowError(KqException &Failure, const char *Method)
{
    Failure.AddCallpath(Method, kClassName);
    FHost->ShowError(Failure);
}

// Rows and columns count from 1. Callers take an empty text in the letter column to mean that no
// column has been assigned yet.
AnsiString TfrmDefineDatabaseFromFile::Cell(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    return VarToStr(Grid->GetCellValue(Col, Row));
}

// ---- Showing and the preview ----------------------------------------------------------------

void TfrmDefineDatabaseFromFile::SetInputFile(const AnsiString &Path)
{
    // Has to run before Execute with kDefineFromFile, which measures this path with the file type
    // and delimiter chosen below.
    FInputPath = Path;
    FColumns.Widths.clear();
    // Without this, FillGrid could take widths measured for an earlier file as those of the new
    // one.
    FMeasured = false;
    SetCaption("Define Database: " + std::filesystem::path(Path).filename().string());
    tsRequiredVariables->SetRows(0);
    tsCohortVariables->SetRows(0);
    cmbFileFormat->SetItemIndex(-1);
    tsInputFile->SetCols(0);
    tsInputFile->SetRows(0);
    FFirstSelected = -1;
    FSelectedCount = 0;
    const std::string Extension = std::filesystem::path(Path).extension().string();
    // While this is set, the click handlers of the file type and the delimiters return at once.
    // Otherwise each setting below would refill the preview, possibly with a half-made choice.
    FSettingControls = true;
    // The window may have been shown before, for a converted file or a
    // definition being edited, which lock the file type and delimiters: a
    // new file starts from the choices of a fresh window.
    rgpFixedOrDel->SetEnabled(true);
    rgpFixedOrDel->SetItemIndex(0);
    rdoSpace->SetChecked(true);
    for (TRadioButton *R : {rdoTab, rdoComma, rdoSemi, rdoSpace})
        R->SetEnabled(true);
    btnMerge->SetVisible(false);
    // The extension only picks the starting choice; the file type can still be changed in the
    // window.
    if (Extension == ".txd") {
        rgpFixedOrDel->SetItemIndex(0);
        for (TRadioButton *R : {rdoTab, rdoComma, rdoSemi, rdoSpace})
            R->SetEnabled(false);
        btnMerge->SetVisible(true);
    } else if (Extension == ".csv") {
        rgpFixedOrDel->SetItemIndex(1);
        rdoComma->SetChecked(true);
    } else if (Extension == ".txt") {
        rgpFixedOrDel->SetItemIndex(1);
        rdoTab->SetChecked(true);
    }
    FSettingControls = false;
}

// Answers mrOk when a definition was written or changed. A cancel, an OK without changes and a
// failure that ends the showing all come back as mrCancel.
int32_t TfrmDefineDatabaseFromFile::Execute(int16_t Mode)
{
    FMode = Mode;
    // A file that cannot be cut into columns is refused before the window
    // shows, with its name and what a data file is.
    if (Mode == kDefineFromFile) {
        try {
            // Taken from the radio buttons, which SetInputFile has set from the extension.
            FColumns.Delimited = IsDelimited();
            FColumns.Delimiter = GetDelimiter();
            FColumns.Widths =
                CalculateColumnWidths(FInputPath, FColumns.Delimited, FColumns.Delimiter);
            FMeasured = true;
        } catch (KqException &E) {
            E.AddToMessage(("\"" + FInputPath + "\" cannot be read as a data file:\r\n").c_str(),
                           true);
            E.AddToMessage("\r\n\r\nA data file is a text file with one age group on each line: "
                           "its values separated by commas (.csv), tabs (.txt), semicolons or "
                           "blanks, or standing in fixed columns (.txd).",
                           false);
            ShowError(E, "Execute(short)");
            return mrCancel;
        }
    }
    // FormShow and btnOKClick show their own failures. A KqException that still gets out of
    // ShowModal is treated as a cancel, without a message here.
    try {
        return ShowModal();
    } catch (const KqException &) {
        return mrCancel;
    }
}

// Resets the controls and flags first, then loads the stored layout for an edit, and fills the
// preview last, because the preview needs the path and widths which that load provides. After a
// failure the window stays open, but OK can no longer write anything.
void TfrmDefineDatabaseFromFile::FormShow()
{
    try {
        // The window is kept from one showing to the next: what was typed
        // in a cell last time is not this showing's.
        for (TtsGrid *G : {tsRequiredVariables, tsCohortVariables})
            G->EndEdit(true);
        for (TWinControl *C : std::initializer_list<TWinControl *>{
                 edtDatabaseName, cmbFileFormat, memNotes, tsRequiredVariables, tsCohortVariables})
            C->SetColor(clWindow);
        CohortVarsChanged = FLayoutChanged = FAssignmentsChanged = false;
        FColumns.Dummy = FFilling = FSizing = FShowFailed = false;
        FIncidencePopulationRow = FMortalityPopulationRow = -1;
        // -1 means that no column is shared by the two populations; CheckAssignments decides this
        // anew at each OK.
        FColumns.SharedColumn = -1;
        FColumns.Types.clear();
        // At least 1, because pixel positions are divided by it when columns are resized or split.
        FCharWidth = std::max(1, lvStringWidth->StringWidth("m"));
        FSections.clear();
        cmbFileFormat->SetItemIndex(-1);
        cmbFileFormat->SetEnabled(true);
        tsCohortVariables->SetEnabled(true);
        tsCohortVariables->SetRows(0);
        // Empty and disabled until a file format is chosen; cmbFileFormatChange then fills and
        // enables it.
        tsRequiredVariables->SetEnabled(false);
        tsRequiredVariables->SetRows(0);
        edtDatabaseName->SetText("");
        edtDatabaseName->SetEnabled(true);
        chkOpenEnded->SetChecked(true);
        chkOpenEnded->SetEnabled(true);
        edtLastAgeEnd->SetText("");
        edtLastAgeEnd->SetVisible(false);
        lblLastAgeEnd->SetVisible(false);
        for (TButton *B : {btnCovarAdd, btnCovarEdit, btnCovarDelete, btnOK})
            B->SetEnabled(true);
        memNotes->SetText("");
        memNotes->SetEnabled(true);
        if (FMode == kEditDefinition) {
            FSettingControls = true;
            // A database's own data file stands in fixed columns described by its structure file,
            // so there is no file type or delimiter to choose in an edit.
            rgpFixedOrDel->SetItemIndex(0);
            rgpFixedOrDel->SetEnabled(false);
            for (TRadioButton *R : {rdoTab, rdoComma, rdoSemi, rdoSpace})
                R->SetEnabled(false);
            btnMerge->SetVisible(true);
            FSettingControls = false;
            LoadDatabaseLayout();
            // Columns highlighted in an earlier showing must not be merged in this one. For a new
            // file SetInputFile has done the same.
            FFirstSelected = -1;
            FSelectedCount = 0;
        }
        edtDatabaseName->SetFocus();
        // In an edit the widths just loaded are kept, because the file type is fixed width and the
        // list is not empty.
        FillGrid();
        SetGridHeight();
        UpdateMergeButton();
        for (TtsGrid *G : {tsRequiredVariables, tsCohortVariables})
            ShowStoredLetter(G);
    } catch (KqException &E) {
        ShowError(E, "FormShow(TObject *)");
        DisableAfterFailure();
    }
}

// Turns off what could define a database after a failed showing. FShowFailed backs this up:
// btnOKClick ends as a cancel when it is set.
void TfrmDefineDatabaseFromFile::DisableAfterFailure()
{
    FShowFailed = true;
    for (TWinControl *C : std::initializer_list<TWinControl *>{
             edtDatabaseName, edtLastAgeEnd, chkOpenEnded, cmbFileFormat, tsRequiredVariables,
             tsCohortVariables, btnCovarAdd, btnCovarEdit, btnCovarDelete, memNotes, btnOK})
        C->SetEnabled(false);
    edtLastAgeEnd->SetVisible(false);
    lblLastAgeEnd->SetVisible(false);
    for (TWinControl *C : std::initializer_list<TWinControl *>{
             edtDatabaseName, cmbFileFormat, memNotes, tsRequiredVariables, tsCohortVariables})
        C->SetColor(clBtnFace);
    // The name box may have had the focus and is disabled now, so the focus goes to the button
    // that is still of use.
    btnCancel->SetFocus();
}

// The result matters only when IsDelimited is true. It is a zero character when none of the four
// buttons is checked.
char TfrmDefineDatabaseFromFile::GetDelimiter() const
{
    if (rdoTab->Checked())
        return '\t';
    if (rdoComma->Checked())
        return ',';
    if (rdoSemi->Checked())
        return ';';
    if (rdoSpace->Checked())
        return ' ';
    return '\0';
}

// Delimited is the second item added to the group in the constructor, hence index 1.
bool TfrmDefineDatabaseFromFile::IsDelimited() const { return rgpFixedOrDel->ItemIndex() == 1; }

// Rebuilds the whole preview from FColumns.Widths and the first lines of the file, so callers
// change the widths first and then call this. A delimited file is measured again at each call
// apart from the one after Execute; a fixed-width file is measured only when there are no widths,
// which keeps the user's own cuts.
void TfrmDefineDatabaseFromFile::FillGrid()
{
    KqWithCallpath("FillGrid()", kClassName, [&] {
        // Tells tsInputFileColResized that a width set from here on is not a drag by the user.
        FFilling = true;
        // The scroll position is remembered and put back at the end, so that a split or merge does
        // not throw the view back to the first column.
        const int32_t Left = tsInputFile->Cols() > 0 ? tsInputFile->LeftCol() : 1;
        const int32_t Top = tsInputFile->Rows() > 0 ? tsInputFile->TopRow() : 1;
        try {
            FColumns.Delimited = IsDelimited();
            FColumns.Delimiter = GetDelimiter();
            // Columns measured just before showing are not measured again.
            if (FMeasured)
                FMeasured = false;
            else if (FColumns.Delimited || FColumns.Widths.empty())
                FColumns.Widths =
                    CalculateColumnWidths(FInputPath, FColumns.Delimited, FColumns.Delimiter);
            const std::vector<std::string> Lines = ReadFirstLines(FInputPath, kPreviewLines);
            const int32_t Cols = static_cast<int32_t>(FColumns.Widths.size());
            tsInputFile->SetRows(0);
            tsInputFile->SetCols(Cols);
            tsInputFile->SetRows(kPreviewLines);
            for (int32_t R = 0; R < kPreviewLines; ++R) {
                const std::string Line =
                    R < static_cast<int32_t>(Lines.size()) ? Lines[static_cast<size_t>(R)] : "";
                if (FColumns.Delimited) {
                    const std::vector<std::string> Fields =
                        SplitDelimited(Line, FColumns.Delimiter);
                    // Fields beyond the measured columns are not shown, and a line with fewer
                    // fields leaves its remaining cells unset.
                    for (int32_t C = 0; C < Cols && C < static_cast<int32_t>(Fields.size()); ++C)
                        tsInputFile->SetCellValue(C + 1, R + 1,
                                                  Variant(Fields[static_cast<size_t>(C)]));
                } else {
                    size_t At = 0;
                    for (int32_t C = 0; C < Cols; ++C) {
                        const size_t W =
                            static_cast<size_t>(FColumns.Widths[static_cast<size_t>(C)]);
                        const std::string Piece = At < Line.size() ? Line.substr(At, W) : "";
                        tsInputFile->SetCellValue(C + 1, R + 1, Variant(Piece));
                        At += W;
                    }
                }
            }
            SetGridColumnHeadings();
            SizeInputColumns();
            // After a merge there may be fewer columns than the old left one, so it is held within
            // those that exist.
            if (Cols > 0)
                tsInputFile->SetTopLeft(std::clamp(Left, 1, Cols), std::max(1, Top));
        } catch (...) {
            // Cleared on failure too, or every later drag of a column edge would be ignored.
            FFilling = false;
            throw;
        }
        FFilling = false;
    });
}

// Column 1 is A, column 3 is C. The stored assignments are turned back into indexes by the same
// arithmetic, so headings and letters have to keep this form.
void TfrmDefineDatabaseFromFile::SetGridColumnHeadings()
{
    for (int32_t C = 1; C <= tsInputFile->Cols(); ++C)
        tsInputFile->Col(C)->SetHeading(AnsiString(1, static_cast<char>('A' + C - 1)));
}

// A column takes its characters and 3 pixels more: with 8-pixel characters, 5 characters make 43
// pixels, and 43 / 8 gives 5 again when the width is read back. mitInsertColumnClick takes off the
// same 3 pixels. FSizing keeps these settings from being handled as drags.
void TfrmDefineDatabaseFromFile::SizeInputColumns()
{
    FSizing = true;
    for (int32_t C = 1; C <= tsInputFile->Cols(); ++C)
        tsInputFile->Col(C)->SetWidth(FColumns.Widths[static_cast<size_t>(C - 1)] * FCharWidth + 3);
    FSizing = false;
}

void TfrmDefineDatabaseFromFile::SetGridHeight()
{
    tsInputFile->SetHeight(IsDelimited() ? kDelimitedGridHeight : kFixedGridHeight);
}

// A merge needs two columns, so this is called after each step that may change their number.
void TfrmDefineDatabaseFromFile::UpdateMergeButton()
{
    btnMerge->SetEnabled(tsInputFile->Cols() > 1);
}

void TfrmDefineDatabaseFromFile::rgpFixedOrDelClick()
{
    if (FSettingControls)
        return;
    try {
        const bool Delimited = IsDelimited();
        for (TRadioButton *R : {rdoTab, rdoComma, rdoSemi, rdoSpace})
            R->SetEnabled(Delimited);
        // Merging is offered for fixed columns only; in a delimited file the separators decide
        // where a column ends.
        btnMerge->SetVisible(!Delimited);
        SetGridHeight();
        // The other kind cuts the file anew.
        FColumns.Widths.clear();
        FillGrid();
        UpdateMergeButton();
    } catch (KqException &E) {
        ShowError(E, "rgpFixedOrDelClick(TObject *)");
    }
}

void TfrmDefineDatabaseFromFile::DelimiterClick()
{
    // Before the window is visible a click needs no refill, since FormShow fills the preview
    // itself. With fixed width the delimiter has no effect on the cut.
    if (FSettingControls || !Visible() || !IsDelimited())
        return;
    try {
        FillGrid();
        UpdateMergeButton();
    } catch (KqException &E) {
        ShowError(E, "rdoDelimiterClick(TObject *)");
    }
}

// ---- Resizing, selecting, splitting and merging columns ----------------------------------

void TfrmDefineDatabaseFromFile::tsInputFileColResized(int32_t Col)
{
    // FFilling and FSizing mark widths that the window sets itself; only a drag by the user may
    // move characters between columns.
    if (FFilling || FSizing || Col < 1 || Col > tsInputFile->Cols())
        return;
    try {
        const int32_t N = tsInputFile->Col(Col)->Width() / FCharWidth;
        if (Col < tsInputFile->Cols()) {
            int32_t &Mine = FColumns.Widths[static_cast<size_t>(Col - 1)];
            int32_t &Next = FColumns.Widths[static_cast<size_t>(Col)];
            // What one column gains its right neighbour loses, so the later columns stay in place.
            // With widths 5 and 4, a drag to 7 characters gives D = -2 and leaves 7 and 2.
            const int32_t D = Mine - N;
            // Both columns keep at least one character: N is above 0, and it is below the sum of
            // the two, so the neighbour does not shrink to nothing.
            if (N > 0 && N < Mine + Next && D != 0) {
                Mine = N;
                Next += D;
                FLayoutChanged = true;
                FillGrid();
            }
        }
        // The edges snap to whole characters; the last column keeps its width.
        SizeInputColumns();
    } catch (KqException &E) {
        ShowError(E, "tsInputFileColResized(TObject *, int)");
    }
}

// Clears the selection, then selects From to To. A From below 1 or a To before From only clears
// it, which is what the call with 0 and -1 is for.
void TfrmDefineDatabaseFromFile::SelectColumns(int32_t From, int32_t To)
{
    tsInputFile->SelectCols(0, tsInputFile->Cols(), false);
    if (From >= 1 && To >= From)
        tsInputFile->SelectCols(From, To, true);
}

void TfrmDefineDatabaseFromFile::tsInputFileMouseDown(int32_t X, int32_t Y)
{
    int32_t Col = 0, Row = 0;
    tsInputFile->CellFromXY(X, Y, Col, Row);
    FDragging = true;
    // A press outside the columns may leave a value below 1 here; tsInputFileMouseMove then does
    // not start a range.
    FDragStart = Col;
    SelectColumns(Col, Col);
}

void TfrmDefineDatabaseFromFile::tsInputFileMouseMove(int32_t X, int32_t Y)
{
    if (!FDragging || FDragStart < 1)
        return;
    int32_t Col = 0, Row = 0;
    tsInputFile->CellFromXY(X, Y, Col, Row);
    // With the pointer outside the columns the last range stands, and the view does not scroll.
    if (Col < 1)
        return;
    // The range is ordered, so dragging to the left works as well. It is kept in fields because
    // tsInputFileClickCell needs it when the button is released outside the columns.
    FRangeLow = std::min(FDragStart, Col);
    FRangeHigh = std::max(FDragStart, Col);
    SelectColumns(FRangeLow, FRangeHigh);
    // The view follows the pointer one column at a time.
    const int32_t Left = tsInputFile->LeftCol();
    // With column 3 at the left and five columns visible, a pointer on column 3 scrolls the view
    // to 2, and one on column 7 or beyond scrolls it to 4. The bounds stop it at the first and the
    // last possible position.
    if (Col <= Left && Left > 1)
        tsInputFile->SetLeftCol(Left - 1);
    else if (Col >= Left + static_cast<int32_t>(tsInputFile->GetVisibleCols()) - 1 &&
             Left < tsInputFile->GetMaxLeftCol())
        tsInputFile->SetLeftCol(Left + 1);
}

void TfrmDefineDatabaseFromFile::tsInputFileMouseUp(int32_t X)
{
    // A double click reports its column but not its position, so the place of the release is kept
    // here for mitInsertColumnClick.
    FMouseUpX = X;
    FDragging = false;
}

void TfrmDefineDatabaseFromFile::tsInputFileClickCell(int32_t ColDown, int32_t ColUp)
{
    // The button was released outside the columns, so the range of the last mouse move is taken
    // instead of the click's own.
    if (ColUp <= 0) {
        SelectColumns(FRangeLow, FRangeHigh);
        FFirstSelected = FRangeLow;
    } else {
        FFirstSelected = std::min(ColDown, ColUp);
        SelectColumns(FFirstSelected, std::max(ColDown, ColUp));
    }
    // OnMergeClick works from this number and FFirstSelected, so both must be set together.
    FSelectedCount = tsInputFile->ColSelection().Count();
}

void TfrmDefineDatabaseFromFile::tsInputFileDblClickCell(int32_t Col)
{
    try {
        if (Col >= 1 && Col <= tsInputFile->Cols())
            mitInsertColumnClick(Col);
        UpdateMergeButton();
    } catch (KqException &E) {
        ShowError(E, "tsInputFileDblClickCell(TObject *, int, int, TtsClickPosition)");
    }
}

// Splits column Col where the mouse was last released. The two parts add up to the old width, so
// every other column keeps its characters.
void TfrmDefineDatabaseFromFile::mitInsertColumnClick(int32_t Col)
{
    KqWithCallpath("mitInsertColumnClick(TObject *)", kClassName, [&] {
        const size_t C = static_cast<size_t>(Col - 1);
        // Where in the column the user clicked, in pixels from its left edge.
        const TRect Cell = tsInputFile->CellRect(tsInputFile->GetDisplayCol(Col), 1);
        int32_t Offset = FMouseUpX - Cell.Left;
        // A click on the first character would cut nothing off, so it is treated as one three
        // characters in. With 8-pixel characters the offset becomes 24 and Left is 21 / 8 = 2, a
        // cut after two characters. A column one character wide gets 0 and is refused below.
        if (Offset < FCharWidth)
            Offset = FColumns.Widths[C] == 1 ? 0 : 3 * FCharWidth;
        // Whole characters left of the cut; a cut at either edge makes no column.
        const int32_t Left = (Offset - 3) / FCharWidth;
        // With 8-pixel characters a click 45 pixels in gives Left = 42 / 8 = 5. A column of 8 is
        // then split into 5 and 3, while one of 5 stays whole, as nothing would remain on the
        // right.
        if (Offset <= 0 || Left <= 0 || Left >= FColumns.Widths[C])
            return;
        // The left part is inserted before the old entry, which moves to C + 1 and gives up those
        // characters.
        FColumns.Widths.insert(FColumns.Widths.begin() + static_cast<std::ptrdiff_t>(C), Left);
        FColumns.Widths[C + 1] -= Left;
        // The variable assigned to the split column stays with its left part, and those to the
        // right move on one letter. The letters are shifted before the preview is filled, so the
        // two agree again when it is shown.
        const char Letter = static_cast<char>('A' + Col - 1);
        ShiftColumnAssignments(tsRequiredVariables, Letter, 1);
        ShiftColumnAssignments(tsCohortVariables, Letter, 1);
        FLayoutChanged = true;
        FillGrid();
    });
}

// Each merge moves the next column into the place of the one that was absorbed, so the same pair
// is merged again and again. Columns 2 to 4 selected means a count of 3 and thus merging 2 and 3
// twice.
void TfrmDefineDatabaseFromFile::OnMergeClick()
{
    try {
        for (int32_t K = 1; K < FSelectedCount; ++K) {
            MergeColumns(FFirstSelected, FFirstSelected + 1);
            if (tsInputFile->Cols() == 1)
                btnMerge->SetEnabled(false);
        }
        // The merged column is one column now: nothing stays highlighted.
        SelectColumns(0, -1);
        // With the count at 0, a second press does nothing until columns are selected anew.
        FSelectedCount = 0;
    } catch (KqException &E) {
        ShowError(E, "btnMergeClick(TObject *)");
    }
}

// Joins two neighbours, both counted from 1. Anything other than an existing column and the one
// right after it raises an exception before a width is touched.
void TfrmDefineDatabaseFromFile::MergeColumns(int32_t Left, int32_t Right)
{
    KqWithCallpath("MergeColumns(int, int)", kClassName, [&] {
        const int32_t Count = static_cast<int32_t>(FColumns.Widths.size());
        if (Left < 1 || Right > Count || Right != Left + 1)
            KqGenerateException("Index %d out of range; array is from %d to %d", kClassName,
                                static_cast<int>(Left), 0, static_cast<int>(Count - 1));
        // The left column takes the width of the right one, whose entry is then removed: widths 3,
        // 2 and 4 become 3 and 6 when 2 and 3 are merged.
        FColumns.Widths[static_cast<size_t>(Left - 1)] +=
            FColumns.Widths[static_cast<size_t>(Left)];
        FColumns.Widths.erase(FColumns.Widths.begin() + Left);
        // The letter of the absorbed column: a variable assigned to it moves to the merged column,
        // and those beyond move back by one. If both columns had a variable, the two now have the
        // same letter, which CheckAssignments refuses unless they are the two populations.
        const char Letter = static_cast<char>('A' + Right - 1);
        ShiftColumnAssignments(tsRequiredVariables, Letter, -1);
        ShiftColumnAssignments(tsCohortVariables, Letter, -1);
        FLayoutChanged = FAssignmentsChanged = true;
        FillGrid();
    });
}

void TfrmDefineDatabaseFromFile::ShiftColumnAssignments(TtsGrid *Grid, char Letter, int32_t Delta)
{
    if (cmbFileFormat->ItemIndex() < 0)
        return;
    for (int32_t R = 1; R <= Grid->Rows(); ++R) {
        const AnsiString Text = Cell(Grid, kLetterCol, R);
        if (Text.empty())
            continue;
        const char C = Text[0];
        // After a split of B, B stays and C becomes D. After C is merged into B, C becomes B and D
        // becomes C. The split column itself is left alone, the absorbed one is not, hence the two
        // different comparisons.
        if ((Delta > 0 && C > Letter) || (Delta < 0 && C >= Letter))
            Grid->SetCellValue(kLetterCol, R, Variant(AnsiString(1, static_cast<char>(C + Delta))));
    }
    ShowStoredLetter(Grid);
}

// ---- Layouts and variables ------------------------------------------------------------------

int16_t TfrmDefineDatabaseFromFile::Layout() const
{
    // An index into kLayouts, or -1 while no format is chosen.
    return static_cast<int16_t>(cmbFileFormat->ItemIndex());
}

void TfrmDefineDatabaseFromFile::ShowStoredLetter(TtsGrid *Grid)
{
    // A variable grid keeps its cell editor over the current cell, holding
    // the text it was given: letters the window writes or rows it fills
    // anew under it would stay hidden behind the old text.
    Grid->ClearCellBuffer();
    Grid->CurrentCell()->GetValue();
    Grid->RedisplayControl(true);
    Grid->Invalidate();
}

// Also called directly by LoadDatabaseLayout, because choosing an item in code does not raise the
// change event.
void TfrmDefineDatabaseFromFile::cmbFileFormatChange()
{
    const int16_t L = Layout();
    tsRequiredVariables->SetRows(0);
    // The upper bound is the last index of kLayouts and has to follow when a layout is added.
    if (L < 0 || L > 3) {
        ShowStoredLetter(tsRequiredVariables);
        return;
    }
    const LayoutRows &Rows = kLayouts[L];
    tsRequiredVariables->SetRows(static_cast<int32_t>(Rows.Variables.size()));
    for (size_t R = 0; R < Rows.Variables.size(); ++R)
        tsRequiredVariables->SetCellValue(kNameCol, static_cast<int32_t>(R + 1),
                                          Variant(AnsiString(Rows.Variables[R])));
    // CheckAssignments uses these rows to tell which two variables may share one column.
    FIncidencePopulationRow = Rows.IncidencePopulation;
    FMortalityPopulationRow = Rows.MortalityPopulation;
    tsRequiredVariables->SetEnabled(true);
    ShowStoredLetter(tsRequiredVariables);
}

// The text is not cleared when the box is hidden, so whoever reads the end age must look at
// chkOpenEnded first, as the checks and WriteDES do.
void TfrmDefineDatabaseFromFile::chkOpenEndedClick()
{
    const bool Show = !chkOpenEnded->Checked();
    edtLastAgeEnd->SetVisible(Show);
    lblLastAgeEnd->SetVisible(Show);
}

// Filled from the headings at each opening, so the list follows every split and merge.
void TfrmDefineDatabaseFromFile::ComboDropDown(TtsComboGrid *List)
{
    List->SetStoreData(true);
    List->SetRows(tsInputFile->Cols());
    // Every letter in view, up to a list of reasonable height.
    List->SetDropDownRows(std::clamp(tsInputFile->Cols(), 1, 12));
    for (int32_t C = 1; C <= tsInputFile->Cols(); ++C)
        List->SetCellValue(1, C, Variant(tsInputFile->Col(C)->GetHeading()));
}

// In the order of the rows. The index passed to Init beside these names is therefore row - 1, or
// -1 for a variable that is new.
std::vector<AnsiString> TfrmDefineDatabaseFromFile::CohortNames()
{
    std::vector<AnsiString> Names;
    for (int32_t R = 1; R <= tsCohortVariables->Rows(); ++R)
        Names.push_back(Cell(tsCohortVariables, kNameCol, R));
    return Names;
}

void TfrmDefineDatabaseFromFile::btnCovarAddClick()
{
    try {
        frmEditCohortVariable->Init(nullptr, CohortNames(), -1);
        if (frmEditCohortVariable->ShowModal() != mrOk)
            return;
        // Section and row are both added at the end, which keeps row R with FSections[R - 1]. The
        // new row has no letter yet; OK is refused until it gets one.
        FSections.push_back(frmEditCohortVariable->GetSection());
        const int32_t Row = tsCohortVariables->Rows() + 1;
        tsCohortVariables->SetRows(Row);
        tsCohortVariables->SetCellValue(kNameCol, Row,
                                        Variant(frmEditCohortVariable->GetVariableName()));
        CohortVarsChanged = true;
    } catch (KqException &E) {
        ShowError(E, "btnCovarAddClick(TObject *)");
    }
}

void TfrmDefineDatabaseFromFile::btnCovarEditClick()
{
    try {
        const int32_t Row = tsCohortVariables->GetCurrentDataRow();
        if (Row < 1 || Row > static_cast<int32_t>(FSections.size()))
            return;
        // A reference into FSections, held while the other window is open: the vector must not
        // grow or shrink in that time. The section is replaced only after OK.
        KqIniSection &Section = FSections[static_cast<size_t>(Row - 1)];
        frmEditCohortVariable->Init(&Section, CohortNames(), static_cast<int16_t>(Row - 1));
        if (frmEditCohortVariable->ShowModal() != mrOk)
            return;
        Section = frmEditCohortVariable->GetSection();
        const AnsiString Name = frmEditCohortVariable->GetVariableName();
        if (Name != Cell(tsCohortVariables, kNameCol, Row)) {
            tsCohortVariables->SetCellValue(kNameCol, Row, Variant(Name));
            CohortVarsChanged = true;
        }
        // Keeps a change noted earlier, since a later edit that changes nothing must not undo it.
        CohortVarsChanged = CohortVarsChanged || frmEditCohortVariable->Changed();
    } catch (KqException &E) {
        ShowError(E, "btnCovarEditClick(TObject *)");
    }
}

void TfrmDefineDatabaseFromFile::btnCovarDeleteClick()
{
    try {
        const int32_t Row = tsCohortVariables->GetCurrentDataRow();
        if (Row < 1)
            return;
        // A row without a section would mean that the two lists no longer match, so this raises an
        // exception rather than erase another variable's section.
        if (Row > static_cast<int32_t>(FSections.size()))
            KqGenerateException("Index %d out of range; array is from %d to %d", kClassName,
                                static_cast<int>(Row - 1), 0,
                                static_cast<int>(FSections.size()) - 1);
        FSections.erase(FSections.begin() + (Row - 1));
        tsCohortVariables->DeleteRows(Row, Row);
        ShowStoredLetter(tsCohortVariables);
        CohortVarsChanged = true;
    } catch (KqException &E) {
        ShowError(E, "btnCovarDeleteClick(TObject *)");
    }
}

// Type is an entry of FColumns.Types: below kCohortType a zero-based required row, from there on
// kCohortType plus a zero-based cohort row. Type 2 thus names the third required variable. Callers
// sort out kUnassignedType before they ask.
AnsiString TfrmDefineDatabaseFromFile::GetColumnTypeName(int16_t Type)
{
    if (Type == kDummyType)
        return kDummyName;
    if (Type < kCohortType)
        return Cell(tsRequiredVariables, kNameCol, Type + 1);
    return Cell(tsCohortVariables, kNameCol, Type - kCohortType + 1);
}

void TfrmDefineDatabaseFromFile::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        FHost->ShowHelp(this, kHelpTopic);
        // Zero marks the key as handled, so it is not acted on a second time.
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

// ---- Checks ---------------------------------------------------------------------------------

void TfrmDefineDatabaseFromFile::RemoveDummy()
{
    // Undoes what VerifyFormInput adds for the dummy variable: the last width, the last section
    // and the single row of the cohort grid. Without a dummy it does nothing, so it can be called
    // at any time.
    if (!FColumns.Dummy)
        return;
    FColumns.Dummy = false;
    FColumns.Widths.pop_back();
    FSections.pop_back();
    tsCohortVariables->SetRows(0);
}

// Each letter must name an existing column and may be used once, apart from the two populations.
// Blank letters pass here and are caught in VerifyFormInput. As a by-product it sets SharedColumn,
// which SetColumnTypes needs.
bool TfrmDefineDatabaseFromFile::CheckAssignments(AnsiString &Message)
{
    std::vector<std::pair<AnsiString, int32_t>> Letters; // letter, required row or -1
    for (int32_t R = 1; R <= tsRequiredVariables->Rows(); ++R)
        Letters.emplace_back(Cell(tsRequiredVariables, kLetterCol, R), R - 1);
    for (int32_t R = 1; R <= tsCohortVariables->Rows(); ++R)
        Letters.emplace_back(Cell(tsCohortVariables, kLetterCol, R), -1);
    // The letters may have changed since the last OK, so an earlier shared column no longer
    // counts.
    FColumns.SharedColumn = -1;
    for (size_t I = 0; I < Letters.size(); ++I) {
        const AnsiString &L = Letters[I].first;
        if (L.empty())
            continue;
        // With three columns in the preview only A, B and C pass.
        if (L.size() != 1 || L[0] - 'A' < 0 || L[0] - 'A' >= tsInputFile->Cols()) {
            Message = "At least one variable is associated with a column that does not exist.";
            return false;
        }
        for (size_t J = I + 1; J < Letters.size(); ++J) {
            if (Letters[J].first != L)
                continue;
            // One column may hold the population of incidence and mortality.
            const int32_t A = Letters[I].second, B = Letters[J].second;
            // The required rows come first in the list and in order, so the incidence population
            // is always met as the earlier of the two. The last condition lets only one such pair
            // through.
            if (A >= 0 && A == FIncidencePopulationRow && B == FMortalityPopulationRow &&
                FColumns.SharedColumn < 0) {
                // If rows 2 and 5 of the counts layout both have D, the shared column is 3. The
                // mortality row is then written over the incidence one in SetColumnTypes, and the
                // copy supplies the other.
                FColumns.SharedColumn = L[0] - 'A';
                continue;
            }
            Message = "You cannot select the same field for more than one variable.";
            return false;
        }
    }
    return true;
}

bool TfrmDefineDatabaseFromFile::CheckAgesOncePerCohort(AnsiString &Message)
{
    // The search for repeated ages reads the column types, so they are taken from the grids first.
    SetColumnTypes();
    // An edit reads the database's own data file (and the incidence file
    // laid out as it; one laid out otherwise is refused as it is written);
    // a new database the user's file.
    std::vector<std::string> Files{FInputPath};
    if (FMode == kEditDefinition)
        if (const std::string Second = SecondDataFile();
            !Second.empty() && WholeFile(StructureOf(Second)) == WholeFile(StructureOf(FInputPath)))
            Files.push_back(Second);
    for (const std::string &File : Files) {
        const AgeTwice Twice = FindAgeDefinedTwice(File, FColumns);
        if (Twice.Line == 0)
            continue;
        Message = "Lines " + std::to_string(Twice.FirstLine) + " and " +
                  std::to_string(Twice.Line) + " of \"" + File + "\" hold the age " + Twice.Age +
                  " for the same cohort: the age " + Twice.Age +
                  " would be defined more than one time for at least one cohort.\r\n\r\n" +
                  "Each age is defined only once for each cohort: keep or assign a cohort "
                  "variable whose column tells these lines apart.";
        return false;
    }
    return true;
}

// The first check that fails supplies the message, and the dummy variable is offered only when
// everything else has passed. It has to run before GetHasChanged and the writing, which use the
// types, the shared column and the dummy section it leaves behind.
bool TfrmDefineDatabaseFromFile::VerifyFormInput()
{
    return KqWithCallpath("VerifyFormInput()", kClassName, [&] {
        // A dummy variable from an OK whose writing failed is added anew.
        RemoveDummy();
        AnsiString Message;
        const std::string Name = edtDatabaseName->Text();
        bool Ok = false;
        if (Name.empty())
            Message = "The database name cannot be blank.";
        else if (FHost->DataManager()->GetDbNameIsInUse(Name.c_str(), FMode == kEditDefinition))
            Message = "The name '" + Name +
                      "' is already being used by another database.\r\n"
                      "Please enter a unique database name.";
        else if (!chkOpenEnded->Checked() && edtLastAgeEnd->Text().empty())
            Message = "You must enter an ending age for the last age interval if the interval "
                      "is not open-ended.";
        else if (Layout() < 0)
            Message = "You must select a file layout.";
        else if (!CheckAssignments(Message))
            ;
        else
            Ok = true;
        if (Ok) {
            // CheckAssignments skips blank letters, so missing ones are looked for here.
            for (int32_t R = 1; R <= tsRequiredVariables->Rows() && Ok; ++R)
                if (Cell(tsRequiredVariables, kLetterCol, R).empty()) {
                    Message = "Every required field must be selected.";
                    Ok = false;
                }
            // A cohort variable without a column could never be searched.
            for (int32_t R = 1; R <= tsCohortVariables->Rows() && Ok; ++R)
                if (Cell(tsCohortVariables, kLetterCol, R).empty()) {
                    Message = "Every cohort variable must be assigned a column.";
                    Ok = false;
                }
        }
        if (Ok && tsCohortVariables->Rows() == 0) {
            const int32_t Answer = Application->MessageBox(
                "At least one cohort variable must be defined in order for\n"
                "Perlix to search your database. If your data consists\n"
                "of only one cohort and has no cohort variables, Perlix can create\n"
                "a \"dummy\" variable named \"All Variables\" with value \"All Data\"\n"
                "to use for searching your data.\n"
                "\nCreate the \"dummy\" variable?",
                "Alert", MB_YESNO | MB_ICONQUESTION);
            if (Answer == IDYES) {
                FColumns.Dummy = true;
            } else {
                Message = "At least one cohort variable must be defined in order for Perlix to "
                          "search your database.";
                Ok = false;
            }
        }
        if (!Ok) {
            Application->MessageBox(Message, "Cannot Define Database", MB_OK | MB_ICONWARNING);
            return false;
        }
        if (FColumns.Dummy) {
            // The dummy variable is an ordinary cohort variable with a single value, code 0 with
            // the label All Data, so the writing code needs no case of its own for its section.
            KqIniSection Dummy(GetFormatSectionName(kUnsavedDatabase, kDummyName).GetCString());
            Dummy.AddLine("0", "All Data");
            FSections.push_back(Dummy);
            // The dummy's column comes after all those of the file. The preview grid does not get
            // it, so tsInputFile->Cols() goes on counting the file's own columns only.
            FColumns.Widths.push_back(2);
            tsCohortVariables->SetRows(1);
            tsCohortVariables->SetCellValue(kNameCol, 1, Variant(AnsiString(kDummyName)));
        }
        // A database whose cohorts hold an age twice does not load: it is
        // refused here, before anything is written.
        if (!CheckAgesOncePerCohort(Message)) {
            // Puts the window back as it was before OK, so that the user can assign a cohort
            // variable and try again.
            RemoveDummy();
            Application->MessageBox(Message, "Cannot Define Database", MB_OK | MB_ICONWARNING);
            return false;
        }
        // Only a warning: the input is accepted all the same.
        if (!chkOpenEnded->Checked())
            Application->MessageBox("Risks for final age group may change if an older age group "
                                    "is added to\r\nthe database, since rates are interpolated "
                                    "between age groups.",
                                    "Warning", MB_OK | MB_ICONWARNING);
        return true;
    });
}

// Decides whether an edit is worth writing. It runs after VerifyFormInput, so a dummy variable
// added there makes the number of sections differ and counts as a change.
bool TfrmDefineDatabaseFromFile::GetHasChanged()
{
    if (FMode == kDefineFromFile)
        return true;
    DbMgr *Manager = FHost->DataManager();
    TLMDatabase *Db =
        Manager->GetDatabase(Manager->GetCurrentDbType(), Manager->GetCurrentDbNumber());
    // Gives the index of the database's layout in kLayouts; incidence with counts, for example, is
    // 2.
    const int16_t DbLayout =
        Db->GetDbIncludesIncidence() ? (Db->GetUsesRates() ? 0 : 2) : (Db->GetUsesRates() ? 1 : 3);
    if (edtDatabaseName->Text() != Db->GetDbName().GetCString() ||
        Db->IsOpenEnded(-1) != chkOpenEnded->Checked() || DbLayout != Layout() ||
        Db->GetNumCohortVariables() != static_cast<int16_t>(FSections.size()) ||
        CohortVarsChanged || FLayoutChanged || FAssignmentsChanged)
        return true;
    // A new end of the last age group alone is a change worth writing.
    if (!chkOpenEnded->Checked() &&
        std::atof(edtLastAgeEnd->Text().c_str()) != Db->GetLastAgeEnd(-1))
        return true;
    // The database separates its notes with a line feed and the memo with carriage return and line
    // feed, so the lines are compared rather than the texts.
    return NonEmptyLines(Db->GetNotes(false, -1).GetCString(), "\n") !=
           NonEmptyLines(memNotes->Text(), "\r\n");
}

// ---- Edit loading ---------------------------------------------------------------------------

void TfrmDefineDatabaseFromFile::LoadDatabaseLayout()
{
    // Rebuilds the window's state from the database and its structure file. A field named like a
    // required variable of the layout gives that row its letter; any other named field becomes a
    // cohort variable with its section.
    try {
        SetCaption("Edit Database Layout");
        DbMgr *Manager = FHost->DataManager();
        TLMDatabase *Db =
            Manager->GetDatabase(Manager->GetCurrentDbType(), Manager->GetCurrentDbNumber());
        edtDatabaseName->SetText(Db->GetDbName().GetCString());
        chkOpenEnded->SetChecked(Db->IsOpenEnded(-1));
        if (!Db->IsOpenEnded(-1)) {
            char Text[32];
            std::snprintf(Text, sizeof Text, "%g", Db->GetLastAgeEnd(-1));
            edtLastAgeEnd->SetText(Text);
        }
        // Called directly, so that the end age is shown or hidden rightly even if setting the
        // check box raised no click.
        chkOpenEndedClick();
        KqString Path;
        Db->GetFilePath(1, -1, Path, true);
        // From here on the database's own data file is the input: the preview, the age check and
        // UpdateDb all read it.
        FInputPath = Path.GetCString();
        cmbFileFormat->SetItemIndex(Db->GetDbIncludesIncidence() ? (Db->GetUsesRates() ? 0 : 2)
                                                                 : (Db->GetUsesRates() ? 1 : 3));
        // The required rows must be there before the fields are read, because the names are
        // matched against them.
        cmbFileFormatChange();
        FSections.clear();
        FColumns.Types.clear();
        FColumns.Widths.clear();
        const StructureColumns Structure = ReadStructureColumns(
            std::filesystem::path(FInputPath).replace_extension(".kqs").string());
        for (size_t C = 0; C < Structure.Widths.size(); ++C) {
            FColumns.Widths.push_back(Structure.Widths[C]);
            const std::string &Name = Structure.Names[C];
            // A field without a name is a column that no variable uses. Its width is kept, so the
            // later columns stay in place, but no row gets its letter.
            if (Name.empty())
                continue;
            const Variant Letter(AnsiString(1, static_cast<char>('A' + C)));
            bool Required = false;
            for (int32_t R = 1; R <= tsRequiredVariables->Rows() && !Required; ++R)
                if (Cell(tsRequiredVariables, kNameCol, R) == Name) {
                    tsRequiredVariables->SetCellValue(kLetterCol, R, Letter);
                    Required = true;
                }
            if (Required)
                continue;
            const int32_t Row = tsCohortVariables->Rows() + 1;
            tsCohortVariables->SetRows(Row);
            tsCohortVariables->SetCellValue(kNameCol, Row, Variant(AnsiString(Name)));
            tsCohortVariables->SetCellValue(kLetterCol, Row, Letter);
            // A cohort row without its section would break the match of rows and FSections, so a
            // missing section ends the load.
            const KqIniSection *Section = Db->GetDesVarSection(Name.c_str());
            if (!Section)
                KqGenerateException("DES variable format section for field \"%s\" was not found.",
                                    kClassName, Name.c_str());
            FSections.push_back(*Section);
        }
        KqString Notes = Db->GetNotes(false, -1);
        // The memo needs carriage return and line feed; NonEmptyLines cuts its text at the same
        // pair later.
        Notes.Replace("\n", "\r\n", true);
        memNotes->SetText(Notes.GetCString());
    } catch (KqException &E) {
        // The same exception is changed and thrown on, so FormShow shows it with this text and
        // disables the window.
        E.AddToMessage("Error loading database layout:\r\n", true);
        E.AddCallpath("LoadDatabaseLayout()", kClassName);
        throw;
    }
}

// ---- OK and writing -------------------------------------------------------------------------

void TfrmDefineDatabaseFromFile::btnOKClick()
{
    // A return without a modal result keeps the window open. That is how a refused check, a No to
    // the warning and a failed write all leave the entries to be corrected.
    try {
        if (FShowFailed || !cmbFileFormat->Enabled()) {
            SetModalResult(mrCancel);
            return;
        }
        // A letter picked in a cell is the cell's before it is checked; a
        // cell that keeps its edit keeps the window as it is.
        for (TtsGrid *G : {tsRequiredVariables, tsCohortVariables})
            if (!G->EndEdit(false))
                return;
        if (!VerifyFormInput())
            return;
        // Asked before anything is written, because UpdateDb changes the very database that the
        // window is compared with.
        const bool Changed = GetHasChanged();
        if (FMode == kDefineFromFile) {
            CreateDb();
        } else if (Changed) {
            if (CohortVarsChanged && FHost->AnyValuesSelected() &&
                Application->MessageBox("Changes were made to the cohort variables which will "
                                        "clear any selections you have made.\nContinue?",
                                        "Warning", MB_YESNO | MB_ICONWARNING) != IDYES)
                return;
            UpdateDb();
        }
        // An edit without changes ends as a cancel, so the caller does not take the database for
        // changed.
        SetModalResult(Changed ? mrOk : mrCancel);
    } catch (KqException &E) {
        ShowError(E, "btnOKClick(TObject *)");
    }
}

// Turns the letters of both grids into one type per column and fills what depends on the types:
// the names, the shared copy and the labelled codes. CheckAssignments must have run, as it finds
// the shared column.
void TfrmDefineDatabaseFromFile::SetColumnTypes()
{
    // Sized by the preview and not by Widths, which may already hold the dummy's column.
    FColumns.Types.assign(static_cast<size_t>(tsInputFile->Cols()), kUnassignedType);
    const auto Assign = [&](TtsGrid *Grid, int16_t First) {
        for (int32_t R = 1; R <= Grid->Rows(); ++R) {
            const AnsiString L = Cell(Grid, kLetterCol, R);
            const int32_t C = L.empty() ? -1 : L[0] - 'A';
            // Letter D on the second required row puts type 1 into Types[3]. Columns that no row
            // names stay unassigned.
            if (C >= 0 && C < static_cast<int32_t>(FColumns.Types.size()))
                FColumns.Types[static_cast<size_t>(C)] = static_cast<int16_t>(First + R - 1);
        }
    };
    Assign(tsRequiredVariables, 0);
    // The dummy's row has no letter to look up, so its type is appended, just as its width was.
    if (!FColumns.Dummy)
        Assign(tsCohortVariables, kCohortType);
    else
        FColumns.Types.push_back(kDummyType);
    // The mortality row comes later and has overwritten the incidence one in a shared column. With
    // rows 2 and 5 the column holds type 5, and the copy gets type 2.
    if (FColumns.SharedColumn >= 0)
        FColumns.SharedCopyType =
            FColumns.Types[static_cast<size_t>(FColumns.SharedColumn)] == FIncidencePopulationRow
                ? FMortalityPopulationRow
                : FIncidencePopulationRow;
    // A refused value is named with its variable.
    FColumns.Rates = Layout() == 0 || Layout() == 1;
    FColumns.Names.clear();
    for (int16_t T : FColumns.Types)
        FColumns.Names.push_back(T == kUnassignedType ? std::string() : GetColumnTypeName(T));
    // A line whose code has no label is one the database never reads.
    FColumns.LabelledCodes.clear();
    for (size_t C = 0; C < FColumns.Types.size(); ++C) {
        const int16_t T = FColumns.Types[C];
        // Only cohort variables have labels. The dummy is left out because its column is not in
        // the user's file.
        if (T < kCohortType || T == kDummyType ||
            static_cast<size_t>(T - kCohortType) >= FSections.size())
            continue;
        KqIniSection &Values = FSections[static_cast<size_t>(T - kCohortType)];
        std::vector<std::string> &Codes = FColumns.LabelledCodes[static_cast<int32_t>(C)];
        for (int32_t I = 0; I < Values.GetNumLines(); ++I)
            Codes.push_back(Values.GetLine(I)->GetKey());
    }
}

std::string TfrmDefineDatabaseFromFile::StructureFileText()
{
    // Raised while the text is being made, so a record that is too long does not leave a structure
    // file.
    if (FColumns.RecordLength() > kMaxUserRecordLength)
        KqGenerateException("The records of this database would be %d characters long; a "
                            "record can hold at most %d.",
                            kClassName, static_cast<int>(FColumns.RecordLength()),
                            static_cast<int>(kMaxUserRecordLength));
    // A column without a variable gets an empty name, which LoadDatabaseLayout reads back as
    // unassigned.
    std::vector<std::string> Names;
    for (int16_t T : FColumns.DataTypes())
        Names.push_back(T == kUnassignedType ? std::string() : GetColumnTypeName(T));
    return StructureText(FColumns, Names);
}

void TfrmDefineDatabaseFromFile::WriteKQS(const std::string &Path)
{
    KqWithCallpath("WriteKQS(char *)", kClassName, [&] {
        // Made before KqWriteBeside is called, so a failure here touches no file.
        const std::string Text = StructureFileText();
        KqWriteBeside(Path.c_str(), [&](KqIO &Out) {
            Out.Write(Text.data(), static_cast<uint32_t>(Text.size()));
        });
    });
}

// Puts the window's entries into Database. SecondFileName is empty when a single file holds all
// the data. It runs inside DefineDb or ChangeDb, as part of their one change.
void TfrmDefineDatabaseFromFile::WriteDES(TLMDatabase *Database, const std::string &FileName,
                                          const std::string &SecondFileName)
{
    KqWithCallpath("WriteDES(TLMDatabase *, char *)", kClassName, [&] {
        // The descriptor is given file names without their folder.
        const auto NameOf = [](const std::string &Path) {
            return std::filesystem::path(Path).filename().string();
        };
        const std::string Name = NameOf(FileName);
        const std::string Second = SecondFileName.empty() ? "" : NameOf(SecondFileName);
        const int16_t L = Layout();
        const bool WithIncidence = L == 0 || L == 2;
        // Empty without incidence, the second file when there is one, and otherwise the same file
        // as for mortality.
        Database->SetFilePath(TLMDatabase::kIncidenceFile,
                              !WithIncidence   ? ""
                              : Second.empty() ? Name.c_str()
                                               : Second.c_str(),
                              -1);
        // A second file's incidence values exist nowhere else: a layout
        // without incidence sets the file aside, and one with incidence
        // reads it again.
        KqString Kept;
        Database->GetFilePath(TLMDatabase::kKeptIncidenceFile, -1, Kept, false);
        // Written when there is a second file to set aside or an old entry to clear. With a single
        // file Second is empty, so the old entry is cleared either way.
        if (!Second.empty() || !Kept.GetIsEmpty())
            Database->SetFilePath(TLMDatabase::kKeptIncidenceFile,
                                  WithIncidence ? "" : Second.c_str(), -1);
        Database->SetFilePath(TLMDatabase::kMortalityFile, Name.c_str(), -1);
        Database->SetDbName(edtDatabaseName->Text().c_str());
        // Read before the new count replaces it, since the loop at the end needs it to clear the
        // names left over. Going from 4 variables to 2 clears names 3 and 4.
        const int16_t Old = Database->GetNumCohortVariables();
        const int16_t Count = static_cast<int16_t>(FSections.size());
        Database->SetNumCohortVariables(Count, -1);
        // An open-ended last group is given -1 as its end age, whatever text the hidden box still
        // holds.
        Database->SetLastAgeEnd(
            chkOpenEnded->Checked() ? -1.0 : std::atof(edtLastAgeEnd->Text().c_str()), -1);
        Database->SetOpenEnded(chkOpenEnded->Checked(), -1);
        Database->SetUsesRates(L == 0 || L == 1, -1);
        KqVector<KqString> Lines;
        for (const std::string &Line : NonEmptyLines(memNotes->Text(), "\r\n"))
            Lines.push_back(KqString(Line.c_str()));
        Database->SetNotes(Lines, -1);
        const int16_t Number = Database->GetDbNumber();
        KqVector<KqIniSection> Sections;
        for (int16_t I = 0; I < Count; ++I) {
            const AnsiString Variable = Cell(tsCohortVariables, kNameCol, I + 1);
            Database->SetCovarName(static_cast<int16_t>(I + 1), Variable.c_str());
            // A copy is renamed, so the window's own sections stay as they are if the write fails
            // and OK is pressed again.
            KqIniSection Section(FSections[static_cast<size_t>(I)]);
            Section.SetName(GetFormatSectionName(Number, Variable.c_str()).GetCString());
            Sections.push_back(Section);
        }
        // Names of variables that are gone go with them.
        for (int16_t I = static_cast<int16_t>(Count + 1); I <= Old; ++I)
            Database->SetCovarName(I, "");
        Database->SetCohortVarSections(Sections);
    });
}

void TfrmDefineDatabaseFromFile::CreateDb()
{
    KqWithCallpath("CreateDb()", kClassName, [&] {
        DbMgr *Manager = FHost->DataManager();
        SetColumnTypes();
        // One change of the database list: the descriptor is written once,
        // with the whole database, after its files; a failure (or a kill,
        // at the next open of the folder) leaves neither. The manager names
        // the files under the descriptor's lock, so that two copies
        // defining at once never share them. The data first: a value it
        // refuses leaves nothing written.
        Manager->DefineDb(edtDatabaseName->Text().c_str(), kDbUserDefined, "ud",
                          [&](TLMDatabase *Database, const KqString &DataPath) {
                              const std::string Data = DataPath.GetCString();
                              // The structure file has the data file's name with another
                              // extension; StructureOf finds it by the same rule.
                              const std::string Structure =
                                  std::filesystem::path(Data).replace_extension(".kqs");
                              KqWriteBeside(Data.c_str(), [&](KqIO &Out) {
                                  ConvertUserFile(FInputPath, FColumns, &WriteToFile, &Out);
                              });
                              WriteKQS(Structure);
                              // Comes last, so the descriptor's entries are set only after both
                              // files have been written.
                              WriteDES(Database, Data);
                          });
    });
}

// The path of the incidence file when it is not the file being edited, else empty. It may be the
// one in use or the one set aside by a layout without incidence.
std::string TfrmDefineDatabaseFromFile::SecondDataFile()
{
    DbMgr *Manager = FHost->DataManager();
    TLMDatabase *Database =
        Manager->GetDatabase(Manager->GetCurrentDbType(), Manager->GetCurrentDbNumber());
    KqString Path;
    Database->GetFilePath(TLMDatabase::kIncidenceFile, -1, Path, true);
    if (Path.GetIsEmpty()) {
        Database->GetFilePath(TLMDatabase::kKeptIncidenceFile, -1, Path, true);
        // A set-aside file that is gone is no longer the database's.
        if (!Path.GetIsEmpty() && !KqIOInterface::Exists(Path))
            Path.Clear();
    }
    std::string Second = Path.GetCString();
    std::error_code Error;
    // Compares the files themselves, so two spellings of one path count as the same. With the
    // error argument a missing file gives false instead of an exception.
    if (!Second.empty() && std::filesystem::equivalent(Second, FInputPath, Error))
        Second.clear();
    return Second;
}

// Everything that can refuse the edit comes first: the comparison of the structures, the record
// length and a trial conversion of each file. Only then are the indexes cleared and the files and
// the descriptor changed.
void TfrmDefineDatabaseFromFile::UpdateDb()
{
    KqWithCallpath("UpdateDb()", kClassName, [&] {
        SetColumnTypes();
        DbMgr *Manager = FHost->DataManager();
        TLMDatabase *Database =
            Manager->GetDatabase(Manager->GetCurrentDbType(), Manager->GetCurrentDbNumber());
        // A database imported from an export keeps its incidence data in a
        // second file laid out as the first: the edit is made to both.
        const std::string Second = SecondDataFile();
        std::vector<std::string> Files{FInputPath};
        if (!Second.empty()) {
            // One layout is edited and written for both files, so it must fit both: their
            // structure files have to be the same to the byte.
            if (WholeFile(StructureOf(Second)) != WholeFile(StructureOf(FInputPath)))
                KqGenerateException("The incidence data of this database are in \"%s\", laid out "
                                    "otherwise than its mortality data in \"%s\": its layout "
                                    "cannot be edited here.",
                                    kClassName, Second.c_str(), FInputPath.c_str());
            Files.push_back(Second);
        }
        // Raises here if the record is too long, while the database is still untouched. The
        // functions in Set refer to this string, so it must live until ChangeDb has returned.
        const std::string Structure = StructureFileText();
        // A single file is read for all its columns. Of two files, each is read only for its own
        // kind of values.
        const auto ReadFrom = [&](const std::string &Data) {
            return Files.size() == 1 ? ColumnsRead::All
                   : Data == Second  ? ColumnsRead::Incidence
                                     : ColumnsRead::Mortality;
        };
        // The lines read through the new columns must be what the database
        // opens, as a new definition's are: checked before anything changes.
        for (const std::string &Data : Files)
            ConvertUserFile(
                Data, FColumns, [](void *, const std::string &) {}, nullptr, ReadFrom(Data));
        // Not before every file has passed the trial conversion, so that a refused edit keeps its
        // indexes.
        for (const std::string &Data : Files) {
            // The indexes were built over the old fields; without them the
            // next reader builds them anew, over whichever fields are in place.
            TXDFile File(Data.c_str(), KQIO_READ | KQIO_WRITE);
            File.ClearIndexes(true);
            // Closed before the set below is written, which may replace this same file.
            File.Close();
        }
        // The data files (when their lines change), their structure files
        // and the descriptor change as one set: a write that fails leaves the
        // database as it was, and OK may be pressed again.
        std::vector<KqFileToWrite> Set;
        for (const std::string &Data : Files) {
            const ColumnsRead Read = ReadFrom(Data);
            // The dummy variable and a shared population's copy are columns
            // at the end of every line that the data lines do not have yet:
            // they are written anew with them, or no search would find a row.
            if (FColumns.Dummy || FColumns.SharedColumn >= 0)
                Set.push_back({KqString(Data.c_str()),
                               [this, Data, Read](KqIO &Out) {
                                   // Data and Read are captured by value because this runs inside
                                   // ChangeDb, after the loop has ended.
                                   ConvertUserFile(Data, FColumns, &WriteToFile, &Out, Read);
                               },
                               KqString()});
            // Written for each data file even when its lines stay the same, since a new cut or a
            // new assignment changes only the description. Both files get the same text, so the
            // next edit finds them equal.
            Set.push_back({KqString(StructureOf(Data).c_str()),
                           [&Structure](KqIO &Out) {
                               Out.Write(Structure.data(), static_cast<uint32_t>(Structure.size()));
                           },
                           KqString()});
        }
        // The descriptor's entries are set within the change, together with the files of Set, and
        // not before it.
        Manager->ChangeDb(
            Manager->GetCurrentDbType(), [&] { WriteDES(Database, FInputPath, Second); }, Set);
    });
}
