// A value the grid refuses to take is final for the gesture that tried to
// leave it: a click on another cohort value or variable, a button, OK,
// Apply, an accelerator or Tab does nothing else, the user is told why, the
// window keeps showing the cohort it showed with the refused text in its
// cell, and the data file holds only what was saved. Cancel and the close
// box discard the edit without saving. Driven with the window system's own
// mouse path, so that a click moves the focus first, as a real one does.
#include "DbuiFixtures.h"
#include "dbui/RawDataGrid.h"
#include "dbui/TfrmEditViewData.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace dbuitest;

namespace {

// The lines of a data file.
std::vector<std::string> Lines(const std::string &Data)
{
    std::vector<std::string> Out;
    std::istringstream In(Data);
    for (std::string L; std::getline(In, L);)
        Out.push_back(L);
    return Out;
}

class RefusedEdit : public ::testing::Test
{
protected:
    RefusedEdit() { DialogScript::Install(); }
    ~RefusedEdit() override
    {
        Window.reset();
        DialogScript::Remove();
        Clock::Release();
    }

    void Open(bool Rates)
    {
        Db = std::make_unique<UserDatabase>(Rates, true);
        Host.Manager = &Db->Manager;
        Window = std::make_unique<TfrmEditViewData>(nullptr, &Host);
    }

    int32_t Run(const std::function<void(TfrmEditViewData &)> &Act)
    {
        DialogScript::QueueModal([&](TForm *) {
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(Window.get()));
            Act(*Window);
        });
        return Window->ShowModal();
    }

    // Picks (Male, North) through the lists, as the existing tests do.
    void PickMaleNorth()
    {
        SimulatedInput::ClickItem(Window->lvVariables, 0);
        SimulatedInput::ClickItem(Window->lbValues, 0);
        SimulatedInput::ClickItem(Window->lvVariables, 1);
        SimulatedInput::ClickItem(Window->lbValues, 0);
    }

    // Clicks a cell and types over its text, leaving the edit open.
    void TypeOpen(int32_t Col, int32_t Row, const AnsiString &Text)
    {
        TtsGrid *G = Window->tsData;
        ClickCell(G, Col, Row);
        SimulatedInput::Key(Window.get(), VK_END);
        const size_t Old = CellText(G, Col, Row).size();
        for (size_t I = 0; I < Old; ++I)
            SimulatedInput::Key(Window.get(), VK_BACK, '\b');
        SimulatedInput::Text(Window.get(), Text);
        SimulatedInput::Settle();
    }

    // The values the window shows picked, "Sex/Region".
    std::string Shown()
    {
        TListView *V = Window->lvVariables;
        auto Value = [&](int32_t I) {
            const TListItem *It = V->Item(I);
            return It->SubItems.empty() ? std::string() : std::string(It->SubItems[0]);
        };
        return Value(0) + "/" + Value(1);
    }

    TestHost Host;
    std::unique_ptr<UserDatabase> Db;
    std::unique_ptr<TfrmEditViewData> Window;
};

struct Refusal
{
    const char *Name;
    bool Rates;
    const char *Typed;
    // What the message that tells the user holds.
    const char *Told;
};

const std::vector<Refusal> &Refusals()
{
    static const std::vector<Refusal> R{
        {"a count too large", false, "99999999999", "cannot be larger than 2147483647"},
        {"a rate the mask does not match", true, "1.",
         "\"1.\" (Incidence, 0 <= Age < 5) is not a rate"},
        {"an empty rate", true, "", "\"\" (Incidence, 0 <= Age < 5) is not a rate"},
        {"an empty count", false, "", "\"\" (Incidence, 0 <= Age < 5) is not a count"},
    };
    return R;
}

struct WayOut
{
    const char *Name;
    std::function<void(TfrmEditViewData &)> Act;
    // Cancel and the close box discard the edit and close the window.
    bool Closes = false;
};

const std::vector<WayOut> &WaysOut()
{
    static const std::vector<WayOut> W{
        {"a click on another cohort value",
         [](TfrmEditViewData &F) { SimulatedInput::SystemClickItem(F.lbValues, 1); }},
        {"a click on a variable",
         [](TfrmEditViewData &F) { SimulatedInput::SystemClickItem(F.lvVariables, 0); }},
        {"a click on the dependent column's button",
         [](TfrmEditViewData &F) { SimulatedInput::SystemClick(F.rdoAllDeathsDependent); }},
        {"a click on Help", [](TfrmEditViewData &F) { SimulatedInput::SystemClick(F.btnHelp); }},
        {"a click on OK", [](TfrmEditViewData &F) { SimulatedInput::SystemClick(F.btnOK); }},
        {"a click on Apply", [](TfrmEditViewData &F) { SimulatedInput::SystemClick(F.btnApply); }},
        {"Alt+O",
         [](TfrmEditViewData &F) {
             SimulatedInput::KeyWith(&F, TShiftState(ssAlt), 'O', 'o');
             SettleAWhile();
         }},
        {"Alt+A",
         [](TfrmEditViewData &F) {
             SimulatedInput::KeyWith(&F, TShiftState(ssAlt), 'A', 'a');
             SettleAWhile();
         }},
        {"Tab", [](TfrmEditViewData &F) { SimulatedInput::Key(&F, VK_TAB, '\t'); }},
        {"a click on Cancel", [](TfrmEditViewData &F) { SimulatedInput::SystemClick(F.btnCancel); },
         true},
        {"Alt+C",
         [](TfrmEditViewData &F) {
             SimulatedInput::KeyWith(&F, TShiftState(ssAlt), 'C', 'c');
             SettleAWhile();
         },
         true},
        {"the close box", [](TfrmEditViewData &F) { SimulatedInput::CloseBox(&F); }, true},
    };
    return W;
}

} // namespace

// Every way out of a refused cell, for every refusal the window makes.
TEST_F(RefusedEdit, ARefusedValueKeepsTheWindowOnItsCohortAndSavesNothing)
{
    int Cases = 0;
    for (const Refusal &R : Refusals())
        for (const WayOut &W : WaysOut()) {
            const std::string Name = std::string(R.Name) + ", " + W.Name;
            SCOPED_TRACE(Name);
            Open(R.Rates);
            const std::string Before = Db->Data();
            // A real change first (All Causes Mortality, age 5), so that
            // Apply is there to click and something waits to be saved.
            const char *Real = R.Rates ? "0.50000000" : "77";
            DialogScript::ClearMessages();
            const int32_t Result = Run([&](TfrmEditViewData &F) {
                PickMaleNorth();
                TypeInto(&F, F.tsData, kAllColumn, 2, Real);
                EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
                TypeOpen(2, 1, R.Typed);
                ASSERT_TRUE(F.tsData->CellEditing());
                ASSERT_EQ(F.tsData->GetCurrentDataCol(), 2);
                DialogScript::ClearMessages();
                W.Act(F);
                SimulatedInput::Settle();
                if (W.Closes) {
                    EXPECT_EQ(F.ModalResult(), mrCancel) << "the window closes";
                    return;
                }
                EXPECT_EQ(Shown(), "Male/North");
                EXPECT_EQ(F.CurrentCohort(), 0);
                EXPECT_EQ(CellText(F.tsData, 2, 1), AnsiString(R.Typed));
                EXPECT_TRUE(F.tsData->CellEditing());
                EXPECT_TRUE(SimulatedInput::HasFocus(F.tsData));
                const std::vector<std::string> Told = ShownMessages();
                ASSERT_FALSE(Told.empty());
                EXPECT_NE(Told.front().find(R.Told), std::string::npos) << Told.front();
                EXPECT_EQ(Told.front().rfind("Invalid Data: ", 0), 0u) << Told.front();
                EXPECT_EQ(F.ModalResult(), 0);
                EXPECT_EQ(F.DependentColumn(), kOtherColumn) << "no button acted";
                EXPECT_EQ(Host.HelpTopics, std::vector<std::string>{}) << "no button acted";
                EXPECT_EQ(Db->Data(), Before) << "nothing is saved";
                if (&R == &Refusals().front() && &W == &WaysOut().front())
                    Screenshot(&F, "edit_data_refused_value");
                // The user takes the refused value back and saves the rest.
                SimulatedInput::Key(&F, VK_ESCAPE);
                SimulatedInput::Settle();
                SimulatedInput::SystemClick(F.btnOK);
            });
            const std::vector<std::string> Old = Lines(Before), Now = Lines(Db->Data());
            ASSERT_EQ(Now.size(), Old.size());
            if (W.Closes) {
                EXPECT_EQ(Result, mrCancel);
                EXPECT_EQ(ShownMessages(), std::vector<std::string>{})
                    << "nothing stands in the way of closing, nor follows it";
                EXPECT_EQ(Db->Data(), Before) << "Cancel saves nothing";
                // The refused text goes with the window, rather than wait
                // in its cell to be refused again when the window opens.
                EXPECT_FALSE(Window->tsData->CellEditing());
            } else {
                EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages());
                // Only (Male, North) from age 5, line 3, changed.
                for (size_t I = 0; I < Old.size(); ++I)
                    if (I == 3)
                        EXPECT_NE(Now[I], Old[I]);
                    else
                        EXPECT_EQ(Now[I], Old[I]) << "line " << I;
            }
            Window.reset();
            ++Cases;
        }
    EXPECT_EQ(Cases, 48);
}

// The fault as first seen: a count too large typed into (Male, North), then
// Sex and Female clicked. The window stayed on its cohort, and (Female,
// North) keeps its own numbers after an Escape, an edit elsewhere and OK.
TEST_F(RefusedEdit, ACountTooLargeNeverReachesAnotherCohortsRecord)
{
    Open(false);
    const std::string Before = Db->Data();
    const int32_t Result = Run([&](TfrmEditViewData &F) {
        PickMaleNorth();
        TypeOpen(2, 1, "99999999999");
        SimulatedInput::SystemClickItem(F.lvVariables, 0);
        SimulatedInput::Settle();
        SimulatedInput::SystemClickItem(F.lbValues, 1);
        SimulatedInput::Settle();
        EXPECT_EQ(Shown(), "Male/North");
        EXPECT_FALSE(ShownMessages().empty());
        SimulatedInput::Key(&F, VK_ESCAPE);
        TypeInto(&F, F.tsData, kCancerColumn, 3, "5");
        SimulatedInput::SystemClick(F.btnOK);
    });
    EXPECT_EQ(Result, mrOk);
    const std::vector<std::string> Old = Lines(Before), Now = Lines(Db->Data());
    ASSERT_EQ(Now.size(), 9u);
    EXPECT_EQ(Now[2], Old[2]) << "(Female, North) keeps its numbers";
    EXPECT_EQ(Now[2].substr(0, 8), " 2 1   0");
    EXPECT_EQ(Now[0], Old[0]);
    EXPECT_NE(Now[6], Old[6]);
}
