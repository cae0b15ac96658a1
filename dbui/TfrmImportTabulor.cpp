/*
 * Builds a user-defined database from two or three Tabulor dictionary exports: cancer mortality,
 * all-causes mortality and, if given, incidence. The Execute button drives one chain: the paths
 * are validated, the dictionaries parsed, a database name asked for, the statistics and cohort
 * variables compared, then the data file, the structure file and the database entry made, in that
 * order. The steps share their results through the form's fields, so FIncludeIncidence, FUseRates
 * and FMultipleSite must be settled before anything is written. FOutputFile and NewDbNumber record
 * what has been made so far, and UnDo takes back exactly that after a failure, a refusal or a
 * cancel. A second window shows the variables side by side and lets the user stop before anything
 * is created.
 */
#include "dbui/TfrmImportTabulor.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "database/AppFiles.h"
#include "dbui/DataWindowHost.h"
#include "dbui/TabulorMerge.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char *kClassName = "TfrmImportTabulor";
constexpr const char *kHelpTopic = "Importing_Data_from_Tabulor";
constexpr const char *kCaption = "Tabulor Import";
// This name and the value below appear both in the message of MatchCovars and in the entry EditDES
// writes; sharing the constants keeps what the user is told equal to what is stored.
constexpr const char *kDummyVariable = "All Variables";
constexpr const char *kDummyValue = "All Data";
constexpr const char *kDictionaryFilter =
    "Tabulor Dictionary Files (*.dic)|*.dic|All Files (*.*)|*.*";

// The form is the owner and Parent the container, which differ for the Browse buttons: those sit
// on Panel1, so their coordinates count from the panel's corner.
TButton *MakeButton(TForm *Form, TWinControl *Parent, int32_t Left, int32_t Top,
                    const char *Caption)
{
    TButton *B = MakeControl<TButton>(Form, Parent, Left, Top, 75, 25);
    B->SetCaption(Caption);
    return B;
}

std::string Trimmed(const std::string &Text)
{
    KqString T(Text.c_str());
    T.Deblank();
    return T.GetCString();
}

// Declared apart from the definition because GCC does not accept the attribute there; with it the
// compiler checks the arguments against the format at each call.
std::string Format(const char *Format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    // The measuring pass uses up an argument list, so it runs on a copy and the original is kept
    // for the pass that writes.
    va_list Copy;
    va_copy(Copy, Args);
    const int Length = std::vsnprintf(nullptr, 0, Format, Copy);
    va_end(Copy);
    // One character more than the measured length, because vsnprintf also writes a terminating
    // zero; the resize below drops it again. A negative length, which reports a formatting error,
    // counts as 0 and gives an empty string.
    std::string Out(static_cast<size_t>(std::max(Length, 0)) + 1, '\0');
    std::vsnprintf(Out.data(), Out.size(), Format, Args);
    va_end(Args);
    Out.resize(static_cast<size_t>(std::max(Length, 0)));
    return Out;
}

[[noreturn]] void Fail(const std::string &Message)
{
    // The text is passed as an argument of "%s", so a percent sign in a variable name or a value
    // code is printed and not taken for a conversion.
    KqThrowException("%s", kClassName, Message.c_str());
}

// Variables are numbered from 1: the format variables first, then the statistics.
std::string VarName(TImportTB &Dictionary, int32_t Number)
{
    KqString Name;
    Dictionary.GetVarName(Name, static_cast<int16_t>(Number));
    return Name.GetCString();
}

int32_t FormatCount(TImportTB &Dictionary, int32_t Number)
{
    KqIniSection *Section = Dictionary.GetFormatSection(static_cast<int16_t>(Number));
    // A variable without a format section counts as having 0 formats, so callers can compare
    // counts without testing for null.
    return Section == nullptr ? 0 : Section->GetNumLines();
}

// The label at a line of a variable's format, leading blanks removed.
std::string FormatLabel(TImportTB &Dictionary, int32_t Number, int32_t Line)
{
    KqIniSection *Section = Dictionary.GetFormatSection(static_cast<int16_t>(Number));
    // Section lines count from 0. A missing section or a line past its end gives an empty label,
    // which leaves a blank cell in the comparison table.
    if (Section == nullptr || Line >= Section->GetNumLines())
        return std::string();
    std::string Label = Section->GetLine(Line)->GetValue();
    // For a label of blanks alone find_first_not_of gives npos, and erasing that many characters
    // empties the string, so this case needs no test of its own.
    Label.erase(0, Label.find_first_not_of(' '));
    return Label;
}

// The names of a dictionary's statistics, joined by ", ".
std::string StatisticNames(TImportTB &Dictionary)
{
    std::string Names;
    // Statistics follow the format variables in the numbering: with 4 format variables and 2
    // statistics, the names are those of variables 5 and 6.
    const int32_t First = Dictionary.GetFormatVarCount() + 1;
    for (int32_t I = First; I < First + Dictionary.GetStatCount(); ++I) {
        if (I > First)
            Names += ", ";
        Names += VarName(Dictionary, I);
    }
    return Names;
}

} // namespace

// ---- The comparison window ---------------------------------------------------------------

TfrmImportTabulorInfo::TfrmImportTabulorInfo(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmImportTabulorInfo");
    SetCaption(kCaption);
    SetBorderIcons(biSystemMenu | biMaximize);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 600, 420);
    SetMinSize(450, 200);
    memInfo = MakeControl<TMemo>(this, this, 8, 8, 576, 340);
    memInfo->SetReadOnly(true);
    memInfo->SetVerticalScrollBar(true);
    // MatchCovars lines its columns up by padding with blanks, which works only with unwrapped
    // lines and a font whose characters are equally wide.
    memInfo->SetWordWrap(false);
    memInfo->Font()->SetName("Courier New");
    btnOK = MakeButton(this, this, 0, 356, "&OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeButton(this, this, 0, 356, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    OnResize = [this](TObject *) { FormResize(); };
    OnShow = [this](TObject *) { SetActiveControl(btnOK); };
    // The buttons were made at left 0, one on top of the other; this call gives them their first
    // real places before any resize happens.
    FormResize();
}

void TfrmImportTabulorInfo::FormResize()
{
    const int32_t W = ClientWidth(), H = ClientHeight();
    memInfo->SetBounds(8, 8, std::max(W - 16, 10), std::max(H - 56, 10));
    // The pair is centred with a gap of 14: in a client width of 600, OK runs from 218 to 293 and
    // Cancel from 307 to 382. OK has to be placed first because Cancel's position is taken from
    // it.
    btnOK->SetBounds(W / 2 - btnOK->Width() - 7, H - 40, 75, 25);
    btnCancel->SetBounds(btnOK->Left() + btnOK->Width() + 14, H - 40, 75, 25);
}

// ---- The import window -------------------------------------------------------------------

TfrmImportTabulor::TfrmImportTabulor(TComponent *AOwner, DataWindowHost *Host)
    : TForm(AOwner), FHost(Host)
{
    SetName("frmImportTabulor");
    SetCaption(kCaption);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 470, 228);
    Panel1 = MakeControl<TPanel>(this, this, 8, 8, 454, 160);
    Panel1->SetBevelOuter(bvLowered);
    const char *Captions[] = {"&Incidence Dictionary File (optional)",
                              "&Cancer Mortality Dictionary File",
                              "&All Causes Mortality Dictionary File"};
    // The three rows are alike, so the loop fills the fields through their addresses. The order of
    // these arrays must match the captions, and the rows start at 8, 58 and 108 within the panel.
    TLabel **Labels[] = {&Label1, &Label2, &Label3};
    TEdit **Edits[] = {&edtIncidenceFile, &edtCancerMortalityFile, &edtAllMortalityFile};
    TButton **Browses[] = {&btnBrowseInc, &btnBrowseCMort, &btnBrowseMort};
    for (int I = 0; I < 3; ++I) {
        const int32_t Top = 8 + 50 * I;
        *Labels[I] = MakeControl<TLabel>(this, Panel1, 8, Top, 340, 16);
        (*Labels[I])->SetCaption(Captions[I]);
        *Edits[I] = MakeControl<TEdit>(this, Panel1, 8, Top + 18, 350, 23);
        *Browses[I] = MakeButton(this, Panel1, 366, Top + 17, "Browse...");
    }
    btnBrowseInc->OnClick = [this](TObject *) {
        BrowseForDictionary("Incidence", edtIncidenceFile);
    };
    btnBrowseCMort->OnClick = [this](TObject *) {
        BrowseForDictionary("Cancer Mortality", edtCancerMortalityFile);
    };
    btnBrowseMort->OnClick = [this](TObject *) {
        BrowseForDictionary("All Causes Mortality", edtAllMortalityFile);
    };
    btnExecute = MakeButton(this, this, 227, 176, "&Execute");
    btnExecute->SetDefault(true);
    btnExecute->OnClick = [this](TObject *) { btnExecuteClick(); };
    btnCancel = MakeButton(this, this, 307, 176, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->OnClick = [this](TObject *) { btnCancelClick(); };
    btnHelp = MakeButton(this, this, 387, 176, "&Help");
    btnHelp->OnClick = [this](TObject *) { FHost->ShowHelp(this, kHelpTopic); };
    OpenDialog = new TOpenDialog(this);
    OpenDialog->Filter = kDictionaryFilter;
    // The comparison window is made once and owned by this form; MatchCovars replaces its text
    // before each showing.
    frmImportTabulorInfo = new TfrmImportTabulorInfo(this);
    OnShow = [this](TObject *) { FormShow(); };
    OnClose = [this](TObject *, TCloseAction &) { FormClose(); };
}

TfrmImportTabulor::~TfrmImportTabulor() = default;

void TfrmImportTabulor::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        FHost->ShowHelp(this, kHelpTopic);
        // Key is passed by reference, and zero marks it as used, so that F1 is not handled a
        // second time. Other keys go on to the base class.
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

void TfrmImportTabulor::FormShow()
{
    // The form object can be shown more than once, so whatever an earlier run left is cleared
    // here. A NewDbNumber of -1 and an empty FOutputFile mean that nothing has been created, which
    // is what UnDo tests.
    FIncidence.reset();
    FCancerMortality.reset();
    FAllMortality.reset();
    NewDbNumber = -1;
    FDatabaseRemoved = false;
    edtIncidenceFile->SetText("");
    edtCancerMortalityFile->SetText("");
    edtAllMortalityFile->SetText("");
    FDbMgr = FHost->DataManager();
    FOutputFile = "";
    FDatabaseName = "";
    SetActiveControl(edtIncidenceFile);
}

void TfrmImportTabulor::FormClose()
{
    // Frees the parsed dictionaries as soon as the window closes, without waiting for the form to
    // be destroyed. NewDbNumber and FDatabaseRemoved keep their values until the next FormShow.
    FIncidence.reset();
    FCancerMortality.reset();
    FAllMortality.reset();
}

void TfrmImportTabulor::BrowseForDictionary(const char *Kind, TEdit *Edit)
{
    const std::string Path = Trimmed(Edit->Text());
    Edit->SetText(Path);
    OpenDialog->Title = std::string("Select ") + Kind + " Dictionary File";
    OpenDialog->Filter = kDictionaryFilter;
    // No file name: the dialog starts in the folder of the path typed.
    const size_t Slash = Path.find_last_of('/');
    // The slash is kept, so "/data/tb/inc.dic" gives "/data/tb/". Text without a slash names no
    // folder and leaves the file name empty.
    OpenDialog->FileName = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
    if (OpenDialog->Execute())
        Edit->SetText(Trimmed(OpenDialog->FileName));
}

// MergeTabulorExports calls this through the function CreateTXD hands it, when it needs a text
// file located. Path is changed only if the user picks one; false means the dialog was cancelled.
bool TfrmImportTabulor::BrowseForTextFile(const char *Kind, KqString &Path)
{
    OpenDialog->Title = std::string("Select ") + Kind + " Text File";
    OpenDialog->Filter = "Text Files (*.txt)|*.txt";
    OpenDialog->FileName = "";
    const bool Chosen = OpenDialog->Execute();
    // The dialog is shared with the dictionary browsing, so its filter is put back before the
    // result is looked at, on cancel as well.
    OpenDialog->Filter = kDictionaryFilter;
    if (!Chosen)
        return false;
    Path = OpenDialog->FileName.c_str();
    return true;
}

bool TfrmImportTabulor::Validate()
{
    const std::string Incidence = Trimmed(edtIncidenceFile->Text());
    const std::string Cancer = Trimmed(edtCancerMortalityFile->Text());
    const std::string All = Trimmed(edtAllMortalityFile->Text());
    // The trimmed paths are written back because ReadDictionaries takes them from the edit boxes
    // again, and must open the same names that were checked here.
    edtIncidenceFile->SetText(Incidence);
    edtCancerMortalityFile->SetText(Cancer);
    edtAllMortalityFile->SetText(All);
    // An empty incidence box is a valid choice and not an error. The later steps go by this flag
    // to decide whether there is an incidence dictionary to use.
    FIncludeIncidence = !Incidence.empty();
    // The tests form one chain, so the user sees only the first problem, with missing names
    // reported before files that do not exist.
    const char *Problem = nullptr;
    if (Cancer.empty())
        Problem = "Please enter a Cancer Mortality dictionary filename.";
    else if (All.empty())
        Problem = "Please enter an All Causes Mortality dictionary filename.";
    else if (FIncludeIncidence && !KqIOInterface::Exists(Incidence.c_str()))
        Problem = "The specified Incidence dictionary file does not exist.";
    else if (!KqIOInterface::Exists(Cancer.c_str()))
        Problem = "The specified Cancer Mortality dictionary file does not exist.";
    else if (!KqIOInterface::Exists(All.c_str()))
        Problem = "The specified All Causes Mortality dictionary file does not exist.";
    if (Problem == nullptr)
        return true;
    Application->MessageBox(Problem, "Invalid Entry", MB_OK);
    return false;
}

void TfrmImportTabulor::ReadDictionaries()
{
    // Afterwards FIncidence is null exactly when incidence was left out, while the other two are
    // set. Assigning also frees the dictionaries of an earlier Execute in the same showing. A
    // constructor that throws ends the import in btnExecuteClick.
    KqWithCallpath("ReadDictionaries()", kClassName, [&] {
        if (FIncludeIncidence)
            FIncidence = std::make_unique<TImportTB>(edtIncidenceFile->Text().c_str());
        else
            FIncidence.reset();
        FCancerMortality = std::make_unique<TImportTB>(edtCancerMortalityFile->Text().c_str());
        FAllMortality = std::make_unique<TImportTB>(edtAllMortalityFile->Text().c_str());
    });
}

// Setting a modal result closes the window, and that happens here only after a finished import or
// one the user ended in CreateDB. After invalid entries, an empty name, unsuitable statistics, a
// declined comparison or an error the window stays open for another attempt.
void TfrmImportTabulor::btnExecuteClick()
{
    try {
        if (!Validate()) {
            UnDo();
            return;
        }
        ReadDictionaries();
        FDatabaseName = FHost->AskDatabaseName(kCaption).c_str();
        // No name means the user gave up at this point. No file or entry has been made yet, so
        // there is nothing to take back.
        if (FDatabaseName.GetIsEmpty())
            return;
        if (CheckStats() && MatchCovars()) {
            if (CreateDB()) {
                SetModalResult(mrOk);
            } else {
                // The user ended the import: nothing of it stays.
                UnDo();
                SetModalResult(mrCancel);
            }
            return;
        }
        UnDo();
    } catch (KqException &E) {
        // The clean-up can fail too. Its exception is caught here because it would otherwise leave
        // this handler before E is shown.
        try {
            UnDo();
        } catch (const KqException &) {
            // The first failure is the one the user needs to see.
        }
        // This exact text marks an import the user stopped, so it is shown without the heading
        // about an error. The comparison depends on the wording where the exception is thrown.
        if (std::string(E.GetMessage()) != "Import cancelled.")
            E.AddToMessage("Error creating database from Tabulor dictionary files:\r\n", true);
        E.AddCallpath("btnExecuteClick(TObject *)", kClassName);
        FHost->ShowError(E);
    }
}

void TfrmImportTabulor::btnCancelClick()
{
    try {
        UnDo();
    } catch (KqException &E) {
        E.AddCallpath("btnCancelClick(TObject *)", kClassName);
        FHost->ShowError(E);
    }
    // Stands after the try block so that the window also closes when the clean-up failed and its
    // error was shown.
    SetModalResult(mrCancel);
}

// Finds out whether the exports can supply counts with populations, crude rates or both, and sets
// FUseRates for the steps that write the database. False means neither set is complete in all the
// files used.
bool TfrmImportTabulor::CheckStats()
{
    return KqWithCallpath("CheckStats()", kClassName, [&] {
        auto Has = [&](int32_t Bits) {
            // Comparing with Bits, and not just with zero, demands all the bits asked for: a file
            // with counts but no populations does not pass the first test below.
            auto One = [&](TImportTB *D) { return (D->GetStatistics() & Bits) == Bits; };
            return One(FCancerMortality.get()) && One(FAllMortality.get()) &&
                   (!FIncludeIncidence || One(FIncidence.get()));
        };
        const bool Counts = Has(TImportTB::kCount | TImportTB::kPopulation);
        const bool Rates = Has(TImportTB::kCrudeRate);
        if (Counts && Rates) {
            // Only the answer No selects rates; any other result of the box imports counts and
            // populations.
            FUseRates = Application->MessageBox(
                            "Do you want to import Counts and Populations?\n"
                            "Counts and Populations enable Perlix to calculate confidence "
                            "intervals.\n\n"
                            "Click 'Yes' to import Counts and Populations.\n"
                            "Click 'No' if you prefer to import Rates instead.\n",
                            kCaption, MB_YESNO | MB_ICONQUESTION) == IDNO;
            return true;
        }
        if (Counts || Rates) {
            // Just one of the two is available here, so Rates alone tells which it is and no
            // question is needed.
            FUseRates = Rates;
            return true;
        }
        std::string Text = "The supplied Tabulor exports are not suitable for import.\n"
                           "Be sure that you are importing either Crude Rates or Counts and "
                           "Populations.\n\n";
        if (FIncludeIncidence)
            Text += "Incidence File :\n\t" + StatisticNames(*FIncidence);
        Text += "\nCancer Mortality File :\n\t" + StatisticNames(*FCancerMortality);
        Text += "\nAll Causes Mortality File :\n\t" + StatisticNames(*FAllMortality);
        Application->MessageBox(Text, "Invalid Set of Statistics", MB_OK | MB_ICONWARNING);
        return false;
    });
}

// Pairs the variables of the dictionaries by position, not by name, and lists them for the user to
// judge. Differing numbers of variables are an error, and with incidence so are differing numbers
// of formats; differing names are merely shown. True means the user accepted the list.
bool TfrmImportTabulor::MatchCovars()
{
    return KqWithCallpath("MatchCovars()", kClassName, [&] {
        TImportTB *Inc = FIncludeIncidence ? FIncidence.get() : nullptr;
        TImportTB &Cancer = *FCancerMortality, &All = *FAllMortality;
        const int32_t N = Cancer.GetFormatVarCount();
        const int32_t A = All.GetFormatVarCount();
        const int32_t I = Inc ? Inc->GetFormatVarCount() : 0;
        const std::string Head = "Inconsistent number of Cohort Variables:\n\n";
        std::string Text;
        int32_t Shift = 0;
        // A multiple site import has exactly one more variable in the cancer file, its first,
        // which the all-causes file lacks. With N = 4 and A = 3, Shift is -1 and cancer variable 2
        // is paired with all-causes variable 1. If incidence is used, it must have the extra
        // variable too.
        FMultipleSite = N == A + 1 && (!Inc || I == N);
        if (FMultipleSite) {
            Shift = -1;
            Text = Head;
            if (Inc)
                Text += "Incidence File:            " + std::to_string(I) + "\n";
            Text += "Cancer Mortality File:     " + std::to_string(N) + "\n" +
                    "All Causes Mortality File: " + std::to_string(A) + "\n\n" +
                    "Do not continue unless this is a multiple site import!\n\n";
        }
        // Shift lets the one permitted difference through: 4 - 1 equals 3. Any other difference
        // leaves Shift at 0, so N = 5 with A = 3 ends here or in the checks below.
        if (Inc && I + Shift != A)
            Fail(Head + "Incidence File: \n\t" + std::to_string(I) + " variables\n" +
                 "All Causes Mortality File: \n\t" + std::to_string(A) + " variables");
        if (Inc && I != N)
            Fail(Head + "Incidence File: \n\t" + std::to_string(I) + " variables\n" +
                 "Cancer Mortality File: \n\t" + std::to_string(N) + " variables");
        if (N + Shift != A)
            Fail(Head + "All Causes Mortality File: \n\t" + std::to_string(A) + " variables\n" +
                 "Cancer Mortality File: \n\t" + std::to_string(N) + " variables");
        // Only informs the user; the variable and its single value are put into the database entry
        // by EditDES.
        if (Cancer.GetNoCohortVariables())
            Application->MessageBox(
                std::string("The data being imported does not have any cohort variables "
                            "defined.\r\n") +
                    "Perlix requires at least one cohort varibale for every database.\r\n" +
                    "A dummy variable named \"" + kDummyVariable +
                    "\" has been added to the database.\r\n" + "Set this variable to the value \"" +
                    kDummyValue + "\" to calculate risk estimates.",
                kCaption, MB_OK | MB_ICONINFORMATION);

        // The all-causes variable beside variable V of the others.
        auto AllName = [&](int32_t V) {
            // In a multiple site import variable 1 has no partner, because 1 - 1 gives 0 and
            // numbering starts at 1. An empty name is returned without asking the dictionary.
            return V + Shift >= 1 ? VarName(All, V + Shift) : std::string();
        };
        // A column is at least 28 wide, which holds the headings, and grows to the longest
        // variable name; 2 more keep neighbours apart. A longest name of 35 characters gives a
        // width of 37.
        int WInc = 28, WCancer = 28, WAll = 28;
        for (int32_t V = 1; V <= N; ++V) {
            if (Inc)
                WInc = std::max<int>(WInc, static_cast<int>(VarName(*Inc, V).size()));
            WCancer = std::max<int>(WCancer, static_cast<int>(VarName(Cancer, V).size()));
            WAll = std::max<int>(WAll, static_cast<int>(AllName(V).size()));
        }
        WInc += 2;
        WCancer += 2;
        WAll += 2;
        if (Inc) {
            Text += Format("%-*s%-*s%-*s\n", WInc, "Incidence", WCancer, "Cancer Mortality", WAll,
                           "All Causes of Death");
            Text += Format("%-*s%-*s%-*s\n", WInc, "---------", WCancer, "----------------", WAll,
                           "-------------------");
        } else {
            Text += Format("%-*s%-*s\n", WCancer, "Cancer Mortality", WAll, "All Causes of Death");
            Text += Format("%-*s%-*s\n", WCancer, "----------------", WAll, "-------------------");
        }
        Text += "\n";
        for (int32_t V = 1; V <= N; ++V) {
            const bool NoAll = FMultipleSite && V == 1;
            const std::string AllVariable = NoAll ? "N/A" : AllName(V);
            if (Inc) {
                const std::string IncName = VarName(*Inc, V), CancerName = VarName(Cancer, V);
                Text += Format("%-*s%-*s%-*s\n", WInc, IncName.c_str(), WCancer, CancerName.c_str(),
                               WAll, AllVariable.c_str());
                const int32_t IncCount = FormatCount(*Inc, V);
                const int32_t CancerCount = FormatCount(Cancer, V);
                if (IncCount != CancerCount)
                    Fail("Inconsistent cohort variable formats:\r\n\r\nIncidence File: \r\n\t" +
                         IncName + "\r\n\t" + std::to_string(IncCount) + " formats" +
                         "\r\n\r\nCancer Mortality File : \r\n\t" + CancerName + "\r\n\t" +
                         std::to_string(CancerCount) + " formats");
                // The first variable of a multiple site import has no all-causes formats to count.
                // Taking the incidence count makes the comparison below pass for it.
                const int32_t AllCount = NoAll ? IncCount : FormatCount(All, V + Shift);
                if (AllCount != IncCount)
                    Fail("Inconsistent cohort variable formats:\r\n\r\n"
                         "All Causes Mortality File: \r\n\t" +
                         AllVariable + "\r\n\t" + std::to_string(AllCount) + " formats" +
                         "\r\n\r\nIncidence File : \r\n\t" + IncName + "\r\n\t" +
                         std::to_string(IncCount) + " formats");
                for (int32_t J = 0; J < IncCount; ++J) {
                    const std::string L1 = FormatLabel(*Inc, V, J), L2 = FormatLabel(Cancer, V, J),
                                      L3 = NoAll ? std::string() : FormatLabel(All, V + Shift, J);
                    // Labels are indented by 2 and their fields are 2 narrower than those of the
                    // names, so the columns still start at the same places.
                    Text += Format("  %-*s  %-*s  %-*s\n", WInc - 2, L1.c_str(), WCancer - 2,
                                   L2.c_str(), WAll - 2, L3.c_str());
                }
            } else {
                const std::string CancerName = VarName(Cancer, V);
                Text +=
                    Format("%-*s%-*s\n", WCancer, CancerName.c_str(), WAll, AllVariable.c_str());
                const int32_t CancerCount = FormatCount(Cancer, V);
                for (int32_t J = 0; J < CancerCount; ++J) {
                    const std::string L2 = FormatLabel(Cancer, V, J),
                                      L3 = NoAll ? std::string() : FormatLabel(All, V + Shift, J);
                    Text += Format("  %-*s  %-*s\n", WCancer - 2, L2.c_str(), WAll - 2, L3.c_str());
                }
            }
            Text += "\n";
        }
        frmImportTabulorInfo->memInfo->SetText(Text);
        // Closing the window in any way other than OK gives false; btnExecuteClick then undoes and
        // leaves the import window open.
        return frmImportTabulorInfo->ShowModal() == mrOk;
    });
}

// The entry is made last, so it never refers to files that are still to be written. FOutputFile is
// set before the first write, which lets UnDo find a half-made file. False means the user ended
// the merge; other failures come as exceptions.
bool TfrmImportTabulor::CreateDB()
{
    return KqWithCallpath("CreateDB()", kClassName, [&] {
        // The name is made at once, so that another copy importing into the
        // same folder at the same moment takes the next one.
        FOutputFile =
            ReserveUniqueFilename(FDbMgr->GetDbDir(kDbUserDefined).GetCString(), "tb", ".txd");
        if (!CreateTXD())
            return false;
        CreateKQS();
        EditDES();
        return true;
    });
}

namespace {

// The pointers are only lent: the form's unique pointers keep owning the dictionaries, which must
// outlive the returned struct. Incidence is null when it is not imported.
TabulorExports Exports(TImportTB *Incidence, TImportTB *Cancer, TImportTB *All, bool Rates,
                       bool MultipleSite)
{
    TabulorExports E;
    E.Incidence = Incidence;
    E.CancerMortality = Cancer;
    E.AllMortality = All;
    E.UseRates = Rates;
    E.MultipleSite = MultipleSite;
    return E;
}

// The structure file beside a data file.
std::string StructurePath(const KqString &DataFile)
{
    std::string Path = DataFile.GetCString();
    // Relies on the data file ending in a four-character extension, as the ".txd" given to
    // ReserveUniqueFilename does: "dir/tb.txd" becomes "dir/tb.kqs".
    return Path.substr(0, Path.size() - 4) + ".kqs";
}

} // namespace

bool TfrmImportTabulor::CreateTXD()
{
    const TabulorExports E =
        Exports(FIncludeIncidence ? FIncidence.get() : nullptr, FCancerMortality.get(),
                FAllMortality.get(), FUseRates, FMultipleSite);
    return MergeTabulorExports(
        E, FOutputFile.GetCString(),
        [this](const char *Kind, KqString &Path) { return BrowseForTextFile(Kind, Path); });
}

void TfrmImportTabulor::CreateKQS()
{
    // Has to be given the same exports and flags as CreateTXD, since the structure describes the
    // data file written there.
    const TabulorExports E =
        Exports(FIncludeIncidence ? FIncidence.get() : nullptr, FCancerMortality.get(),
                FAllMortality.get(), FUseRates, FMultipleSite);
    WriteTabulorStructure(E, StructurePath(FOutputFile).c_str());
}

void TfrmImportTabulor::EditDES()
{
    KqWithCallpath("EditDES()", kClassName, [&] {
        // Variable names and value labels are taken from one dictionary only, incidence if there
        // is one. MatchCovars has already made sure that the cancer file has as many variables.
        TImportTB &Reference = FIncludeIncidence ? *FIncidence : *FCancerMortality;
        // Every value label section first: a code that is no number stops
        // the import before the database entry exists.
        const int16_t C = static_cast<int16_t>(Reference.GetFormatVarCount() - 1);
        struct Labels
        {
            std::string Variable;
            std::vector<std::pair<std::string, std::string>> Lines;
        };
        std::vector<Labels> Variables;
        for (int16_t I = 1; I <= C; ++I) {
            Labels L{VarName(Reference, I), {}};
            KqIniSection *Section = Reference.GetFormatSection(I);
            for (int32_t J = 0; Section && J < Section->GetNumLines(); ++J) {
                const KqIniLine *Line = Section->GetLine(J);
                const std::string Code = Trimmed(Line->GetKey());
                std::string Label = Line->GetValue();
                // Quotes go before the trimming, because they may enclose blanks: a label stored
                // as "  Male " with its quotes comes out as Male.
                Label.erase(std::remove(Label.begin(), Label.end(), '"'), Label.end());
                Label = Trimmed(Label);
                // A line lacking either part defines no usable value and is skipped, not treated
                // as an error.
                if (Code.empty() || Label.empty())
                    continue;
                errno = 0;
                char *End = nullptr;
                const long Value = std::strtol(Code.c_str(), &End, 10);
                // The limits keep a code within three characters, the minus sign included. "1-4"
                // fails because reading stops at the dash, and 1000 because it is too large.
                if (*End != '\0' || errno != 0 || Value > 999 || Value < -99)
                    Fail("The value code (" + Code + ") of the variable " + L.Variable +
                         " is not a whole number of at most 3 characters.");
                // The code is written anew from the number, so "007" is stored as "7".
                L.Lines.emplace_back(std::to_string(Value), Label);
            }
            Variables.push_back(std::move(L));
        }

        // Expects the new entry to become the last of the list. It is set before CreateDb so that
        // UnDo knows the number if a later step fails; if CreateDb itself adds nothing, the number
        // lies above the count and UnDo deletes no entry.
        NewDbNumber = static_cast<int16_t>(FDbMgr->GetNumDatabases(kDbUserDefined) + 1);
        TLMDatabase *Db = FDbMgr->CreateDb(FDatabaseName, kDbUserDefined);
        std::string Name = FOutputFile.GetCString();
        // The entry holds the bare file name, since the file was made in the manager's own folder
        // for user-defined databases. Without a slash npos + 1 wraps to 0 and the whole name is
        // kept.
        Name = Name.substr(Name.find_last_of('/') + 1);
        if (FIncludeIncidence)
            Db->SetFilePath(0, Name.c_str(), -1);
        Db->SetFilePath(1, Name.c_str(), -1);
        const bool Dummy = Reference.GetNoCohortVariables();
        // The added variable comes after the real ones, as number C + 1. With C = 0 the database
        // thus still gets one cohort variable.
        Db->SetNumCohortVariables(Dummy ? static_cast<int16_t>(C + 1) : C, -1);
        for (int16_t I = 1; I <= C; ++I)
            Db->SetCovarName(I, Variables[static_cast<size_t>(I - 1)].Variable.c_str());
        if (Dummy)
            Db->SetCovarName(static_cast<int16_t>(C + 1), kDummyVariable);
        Db->SetOpenEnded(true, -1);
        Db->SetUsesRates(FUseRates, -1);
        KqVector<KqIniSection> Sections;
        for (const Labels &L : Variables) {
            // The section name contains the database number, so NewDbNumber must already be the
            // number of the entry just created.
            KqIniSection Section(
                GetFormatSectionName(NewDbNumber, L.Variable.c_str()).GetCString());
            for (const auto &[Code, Label] : L.Lines)
                Section.AddLine(Code.c_str(), Label.c_str());
            Sections.push_back(Section);
        }
        if (Dummy) {
            KqIniSection Section(GetFormatSectionName(NewDbNumber, kDummyVariable).GetCString());
            Section.AddLine("0", kDummyValue);
            Sections.push_back(Section);
        }
        // The sections are handed over together, after the names and the number of variables have
        // been set.
        Db->SetCohortVarSections(Sections);
    });
}

void TfrmImportTabulor::UnDo()
{
    KqWithCallpath("UnDo()", kClassName, [&] {
        // The fields are copied and cleared before anything is deleted. A further call, such as
        // Cancel after a failed Execute, then finds nothing recorded and cannot delete an entry
        // that has since taken the same number.
        const int16_t Number = NewDbNumber;
        const KqString Output = FOutputFile;
        FDatabaseName = "";
        FOutputFile = "";
        NewDbNumber = -1;
        // The entry goes through the manager, which renumbers and saves,
        // and whose database objects stay true to the descriptor.
        if (Number != -1 && FDbMgr && Number <= FDbMgr->GetNumDatabases(kDbUserDefined)) {
            FHost->ReleaseDatabases();
            // Set before the deletion, so it also holds when DeleteDb throws. It stays true until
            // the window is next shown.
            FDatabaseRemoved = true;
            FDbMgr->DeleteDb(false, kDbUserDefined, Number);
        }
        // The files go whenever they were made, also before the entry was.
        if (!Output.GetIsEmpty()) {
            for (const std::string &Path :
                 {std::string(Output.GetCString()), StructurePath(Output)})
                if (KqIOInterface::Exists(Path.c_str()))
                    KqIOInterface::Delete(Path.c_str());
        }
    });
}
