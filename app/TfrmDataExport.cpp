/*
 * Lets the user choose the files and layout of a data export, then writes them. The constructor
 * copies the matrices, builds the controls and fills them from the defaults in the registry. From
 * then on the controls hold the choices, and SetExportOptions has to copy them into
 * FExport.settings before SaveDefaults or ExportAll uses them. On Ok the names are checked, the
 * options of the run are added and the export is made. The data file name is then kept in
 * DataExportFileName, from which the next window takes its directory.
 */
#include "app/TfrmDataExport.h"

#include "platform/vcl/FormBuilding.h"
#include "app/TfrmException.h"
#include "app/WindowUtils.h"
#include "app/OptionsSettings.h"
#include "app/ProgramName.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"
#include "platform/os/OsPaths.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/VirtualKeys.h"

#include <cmath>

AnsiString DataExportFileName;

AnsiString TfrmDataExport::ExportOptionsKey() { return ProgramSettingsKey() + "\\Export Options"; }

namespace {

constexpr const char *kClassName = "TfrmDataExport";
constexpr const char *kHelpTopic = "Exporting_Data";

// The eight stored defaults, in the order they are created, with the value
// each gets on first use.
struct StoredDefault
{
    const char *Name;
    double Default;
};
// Check boxes are stored as 0 or 1 and radio groups as the index of the chosen item. These values
// differ from the choices made in BuildControls: FieldDelim 0 is Tab, while the form starts on
// item 3, Space. On first use they are written and then loaded, so the window opens with Tab.
constexpr StoredDefault kDefaults[] = {
    {"UseFlags", 1.0},    {"RemoveThousands", 0.0}, {"OutputVarNames", 0.0}, {"UseQuotes", 0.0},
    {"ByVarFormat", 0.0}, {"FieldDelim", 0.0},      {"LineDelim", 0.0},      {"MissingChar", 0.0},
};

// The item index of a radio group picks the text here, so each table has to keep the order of the
// items added in BuildControls. Field delimiter 2, for example, is the semicolon in both places.
const char *const kFieldDelimiters[] = {"\t", ",", ";", " "};
const char *const kLineDelimiters[] = {"\r\n", "\n"};
const char *const kMissingValues[] = {" ", "."};

// The caller owns the clones. Each pointer is dereferenced, so none may be null.
std::vector<std::unique_ptr<TResultMatrix>>
DeepCopies(const std::vector<const TResultMatrix *> &Matrices)
{
    std::vector<std::unique_ptr<TResultMatrix>> Copies;
    for (const TResultMatrix *M : Matrices)
        Copies.push_back(M->Clone());
    return Copies;
}

// The pointers own nothing and hold as long as the copies behind them live.
std::vector<const TResultMatrix *> Views(const std::vector<std::unique_ptr<TResultMatrix>> &Copies)
{
    std::vector<const TResultMatrix *> View;
    for (const auto &M : Copies)
        View.push_back(M.get());
    return View;
}

// The directory the export starts in: that of the last export, else the
// user's documents folder, else the program's own.
AnsiString StartDirectory(const OptionsSettings *Options)
{
    // Cuts after the last slash: "/data/run/out.txt" gives "/data/run/". For a name without a
    // slash, npos + 1 wraps to 0 and the directory is empty.
    if (!DataExportFileName.empty())
        return DataExportFileName.substr(0, DataExportFileName.rfind('/') + 1);
    // File names are appended to the result as it stands, so the directory has to bring its own
    // trailing separator.
    AnsiString Documents = os::DocumentsDirectory();
    if (Documents.empty() && Options != nullptr)
        return Options->ProgramDirectory;
    return Documents;
}

// The call path is added before the exception is shown, so that the exception window can include
// it. The plain message box serves when there is no such window.
void ShowFailure(KqException &E, const char *Method)
{
    E.AddCallpath(Method, kClassName);
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

bool FileExists(const AnsiString &Name) { return KqIOInterface::Exists(Name.c_str()); }

} // namespace

// FMatrices is declared before FExport, so the copies exist when Views takes pointers to them, and
// they are destroyed after FExport. Changing the order of the members would break both.
TfrmDataExport::TfrmDataExport(TComponent *AOwner, DbMgr *Manager, TLMDatabase *Database,
                               const std::vector<const TResultMatrix *> &Matrices,
                               int16_t OutputFormat, DataExportType ExportType,
                               const OptionsSettings *Options)
    : TForm(AOwner), FMatrices(DeepCopies(Matrices)), FOptions(Options),
      FExport(Manager, Database, Views(FMatrices), OutputFormat, ExportType)
{
    BuildControls();
    // The order matters: LoadDefaults writes to the controls, so they have to exist, and the
    // missing registry values are created first so that a first run finds them.
    CreateDefaultSettings();
    LoadDefaults();
    const AnsiString Directory = StartDirectory(FOptions);
    edtFileName->SetText(Directory + "export.txt");
    edtDicName->SetText(Directory + "export.dic");
    edtSASName->SetText(Directory + "export.sas");
    FWorkingFileName = Directory + "export";
    Init();
}

// Defined here, where TResultMatrix is a complete type, because destroying the unique_ptr members
// needs its destructor.
TfrmDataExport::~TfrmDataExport() = default;

void TfrmDataExport::Execute(DbMgr *Manager, TLMDatabase *Database,
                             const std::vector<const TResultMatrix *> &Matrices,
                             int16_t OutputFormat, DataExportType ExportType,
                             const OptionsSettings *Options)
{
    TfrmDataExport Window(nullptr, Manager, Database, Matrices, OutputFormat, ExportType, Options);
    // The modal result is dropped, so the caller does not learn whether the user exported or
    // cancelled.
    Window.ShowModal();
}

void TfrmDataExport::BuildControls()
{
    SetName("frmDataExport");
    SetCaption("Data Export");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 522, 400);

    lblFileName = MakeControl<TLabel>(this, this, 8, 8, 400, 16);
    lblFileName->SetCaption("Export Report File Name (*.txt):");
    edtFileName = MakeControl<TEdit>(this, this, 8, 26, 400, 21);
    // The three name boxes are read-only, so the user changes a name through its Browse button.
    edtFileName->SetReadOnly(true);
    btnBrowse = MakeControl<TButton>(this, this, 416, 24, 90, 25);
    btnBrowse->SetCaption("Browse...");
    btnBrowse->OnClick = [this](TObject *) { OnBrowseClick(0); };

    lblDicName = MakeControl<TLabel>(this, this, 8, 56, 400, 16);
    lblDicName->SetCaption("Export Dictionary File Name (*.dic):");
    edtDicName = MakeControl<TEdit>(this, this, 8, 74, 400, 21);
    edtDicName->SetReadOnly(true);
    btnDicBrowse = MakeControl<TButton>(this, this, 416, 72, 90, 25);
    btnDicBrowse->SetCaption("Browse");
    btnDicBrowse->OnClick = [this](TObject *) { OnBrowseClick(1); };

    chkGenerateSAS = MakeControl<TCheckBox>(this, this, 8, 104, 400, 17);
    chkGenerateSAS->SetCaption("Generate SAS Code to Read Data (SAS File: *.sas)");
    edtSASName = MakeControl<TEdit>(this, this, 8, 124, 400, 21);
    edtSASName->SetReadOnly(true);
    edtSASName->SetEnabled(false);
    btnSASBrowse = MakeControl<TButton>(this, this, 416, 122, 90, 25);
    btnSASBrowse->SetCaption("Browse");
    btnSASBrowse->SetEnabled(false);
    btnSASBrowse->OnClick = [this](TObject *) { OnBrowseClick(2); };
    chkGenerateSAS->OnClick = [this](TObject *S) { chkGenerateSASClick(S); };

    rgpByVarFormat = MakeControl<TRadioGroup>(this, this, 8, 156, 236, 92);
    rgpByVarFormat->SetCaption("Output By-Variables As");
    for (const char *Item :
         {"Numeric Representation", "Labels Enclosed in Quotes", "Labels Without Quotes"})
        rgpByVarFormat->AddItem(Item);
    // The choices set in this method remain where LoadDefaults finds no usable stored value.
    rgpByVarFormat->SetItemIndex(2);
    rgpFieldDelim = MakeControl<TRadioGroup>(this, this, 252, 156, 120, 112);
    rgpFieldDelim->SetCaption("Field Delimiter");
    for (const char *Item : {"Tab", "Comma", "Semicolon", "Space"})
        rgpFieldDelim->AddItem(Item);
    rgpFieldDelim->SetItemIndex(3);
    rgpLineDelim = MakeControl<TRadioGroup>(this, this, 380, 156, 126, 64);
    rgpLineDelim->SetCaption("Line Delimiter");
    for (const char *Item : {"DOS (CR/LF)", "Unix (LF)"})
        rgpLineDelim->AddItem(Item);
    rgpLineDelim->SetItemIndex(1);
    rgpMissingChar = MakeControl<TRadioGroup>(this, this, 380, 226, 126, 64);
    rgpMissingChar->SetCaption("Missing Character");
    for (const char *Item : {"Space", "Period"})
        rgpMissingChar->AddItem(Item);
    rgpMissingChar->SetItemIndex(1);

    chkRemoveFlags = MakeControl<TCheckBox>(this, this, 8, 258, 300, 17);
    chkRemoveFlags->SetCaption("Remove All Flags and Special Characters");
    chkRemoveFlags->SetChecked(true);
    chkRemoveThousands = MakeControl<TCheckBox>(this, this, 8, 280, 300, 17);
    chkRemoveThousands->SetCaption("Remove All Thousands Seperators (Commas)");
    chkOutputVarNames = MakeControl<TCheckBox>(this, this, 8, 302, 300, 17);
    chkOutputVarNames->SetCaption("Output Variable Names Before Data");
    chkEncloseQuotes = MakeControl<TCheckBox>(this, this, 8, 324, 300, 17);
    chkEncloseQuotes->SetCaption("Enclose Fields Contaning Delimiter in Quotes");
    chkEncloseQuotes->SetChecked(true);

    btnLoadDefaults = MakeControl<TButton>(this, this, 8, 356, 100, 25);
    btnLoadDefaults->SetCaption("Load Defaults");
    // The stored layout may conflict with the SAS layout, so SetSASOptions runs afterwards and
    // imposes it again if the SAS box is ticked.
    btnLoadDefaults->OnClick = [this](TObject *) {
        LoadDefaults();
        SetSASOptions();
    };
    btnSetDefaults = MakeControl<TButton>(this, this, 116, 356, 100, 25);
    btnSetDefaults->SetCaption("Set As Default");
    // SaveDefaults takes the check box values from FExport.settings, so these are brought up to
    // date first.
    btnSetDefaults->OnClick = [this](TObject *) {
        SetExportOptions();
        SaveDefaults();
    };
    btnHelp = MakeControl<TButton>(this, this, 231, 356, 85, 25);
    btnHelp->SetCaption("&Help");
    btnHelp->OnClick = [this](TObject *) { ShowHelpTopic(this, kHelpTopic); };
    btnOk = MakeControl<TButton>(this, this, 326, 356, 85, 25);
    btnOk->SetCaption("Ok");
    btnOk->SetDefault(true);
    // Ok has no modal result, so a failed check or export leaves the window open; OnOkClick sets
    // mrOk itself after success.
    btnOk->OnClick = [this](TObject *) { OnOkClick(); };
    btnCancel = MakeControl<TButton>(this, this, 421, 356, 85, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);

    dlgOpen = new TSaveDialog(this);
    // "Ok" asks before it replaces a file.
    dlgOpen->OverwritePrompt = false;
}

void TfrmDataExport::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    // F1 counts without Shift, Ctrl or Alt. Clearing Key marks it as handled, and every other key
    // goes on to the base form.
    if (Key == VK_F1 && Shift.Bits() == 0) {
        Key = 0;
        ShowHelpTopic(this, kHelpTopic);
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

void TfrmDataExport::SetExportOptions()
{
    ExportSettings &S = FExport.settings;
    // An index outside the table, such as -1 for no selection, falls back to the first entry, so
    // the table is never read out of bounds.
    auto Pick = [](const char *const *Texts, int32_t Count, int32_t Index) {
        return Texts[Index >= 0 && Index < Count ? Index : 0];
    };
    S.fieldDelimiter = Pick(kFieldDelimiters, 4, rgpFieldDelim->ItemIndex());
    S.lineDelimiter = Pick(kLineDelimiters, 2, rgpLineDelim->ItemIndex());
    S.missingValue = Pick(kMissingValues, 2, rgpMissingChar->ItemIndex());
    // Passed on as the item index: 0 for numbers, 1 for labels in quotes, 2 for labels without
    // quotes.
    S.byVarFormat = static_cast<int16_t>(rgpByVarFormat->ItemIndex());
    // The setting has the opposite sense of the box: ticking "Remove All Flags" makes it false.
    S.flagsIncluded = !chkRemoveFlags->Checked();
    S.removeThousands = chkRemoveThousands->Checked();
    S.outputVarNames = chkOutputVarNames->Checked();
    S.encloseInQuotes = chkEncloseQuotes->Checked();
}

void TfrmDataExport::CreateDefaultSettings()
{
    try {
        TRegistry Registry;
        if (!Registry.OpenKey(ExportOptionsKey(), true))
            return;
        // Values already present are left alone, so defaults saved by the user survive later
        // windows.
        for (const StoredDefault &D : kDefaults)
            if (!Registry.ValueExists(D.Name))
                Registry.WriteFloat(D.Name, D.Default);
        Registry.CloseKey();
    } catch (const Exception &) {
        // Without a writable store the window keeps the form's choices.
    }
}

void TfrmDataExport::LoadDefaults()
{
    TRegistry Registry;
    // Opened without creating it; if that fails, the controls keep their present choices.
    if (!Registry.OpenKey(ExportOptionsKey(), false))
        return;
    // A value that is not a number, or an index outside its group, comes
    // from elsewhere than this window and is passed over.
    auto Read = [&](const char *Name, double &Value) {
        if (!Registry.ValueExists(Name))
            return false;
        try {
            Value = Registry.ReadFloat(Name);
        } catch (const Exception &) {
            return false;
        }
        // Infinities and NaN are refused as well. Value may have been overwritten even when the
        // result is false, so callers use it after true alone.
        return std::isfinite(Value);
    };
    double Value = 0.0;
    // Stored in the sense of the setting, not of the box: 1 keeps the flags and clears the box, 0
    // ticks it.
    if (Read("UseFlags", Value))
        chkRemoveFlags->SetChecked(Value == 0.0);
    if (Read("RemoveThousands", Value))
        chkRemoveThousands->SetChecked(Value != 0.0);
    if (Read("OutputVarNames", Value))
        chkOutputVarNames->SetChecked(Value != 0.0);
    if (Read("UseQuotes", Value))
        chkEncloseQuotes->SetChecked(Value != 0.0);
    for (TRadioGroup *Group : {rgpByVarFormat, rgpFieldDelim, rgpLineDelim, rgpMissingChar}) {
        const char *Name = Group == rgpByVarFormat  ? "ByVarFormat"
                           : Group == rgpFieldDelim ? "FieldDelim"
                           : Group == rgpLineDelim  ? "LineDelim"
                                                    : "MissingChar";
        if (!Read(Name, Value))
            continue;
        // The range is tested on the double, before the cast, as casting a number too large for
        // int32_t is undefined. In a group of four items 2.9 selects item 2, while 4.0 is passed
        // over.
        const double Index = std::trunc(Value);
        if (Index >= 0.0 && Index < Group->ItemCount())
            Group->SetItemIndex(static_cast<int32_t>(Index));
    }
    Registry.CloseKey();
}

void TfrmDataExport::SaveDefaults()
{
    try {
        TRegistry Registry;
        if (!Registry.OpenKey(ExportOptionsKey(), true))
            return;
        // The four check box values come from the settings and the four indexes straight from the
        // radio groups. SetExportOptions has to run first, or the two halves can describe
        // different layouts.
        const ExportSettings &S = FExport.settings;
        Registry.WriteFloat("UseFlags", S.flagsIncluded ? 1.0 : 0.0);
        Registry.WriteFloat("RemoveThousands", S.removeThousands ? 1.0 : 0.0);
        Registry.WriteFloat("OutputVarNames", S.outputVarNames ? 1.0 : 0.0);
        Registry.WriteFloat("UseQuotes", S.encloseInQuotes ? 1.0 : 0.0);
        Registry.WriteFloat("ByVarFormat", rgpByVarFormat->ItemIndex());
        Registry.WriteFloat("FieldDelim", rgpFieldDelim->ItemIndex());
        Registry.WriteFloat("LineDelim", rgpLineDelim->ItemIndex());
        Registry.WriteFloat("MissingChar", rgpMissingChar->ItemIndex());
        Registry.CloseKey();
    } catch (const Exception &E) {
        // A failed save is reported, while CreateDefaultSettings passes over its failures
        // silently.
        Application->MessageBox(E.Message(), "Error", MB_OK | MB_ICONERROR);
    }
}

void TfrmDataExport::chkGenerateSASClick(TObject *)
{
    const bool Sas = chkGenerateSAS->Checked();
    edtSASName->SetEnabled(Sas);
    btnSASBrowse->SetEnabled(Sas);
    SetSASOptions();
}

// The SAS program reads one layout: period for missing values, no quoting,
// no thousands separators and no flags.
void TfrmDataExport::SetSASOptions()
{
    // Unticking the box enables the four controls again but does not bring back their earlier
    // values. The delimiters, the by-variable format and the variable names stay free in either
    // case.
    const bool Sas = chkGenerateSAS->Checked();
    if (Sas) {
        rgpMissingChar->SetItemIndex(1);
        chkEncloseQuotes->SetChecked(false);
        chkRemoveThousands->SetChecked(true);
        chkRemoveFlags->SetChecked(true);
    }
    rgpMissingChar->SetEnabled(!Sas);
    chkEncloseQuotes->SetEnabled(!Sas);
    chkRemoveThousands->SetEnabled(!Sas);
    chkRemoveFlags->SetEnabled(!Sas);
}

void TfrmDataExport::OnBrowseClick(int16_t Kind)
{
    static const char *const Filters[] = {"TXT Files (*.txt)|*.txt", "DIC Files (*.dic)|*.dic",
                                          "SAS Files (*.sas)|*.sas"};
    static const char *const Extensions[] = {"txt", "dic", "sas"};
    // Filters, Extensions and Edits run in parallel, indexed by Kind: 0 for data, 1 for
    // dictionary, 2 for SAS. The range test below guards all three.
    TEdit *const Edits[] = {edtFileName, edtDicName, edtSASName};
    if (Kind < 0 || Kind > 2)
        return;
    dlgOpen->Title = "Save Export Data File As";
    dlgOpen->Filter = Filters[Kind];
    // The three buttons share the working name. After "/out/run.txt" is chosen for the data,
    // Browse for the dictionary proposes "/out/run.dic".
    dlgOpen->FileName = FWorkingFileName + "." + Extensions[Kind];
    if (!dlgOpen->Execute())
        return;
    // The name is only recorded here; the question about replacing an existing file comes with Ok.
    Edits[Kind]->SetText(dlgOpen->FileName);
    // The next Browse starts from the chosen name, without its extension.
    const AnsiString &Chosen = dlgOpen->FileName;
    const size_t Slash = Chosen.rfind('/');
    const size_t Dot = Chosen.rfind('.');
    // A dot counts as the start of an extension only after the last slash. "/a.b/run.txt" becomes
    // "/a.b/run", while "/a.b/run" is kept whole and not cut to "/a".
    FWorkingFileName = Dot != AnsiString::npos && (Slash == AnsiString::npos || Dot > Slash)
                           ? Chosen.substr(0, Dot)
                           : Chosen;
}

bool TfrmDataExport::CheckFileName(TEdit *Edit, const char *EmptyMessage)
{
    const AnsiString Name = Edit->Text();
    if (Name.empty()) {
        Application->MessageBox(EmptyMessage, "Warning", MB_OK | MB_ICONWARNING);
        Edit->SetFocus();
        return false;
    }
    // The question appears only for a file that exists, and any answer but Yes counts as a
    // refusal.
    if (FileExists(Name) &&
        Application->MessageBox(
            Format("%s already exists.\nDo you want to replace it?", Name.c_str()), "Warning",
            MB_YESNO | MB_ICONWARNING) != IDYES) {
        Edit->SetFocus();
        return false;
    }
    return true;
}

void TfrmDataExport::OnOkClick()
{
    try {
        // Comes first because the delimiter test below reads the settings, not the controls.
        SetExportOptions();
        if (!CheckFileName(edtFileName, "Please enter a valid file name."))
            return;
        if (!CheckFileName(edtDicName, "Please enter a valid dictionary file name."))
            return;
        const bool Sas = chkGenerateSAS->Checked();
        // The SAS name is checked only when that file is wanted, so an existing file of that name
        // raises no question otherwise.
        if (Sas && !CheckFileName(edtSASName, "Please enter a valid file name."))
            return;
        // The two lists share one text, the space: field delimiter 3 and missing value 0. With
        // both chosen, a missing value could not be told from a separator.
        if (FExport.settings.fieldDelimiter == FExport.settings.missingValue) {
            Application->MessageBox(
                "You cannot use the same value for the Field Delimiter and the Missing character.",
                "Warning", MB_OK | MB_ICONWARNING);
            return;
        }
        FExport.dataFileName = edtFileName->Text().c_str();
        FExport.dictionaryFileName = edtDicName->Text().c_str();
        FExport.sasFileName = edtSASName->Text().c_str();
        // The ages and the flag ratio are the options of the run.
        if (FOptions != nullptr) {
            // Ok can be pressed again after a failed export, and without clearing the ages would
            // be added a second time.
            FExport.outputAges.clear();
            for (double Age : FOptions->OutputAges)
                FExport.outputAges.push_back(Age);
            FExport.lastIntervalOpen = FOptions->LastIntervalOpen;
            FExport.ciFlag = FOptions->CIFlag;
        }
        FExport.ExportAll(Sas);
        // Reached only if ExportAll did not throw, so a failed export does not change where the
        // next window starts.
        DataExportFileName = edtFileName->Text();
        SetModalResult(mrOk);
    } catch (KqException &E) {
        // The modal result is still unset here, so the window stays open for another try.
        // Exceptions of other types pass on to the caller.
        ShowFailure(E, "OnOkClick()");
    }
}

int32_t TfrmDataExport::GetNumberCombinations() { return FExport.GetNumberCombinations(); }
