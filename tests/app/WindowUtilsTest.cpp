// The services windows share: the screen scale, the key and number
// filters, the list services and the owning form.
#include "AppTestSupport.h"
#include "app/CovariateControls.h"
#include "app/WindowUtils.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TScreen.h"

namespace {

TEST(WindowUtils, ScreenScaleFactor)
{
    for (const auto &[Ppi, Scale] : {std::pair{192, 2.0}, {72, 1.0}, {96, 1.0}, {120, 1.25}}) {
        Screen->SetPixelsPerInch(Ppi);
        ComputeScreenScaleFactor();
        EXPECT_EQ(ScreenScaleFactor(), Scale) << Ppi;
    }
    Screen->SetPixelsPerInch(0);
    ComputeScreenScaleFactor();
}

TEST(WindowUtils, KeyAndNumberFilters)
{
    char Key = 'a';
    EXPECT_FALSE(FilterDigitKey(Key));
    EXPECT_EQ(Key, 0);
    for (char Passing : {'0', '9', '\b', '\x01', '\x03', '\x18'}) {
        Key = Passing;
        EXPECT_TRUE(FilterDigitKey(Key));
        EXPECT_EQ(Key, Passing);
    }
    struct Case
    {
        const char *Text;
        bool Fraction;
        const char *After;
        bool Valid;
    };
    for (const Case &C : {Case{"1.2.3x", false, "1.23", false}, Case{"0.5", true, "0.5", true},
                          Case{"25", true, "0.25", false}, Case{"12", false, "12", true}}) {
        AnsiString Text = C.Text;
        EXPECT_EQ(ValidFloat(Text, C.Fraction), C.Valid) << C.Text;
        EXPECT_EQ(Text, C.After) << C.Text;
    }
}

TEST(WindowUtils, ListServicesAndTheOwningForm)
{
    TForm Form(nullptr);
    auto *Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    auto *Button = new TButton(&Form);
    Button->SetParent(Panel);
    EXPECT_EQ(GetOwningForm(Button), &Form);
    EXPECT_EQ(GetOwningForm(&Form), &Form);
    TPanel Alone(nullptr);
    EXPECT_EQ(GetOwningForm(&Alone), nullptr);

    auto *View = new TListView(&Form);
    View->SetParent(&Form);
    EXPECT_TRUE(AllVariablesSelected(View));
    FillCoVarLV(View, {"Sex", "Site"});
    ASSERT_EQ(View->ItemCount(), 2);
    EXPECT_EQ(View->Item(1)->Caption, "Site");
    EXPECT_FALSE(AllVariablesSelected(View));
    View->Item(0)->SubItems[0] = "Female";
    View->Item(1)->SubItems[0] = "Breast, Lung";
    EXPECT_TRUE(AllVariablesSelected(View));
    EXPECT_THROW(View->Item(2), EListError);

    auto *List = new TListBox(&Form);
    List->SetParent(&Form);
    List->SetMultiSelect(true);
    for (const char *Line : {"Breast", "Colon and rectum, including the anus", "Lung"})
        List->Add(Line);
    List->SetSelected(0, true);
    List->SetSelected(2, true);
    std::vector<bool> Bits;
    EXPECT_EQ(GetSelectedCovarString(List, Bits), "Breast, Lung");
    EXPECT_EQ(Bits, (std::vector<bool>{true, false, true}));
    AddListBoxScroll(List, View);
    EXPECT_EQ(List->HorizontalExtent(),
              View->StringWidth("Colon and rectum, including the anus") + 5);
    EXPECT_THROW(List->Selected(3), EListError);
}

} // namespace
