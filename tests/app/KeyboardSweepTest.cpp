// The keyboard in every window of the program, as a user who works without
// the mouse meets it. From every box whose typing a handler filters (the
// age boxes of Options and of the define window, the value of a cohort
// variable's label) Tab and Shift+Tab move the focus one control on and
// back, Enter presses the window's default button and Escape its Cancel,
// as from any other box. Every group of radio buttons is one Tab stop, its
// checked button, and the arrow keys move within it, checking the button
// they reach. Enter on each button Tab reaches presses that button alone.
#include "MainWindowFixture.h"
#include "app/TfrmDataExport.h"
#include "app/TfrmPrintExportOptions.h"
#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "dbui/RawDataWindow.h"
#include "dbui/TfrmEditViewData.h"
#include "dbui/TfrmSAEditData.h"
#include "app/TdlgClearSel.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmException.h"
#include "app/TfrmHelp.h"
#include "app/TfrmYesNoYesToAll.h"
#include "dbui/TfrmImportDb.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <typeinfo>
#include <vector>

using namespace mainwindowtest;

namespace {

// The window's default or cancel button.
TButton *DialogButton(TWinControl *Parent, bool Default)
{
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        if (auto *B = dynamic_cast<TButton *>(Parent->Controls(I)))
            if ((Default ? B->Default() : B->Cancel()) && B->Visible() && B->Enabled())
                return B;
        if (auto *W = dynamic_cast<TWinControl *>(Parent->Controls(I)))
            if (TButton *B = DialogButton(W, Default))
                return B;
    }
    return nullptr;
}

// Counts a button's presses for a while, in place of its work.
class PressCount
{
public:
    explicit PressCount(TButton *B) : FButton(B), FClick(B->OnClick), FResult(B->ModalResult())
    {
        B->OnClick = [this](TObject *) { ++Presses; };
        B->SetModalResult(mrNone);
    }
    ~PressCount()
    {
        FButton->OnClick = FClick;
        FButton->SetModalResult(FResult);
    }
    PressCount(const PressCount &) = delete;
    PressCount &operator=(const PressCount &) = delete;

    int Presses = 0;

private:
    TButton *FButton;
    TNotifyEvent FClick;
    int32_t FResult;
};

// What a user reads of where the focus is.
std::string Focused()
{
    TWinControl *C = TWinControl::FocusedControl();
    return C ? C->Name() + " (" + typeid(*C).name() + ")" : "nothing";
}

// From the box, Tab goes one control on and Shift+Tab comes back to it,
// Shift+Tab goes one control back and Tab comes back; Enter presses the
// default button, Escape Cancel; and the box's text is as it was.
// Picture, when given, names the window's picture just after the Tab.
void ExpectTheWindowsKeysFrom(TForm *Window, TWinControl *Box, const std::string &Name,
                              const std::string &Picture = "")
{
    SCOPED_TRACE(Name);
    auto *Edit = dynamic_cast<TEdit *>(Box);
    const AnsiString Text = Edit ? Edit->Text() : AnsiString();
    Box->SetFocus();
    SimulatedInput::Settle();
    ASSERT_TRUE(SimulatedInput::HasFocus(Box)) << Focused();
    for (const bool Back : {false, true}) {
        SimulatedInput::KeyWith(Window, Back ? TShiftState(ssShift) : TShiftState(), VK_TAB,
                                Back ? '\0' : '\t');
        EXPECT_FALSE(SimulatedInput::HasFocus(Box)) << (Back ? "Shift+Tab" : "Tab");
        if (!Back && !Picture.empty()) {
            SimulatedInput::Settle();
            ::Screenshot(Window, Picture);
        }
        SimulatedInput::KeyWith(Window, Back ? TShiftState() : TShiftState(ssShift), VK_TAB,
                                Back ? '\t' : '\0');
        EXPECT_TRUE(SimulatedInput::HasFocus(Box))
            << (Back ? "Shift+Tab, Tab" : "Tab, Shift+Tab") << ": " << Focused();
    }
    ASSERT_NE(DialogButton(Window, true), nullptr);
    ASSERT_NE(DialogButton(Window, false), nullptr);
    PressCount Default(DialogButton(Window, true));
    PressCount Cancel(DialogButton(Window, false));
    SimulatedInput::Key(Window, VK_RETURN, '\r');
    EXPECT_EQ(Default.Presses, 1) << "Enter";
    EXPECT_EQ(Cancel.Presses, 0) << "Enter";
    SimulatedInput::Key(Window, VK_ESCAPE, '\x1b');
    EXPECT_EQ(Cancel.Presses, 1) << "Escape";
    EXPECT_EQ(Default.Presses, 1) << "Escape";
    EXPECT_TRUE(SimulatedInput::HasFocus(Box));
    if (Edit) {
        EXPECT_EQ(Edit->Text(), Text);
    }
    EXPECT_EQ(Window->ModalResult(), mrNone);
}

// The window's buttons, in its controls' order.
void CollectButtons(TWinControl *Parent, std::vector<TButton *> &Out)
{
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        if (auto *B = dynamic_cast<TButton *>(Parent->Controls(I)))
            Out.push_back(B);
        if (auto *W = dynamic_cast<TWinControl *>(Parent->Controls(I)))
            CollectButtons(W, Out);
    }
}

// Walks the window with Tab, and again with Shift+Tab, from the control
// with the focus (Start, when given), as a user does: Enter on each button
// reached presses that button once and no other (the default one neither),
// and the focus stays on it. A control that keeps Tab for itself (a grid
// moving between its cells) ends a walk; the walk the other way reaches
// what lies beyond it. Every button a user can reach with Tab is reached.
// Returns how many buttons Enter pressed.
int ExpectEnterPressesEachButton(TForm *Window, const std::string &Name,
                                 TWinControl *Start = nullptr)
{
    SCOPED_TRACE(Name);
    std::vector<TButton *> Buttons;
    CollectButtons(Window, Buttons);
    std::vector<std::unique_ptr<PressCount>> Counts;
    for (TButton *B : Buttons)
        Counts.push_back(std::make_unique<PressCount>(B));
    std::set<TButton *> Pressed;
    if (!Start)
        Start = TWinControl::FocusedControl();
    if (!Start || GetParentForm(Start) != Window) {
        ADD_FAILURE() << "the focus is not in the window: " << Focused();
        return 0;
    }
    for (const bool Back : {false, true}) {
        Start->SetFocus();
        SimulatedInput::Settle();
        for (int Step = 0; Step < 80; ++Step) {
            TWinControl *At = TWinControl::FocusedControl();
            if (!At || GetParentForm(At) != Window || (Step > 0 && At == Start))
                break;
            if (auto *B = dynamic_cast<TButton *>(At); B && Pressed.insert(B).second) {
                SimulatedInput::Key(Window, VK_RETURN, '\r');
                for (size_t I = 0; I < Buttons.size(); ++I)
                    EXPECT_EQ(Counts[I]->Presses, Pressed.count(Buttons[I]) ? 1 : 0)
                        << "\"" << Buttons[I]->Caption() << "\", after Enter on \"" << B->Caption()
                        << "\"";
                EXPECT_TRUE(SimulatedInput::HasFocus(B)) << B->Caption() << ": " << Focused();
                EXPECT_EQ(Window->ModalResult(), mrNone) << B->Caption();
            }
            if (At->WantsDialogKey(VK_TAB))
                break;
            SimulatedInput::KeyWith(Window, Back ? TShiftState(ssShift) : TShiftState(), VK_TAB,
                                    Back ? '\0' : '\t');
        }
    }
    for (TButton *B : Buttons) {
        if (B->CanFocus() && B->TabStop()) {
            EXPECT_EQ(Pressed.count(B), 1u)
                << "\"" << B->Caption() << "\" was not reached with Tab";
        }
    }
    return static_cast<int>(Pressed.size());
}

// A group of radio buttons: a radio group's items, or radio buttons that
// share a parent.
struct RadioGroup
{
    std::string Name;
    TRadioGroup *Items = nullptr;
    std::vector<TRadioButton *> Buttons;

    int Count() const { return Items ? Items->ItemCount() : static_cast<int>(Buttons.size()); }
    int Checked() const
    {
        if (Items)
            return Items->ItemIndex();
        for (size_t I = 0; I < Buttons.size(); ++I)
            if (Buttons[I]->Checked())
                return static_cast<int>(I);
        return -1;
    }
    bool HasFocus() const
    {
        if (Items)
            return SimulatedInput::HasFocus(Items);
        for (TRadioButton *B : Buttons)
            if (SimulatedInput::HasFocus(B))
                return true;
        return false;
    }
    // Whether the focus is on the checked button.
    bool FocusOnChecked() const
    {
        if (Items)
            return SimulatedInput::HasFocus(Items) && Items->ItemIndex() >= 0;
        const int C = Checked();
        return C >= 0 && SimulatedInput::HasFocus(Buttons[static_cast<size_t>(C)]);
    }
    void Focus() const
    {
        if (Items)
            Items->SetFocus();
        else
            Buttons[static_cast<size_t>(Checked())]->SetFocus();
    }
};

// The group is one Tab stop, its checked button, from either side; Down
// checks the next button, round the group, and Up the one before.
void ExpectOneTabStop(TForm *Window, const RadioGroup &Group)
{
    SCOPED_TRACE(Group.Name);
    const int Checked = Group.Checked();
    ASSERT_GE(Checked, 0);
    Group.Focus();
    SimulatedInput::Settle();
    ASSERT_TRUE(Group.FocusOnChecked()) << Focused();
    for (const bool Back : {false, true}) {
        SimulatedInput::KeyWith(Window, Back ? TShiftState(ssShift) : TShiftState(), VK_TAB,
                                Back ? '\0' : '\t');
        EXPECT_FALSE(Group.HasFocus()) << (Back ? "Shift+Tab" : "Tab") << " left it";
        // A neighbour that keeps Tab for itself (a grid moving between its
        // cells) is left with the mouse instead.
        if (TWinControl *Neighbour = TWinControl::FocusedControl();
            Neighbour && Neighbour->WantsDialogKey(VK_TAB)) {
            Group.Focus();
            SimulatedInput::Settle();
            continue;
        }
        SimulatedInput::KeyWith(Window, Back ? TShiftState() : TShiftState(ssShift), VK_TAB,
                                Back ? '\t' : '\0');
        EXPECT_TRUE(Group.FocusOnChecked())
            << (Back ? "Shift+Tab, Tab" : "Tab, Shift+Tab") << ": " << Focused();
    }
    SimulatedInput::Key(Window, VK_DOWN);
    EXPECT_EQ(Group.Checked(), (Checked + 1) % Group.Count()) << "Down";
    EXPECT_TRUE(Group.FocusOnChecked()) << "Down: " << Focused();
    SimulatedInput::Key(Window, VK_UP);
    EXPECT_EQ(Group.Checked(), Checked) << "Up";
    EXPECT_TRUE(Group.FocusOnChecked()) << "Up: " << Focused();
    EXPECT_EQ(Window->ModalResult(), mrNone);
}

class KeyboardSweep : public MainWindowTest
{
protected:
    // Shows the window a command opens and runs Check on it; then Escape
    // closes it, unless Check closed it.
    void InWindow(const std::function<void()> &Command, const std::function<void(TForm *)> &Check)
    {
        bool Shown = false;
        DialogScript::QueueModal([&](TForm *F) {
            Shown = true;
            SimulatedInput::ActivateAndWait(F);
            Check(F);
            if (F->ModalResult() != mrNone)
                return;
            SimulatedInput::Key(F, VK_ESCAPE, '\x1b');
            EXPECT_EQ(F->ModalResult(), mrCancel) << F->Caption();
        });
        Command();
        EXPECT_TRUE(Shown);
    }

    // A user's database of counts "Keys" with the one variable Sex and two
    // age groups, in the documents folder before the program starts.
    void WriteUserDatabase()
    {
        const fs::path Dir = Home.Path() / "Documents" / "Perlix" / "data" / "user";
        fs::create_directories(Dir);
        WriteWholeFile((Dir / "user.des").string(),
                       "[Database1]\r\nName=Keys\r\nNumberOfCovars=1\r\n"
                       "CohortVariable1=Sex\r\nIncidenceFile=ud000.txd\r\n"
                       "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                       "[Format=D1_Sex]\r\n1=Male\r\n");
        WriteWholeFile((Dir / "ud000.kqs").string(), SexAgeCountsStructure());
        WriteWholeFile((Dir / "ud000.txd").string(),
                       " 1   0   100   50000    20     300     50000\r\n"
                       " 1  40   140   50000    60     460     50000\r\n");
    }
};

TEST_F(KeyboardSweep, FromEveryFilteredBoxTheWindowsKeysWork)
{
    RunOneCohort();
    int Boxes = 0;
    auto Check = [&](TForm *W, TWinControl *Box, const std::string &Name,
                     const std::string &Picture = "") {
        ExpectTheWindowsKeysFrom(W, Box, Name, Picture);
        ++Boxes;
    };

    // Options > Age Intervals: the range's three boxes and a custom row.
    InWindow([&] { Widgets(*Main).actOptions()->Execute(); },
             [&](TForm *F) {
                 auto *O = static_cast<TfrmOptions *>(F);
                 O->pgcOptions->SetActivePage(O->tabAgeIntervals);
                 SimulatedInput::ClickItem(O->rgpIntervalType, 1);
                 Check(F, O->edtIntervalStart, "Options, From", "keyboard_options_tab_from");
                 Check(F, O->edtIntervalEnd, "Options, To");
                 Check(F, O->edtIntervalSize, "Options, Interval Size");
                 SimulatedInput::ClickItem(O->rgpIntervalType, 2);
                 SimulatedInput::Text(F, "10");
                 // Enter in a row adds the next row: the window's own use.
                 SimulatedInput::Key(F, VK_RETURN, '\r');
                 ASSERT_EQ(O->CustomRowCount(), 2);
                 SimulatedInput::Text(F, "20");
                 O->CustomRowEdit(0)->SetFocus();
                 SimulatedInput::Key(F, VK_TAB, '\t');
                 EXPECT_TRUE(SimulatedInput::HasFocus(O->CustomRowEdit(1))) << Focused();
                 ::Screenshot(F, "keyboard_options_custom_tab");
                 // The last row: Tab leaves the rows; Shift+Tab comes back.
                 SimulatedInput::Key(F, VK_TAB, '\t');
                 EXPECT_FALSE(SimulatedInput::HasFocus(O->CustomRowEdit(1))) << Focused();
                 SimulatedInput::KeyWith(F, TShiftState(ssShift), VK_TAB);
                 EXPECT_TRUE(SimulatedInput::HasFocus(O->CustomRowEdit(1))) << Focused();
                 EXPECT_EQ(O->CustomRowEdit(0)->Text(), "10");
                 EXPECT_EQ(O->CustomRowEdit(1)->Text(), "20");
                 ++Boxes;
             });

    // The define window: the end age of the last age group, and the value
    // of a cohort variable's label.
    const std::string Input = Home.Write("keys.csv", "1,0,10,1000\n1,5,11,1100\n");
    DialogScript::QueueFileName(Input);
    InWindow([&] { Widgets(*Main).mitCreateUserDatabase()->Click(); },
             [&](TForm *F) {
                 auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
                 SimulatedInput::Click(W->chkOpenEnded);
                 ASSERT_TRUE(W->edtLastAgeEnd->Visible());
                 Check(F, W->edtLastAgeEnd, "Define, End Age of Last Age Group",
                       "keyboard_define_tab_from_end_age");
                 InWindow([&] { SimulatedInput::Click(W->btnCovarAdd); },
                          [&](TForm *Editor) {
                              auto *E = static_cast<TfrmEditCohortVariable *>(Editor);
                              InWindow([&] { SimulatedInput::Click(E->btnFormatAdd); },
                                       [&](TForm *Format) {
                                           auto *D = static_cast<TdlgFormatEntry *>(Format);
                                           Check(Format, D->edtValue, "Enter New Format, Value");
                                       });
                          });
             });
    EXPECT_EQ(Boxes, 6);
}

TEST_F(KeyboardSweep, EveryRadioGroupIsOneTabStopAndTheArrowsMoveWithinIt)
{
    WriteUserDatabase();
    RunOneCohort();
    int Groups = 0;
    auto Check = [&](TForm *W, const RadioGroup &G) {
        ExpectOneTabStop(W, G);
        ++Groups;
    };

    // The main window: Developing or Dying, on the cross-cohort page.
    Widgets(*Main).ReportWidgets().tbcReports()->SelectTab(ReportArea::tabCrossCohort);
    SimulatedInput::Settle();
    Check(Main, {"Main window, Developing or Dying",
                 nullptr,
                 {Widgets(*Main).ReportWidgets().rdoDeveloping(),
                  Widgets(*Main).ReportWidgets().rdoDying()}});

    InWindow([&] { Widgets(*Main).actOptions()->Execute(); },
             [&](TForm *F) {
                 auto *O = static_cast<TfrmOptions *>(F);
                 O->pgcOptions->SetActivePage(O->tabAgeIntervals);
                 SimulatedInput::ClickItem(O->rgpIntervalType, 0);
                 Check(F, {"Options, Interval Type", O->rgpIntervalType, {}});
             });
    InWindow([&] { Widgets(*Main).actPrint()->Execute(); },
             [&](TForm *F) {
                 auto *P = static_cast<TfrmPrintExportOptions *>(F);
                 Check(F, {"Print Report Options, Cohorts", P->rgpCohortSelection, {}});
                 Check(F, {"Print Report Options, Citation", P->rgpCitation, {}});
             });
    InWindow([&] { Widgets(*Main).mitFileExportDataLifeTable()->Click(); },
             [&](TForm *F) {
                 auto *X = static_cast<TfrmDataExport *>(F);
                 for (TRadioGroup *G :
                      {X->rgpByVarFormat, X->rgpFieldDelim, X->rgpLineDelim, X->rgpMissingChar})
                     Check(F, {"Data Export, " + G->Caption(), G, {}});
             });
    const std::string Input = Home.Write("radios.csv", "1,0,10,1000\n1,5,11,1100\n");
    DialogScript::QueueFileName(Input);
    InWindow([&] { Widgets(*Main).mitCreateUserDatabase()->Click(); },
             [&](TForm *F) {
                 auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
                 Check(F, {"Define, Delimiters",
                           nullptr,
                           {W->rdoTab, W->rdoComma, W->rdoSemi, W->rdoSpace}});
                 Check(F, {"Define, File Type", W->rgpFixedOrDel, {}});
                 W->rdoComma->SetFocus();
                 SimulatedInput::Key(F, VK_DOWN);
                 ::Screenshot(F, "keyboard_define_delimiters");
             });
    auto Dependent = [](const char *Window, TRawDataWindow *W) {
        return RadioGroup{
            std::string(Window) + ", Dependent Column",
            nullptr,
            {W->rdoCancerDeathsDependent, W->rdoOtherDeathsDependent, W->rdoAllDeathsDependent}};
    };
    Main->LoadDatabase(1, 1, false);
    InWindow([&] { Widgets(*Main).mitEditViewData()->Click(); },
             [&](TForm *F) {
                 Check(F, Dependent("Edit Data", static_cast<TfrmEditViewData *>(F)));
                 ::Screenshot(F, "keyboard_edit_data_dependent");
             });
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText("Keys Workspace");
        D->btnOK->Press();
    });
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText("Baseline");
        D->btnOK->Press();
    });
    InWindow([&] { Widgets(*Main).mitCreateSADatabase()->Click(); },
             [&](TForm *F) {
                 auto *W = static_cast<TfrmSAEditData *>(F);
                 Check(F, Dependent("Workspace", W));
                 // Cancel would ask whether to keep the new workspace.
                 W->btnOK->Press();
             });
    EXPECT_EQ(Groups, 12);
}

// Enter on a button presses it, in every window, as a user reaches each
// button with Tab: the dialogs the menus open and those they open in turn,
// the small questions, the error window and the help window.
TEST_F(KeyboardSweep, EnterPressesEachButtonTabReaches)
{
    WriteUserDatabase();
    RunOneCohort();
    std::map<std::string, int> Pressed;
    auto Sweep = [&](TForm *W, const std::string &Name, TWinControl *Start = nullptr) {
        Pressed[Name] = ExpectEnterPressesEachButton(W, Name, Start);
    };

    InWindow([&] { Widgets(*Main).actOptions()->Execute(); },
             [&](TForm *F) {
                 auto *O = static_cast<TfrmOptions *>(F);
                 for (int32_t P = 0; P < O->pgcOptions->PageCount(); ++P) {
                     O->pgcOptions->SetActivePage(O->pgcOptions->Pages(P));
                     Sweep(F, "Options, " + O->pgcOptions->Pages(P)->Caption(), O->pgcOptions);
                 }
             });
    InWindow([&] { Widgets(*Main).mitSelectDatabase()->Click(); },
             [&](TForm *F) { Sweep(F, "Select Database"); });
    InWindow([&] { Widgets(*Main).mitExportDatabase()->Click(); },
             [&](TForm *F) { Sweep(F, "Export Database"); });
    InWindow([&] { Widgets(*Main).mitAboutPerlix()->Click(); },
             [&](TForm *F) {
                 Sweep(F, "About");
                 // Its one button, OK, is also its Escape.
                 SimulatedInput::Key(F, VK_ESCAPE, '\x1b');
                 EXPECT_EQ(F->ModalResult(), mrOk);
             });
    InWindow([&] { Widgets(*Main).mitPrint()->Click(); },
             [&](TForm *F) {
                 auto *P = static_cast<TfrmPrintExportOptions *>(F);
                 // Each report's Options button works once its report is
                 // checked.
                 for (TCheckBox *Report : {P->chkAgeCondMort, P->chkCrossCohortMort})
                     if (!Report->Checked())
                         SimulatedInput::Click(Report);
                 Sweep(F, "Print Report Options");
                 InWindow([&] { SimulatedInput::Click(P->btnAgeCondOptions); },
                          [&](TForm *A) { Sweep(A, "Age Conditional Options"); });
                 InWindow([&] { SimulatedInput::Click(P->btnCrossCohortOptions); },
                          [&](TForm *C) { Sweep(C, "Cross Cohort Options"); });
             });
    InWindow([&] { Widgets(*Main).mitFileExportDataLifeTable()->Click(); },
             [&](TForm *F) { Sweep(F, "Data Export"); });
    InWindow([&] { Widgets(*Main).mitTabulorImport()->Click(); },
             [&](TForm *F) { Sweep(F, "Import Tabulor Data"); });

    const std::string Input = Home.Write("buttons.csv", "1,0,10,1000\n1,5,11,1100\n");
    DialogScript::QueueFileName(Input);
    InWindow([&] { Widgets(*Main).mitCreateUserDatabase()->Click(); },
             [&](TForm *F) {
                 auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
                 Sweep(F, "Define Database");
                 InWindow([&] { SimulatedInput::Click(W->btnCovarAdd); },
                          [&](TForm *Editor) {
                              auto *E = static_cast<TfrmEditCohortVariable *>(Editor);
                              Sweep(Editor, "Edit Cohort Variable");
                              InWindow([&] { SimulatedInput::Click(E->btnFormatAdd); },
                                       [&](TForm *Format) { Sweep(Format, "Enter New Format"); });
                              InWindow([&] { SimulatedInput::Click(E->btnFormatImport); },
                                       [&](TForm *Db) { Sweep(Db, "Select Import Database"); });
                          });
             });

    Main->LoadDatabase(1, 1, false);
    InWindow([&] { Widgets(*Main).mitEditViewData()->Click(); },
             [&](TForm *F) { Sweep(F, "Edit Data"); });
    InWindow([&] { Widgets(*Main).mitDeleteDatabase()->Click(); },
             [&](TForm *F) { Sweep(F, "Delete Database"); });
    DialogScript::QueueModal([&](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        Sweep(F, "Name of a new database");
        D->Edit->SetText("Keys Workspace");
        D->btnOK->Press();
    });
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText("Baseline");
        D->btnOK->Press();
    });
    InWindow([&] { Widgets(*Main).mitCreateSADatabase()->Click(); },
             [&](TForm *F) {
                 auto *W = static_cast<TfrmSAEditData *>(F);
                 Sweep(F, "Workspace");
                 InWindow([&] { SimulatedInput::Click(W->btnDataImport); },
                          [&](TForm *D) {
                              auto *Db = static_cast<TfrmImportDb *>(D);
                              SimulatedInput::ClickItem(Db->lbDatabases, 0);
                              InWindow(
                                  [&] { SimulatedInput::Click(Db->btnOK); },
                                  [&](TForm *C) {
                                      Sweep(C, "Select Import Columns");
                                      InWindow(
                                          [&] {
                                              SimulatedInput::Click(
                                                  static_cast<TfrmImportDbColumns *>(C)->btnOK);
                                          },
                                          [&](TForm *I) { Sweep(I, "Import Cohort"); });
                                  });
                          });
                 // Cancel would ask whether to keep the new workspace.
                 W->btnOK->Press();
             });

    // The small questions and the error window, as the program shows them.
    {
        TfrmYesNoYesToAll Question(nullptr);
        InWindow([&] { Question.Ask("Overwrite?", "Duplicate Entry"); },
                 [&](TForm *F) {
                     Sweep(F, "Yes, No, Yes To All, No To All");
                     // It has no Cancel: Escape leaves the question open.
                     Question.btnNo->Press();
                 });
        TdlgQuestionWithDoNotAskAgain Discard(nullptr);
        InWindow(
            [&] {
                Discard.AskQuestion("Discard the reports?", "Perlix", 6,
                                    kAskBeforeDiscardingReports);
            },
            [&](TForm *F) { Sweep(F, "Question with Do Not Ask Again"); });
        TdlgClearSel ClearSel(nullptr);
        ClearSel.SetCanClear(true);
        InWindow([&] { ClearSel.ShowModal(); }, [&](TForm *F) { Sweep(F, "Clear Selections"); });
        InWindow([&] { frmException->ShowException(KqException("A fault", "Test", 0)); },
                 [&](TForm *F) {
                     Sweep(F, "Error window");
                     // OK is also its Escape.
                     SimulatedInput::Key(F, VK_ESCAPE, '\x1b');
                     EXPECT_EQ(F->ModalResult(), mrOk);
                     LastAnsweredError = "A fault";
                 });
    }

    // The help window, which is no dialog, with a page to go back to.
    SimulatedInput::Key(Main, VK_F1);
    ASSERT_NE(frmHelp, nullptr);
    frmHelp->ShowTopic("Help_Window");
    frmHelp->ShowTopic("Life_Tables");
    SimulatedInput::ActivateAndWait(frmHelp);
    Sweep(frmHelp, "Help", frmHelp->lbTopics);
    frmHelp->Close();

    for (const auto &[Name, Count] : Pressed)
        EXPECT_GT(Count, 0) << Name << ": Enter pressed no button";
    std::printf("Enter pressed each button Tab reached in %zu windows\n", Pressed.size());
}

} // namespace
