// The error window: the message and trail it shows, its two heights at two
// screen scales, the fatal message that closes the main window, and the
// error report handed to the mail program.
#include "app/TfrmException.h"
#include "AppTestSupport.h"
#include "app/WindowUtils.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TScreen.h"

namespace {

// Undoes the percent encoding of a mail link so that the report can be compared as plain text. In
// "a%20b" the two digits after the sign give 0x20, a space, and reading goes on at "b".
std::string Decoded(const std::string &Text)
{
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        // A percent sign without two characters after it is copied as it stands. Where two follow,
        // they must be hexadecimal, since std::stoi throws when it finds no digit.
        if (Text[I] == '%' && I + 2 < Text.size()) {
            Out += static_cast<char>(std::stoi(Text.substr(I + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own increment steps over the percent sign.
            I += 2;
        } else {
            Out += Text[I];
        }
    }
    return Out;
}

// Builds an exception like one raised deep in a calculation, with two entries in its call path.
// The inner call is added first, and a later test relies on that order.
KqException Failure(const char *Message)
{
    // The message is passed as the argument of "%s", so a percent sign within it is not taken for
    // a format.
    KqException E("%s", "TLMDatabase", 0, Message);
    E.AddCallpath("GetRawData()", "TLMDatabase");
    E.AddCallpath("btnCalculateClick()", "TfrmMain");
    return E;
}

// The screen scale lives outside the fixture, so a test that changes it would hand it on to the
// next one. TearDown resets the screen value and then recomputes the factor, in that order because
// the factor is derived from it.
class ErrorWindowTest : public WindowTest
{
protected:
    void TearDown() override
    {
        Screen->SetPixelsPerInch(0);
        ComputeScreenScaleFactor();
        WindowTest::TearDown();
    }
};

TEST_F(ErrorWindowTest, DetailsTogglesBetweenTheScaledHeights)
{
    struct Case
    {
        int32_t Ppi;
        int32_t Short;
        int32_t Tall;
    };
    // The second scale is 120/96 = 1.25 times the first, and the heights are cut to whole pixels:
    // 175 * 1.25 = 218.75 gives 218, and 323 * 1.25 = 403.75 gives 403.
    for (const Case &C : {Case{96, 175, 323}, Case{120, 218, 403}}) {
        Screen->SetPixelsPerInch(C.Ppi);
        ComputeScreenScaleFactor();
        // The window is created after the factor is recomputed, so that it is laid out at the
        // scale of this case.
        TfrmException Window(nullptr);
        // Collapsed, nothing of the details shows under the buttons.
        EXPECT_EQ(Window.Height(), C.Short);
        EXPECT_FALSE(Window.memCallpath->Visible());
        EXPECT_FALSE(Window.Label1->Visible());
        Window.btnDetails->Press();
        EXPECT_EQ(Window.Height(), C.Tall);
        EXPECT_EQ(Window.btnDetails->Caption(), "&Details <<");
        EXPECT_TRUE(Window.memCallpath->Visible());
        // The opened window must be tall enough for the whole memo, which rounding at the larger
        // scale could spoil.
        EXPECT_LE(Window.memCallpath->Top() + Window.memCallpath->Height(), Window.ClientHeight());
        Window.btnDetails->Press();
        EXPECT_EQ(Window.Height(), C.Short);
        EXPECT_EQ(Window.btnDetails->Caption(), "&Details >>");
        EXPECT_FALSE(Window.memCallpath->Visible());
    }
}

TEST_F(ErrorWindowTest, OnlyOKOnAFatalMessageClosesTheMainWindow)
{
    struct Case
    {
        const char *Message;
        bool PressOK;
        bool MainClosed;
    };
    // Two things are needed to close the main window: a message starting with "Fatal Error:" and a
    // press of OK. The second case lacks the press and the third the prefix.
    const Case Cases[] = {
        {"Fatal Error: Cannot load default options.  Please re-install Perlix.\r\nno file", true,
         true},
        {"Fatal Error: Cannot load default options.", false, false}, // the close box
        {"There is no valid data for the above selection.", true, false},
    };
    for (const Case &C : Cases) {
        // Main is shared by the cases, so the flag left by the fatal one must be reset.
        Main.Closed = false;
        TfrmException Window(nullptr);
        // Queued before ShowException, which shows the window modally and returns after the script
        // has dismissed it.
        DialogScript::QueueModal([&](TForm *F) {
            EXPECT_EQ(Window.memError->Text(), C.Message);
            if (C.PressOK)
                Window.btnOK->Press();
            else
                SimulatedInput::CloseBox(F);
        });
        Window.ShowException(Failure(C.Message));
        EXPECT_FALSE(Window.Visible());
        EXPECT_EQ(Main.Closed, C.MainClosed) << C.Message;
    }
}

TEST_F(ErrorWindowTest, EmailHandsTheReportToTheMailProgram)
{
    // The application title becomes the start of the mail's subject, so it is set before the
    // report is made.
    Application->SetTitle("Perlix 6.3.1");
    TfrmException Window(nullptr);
    DialogScript::QueueModal([&](TForm *) { Window.btnEmail->Press(); });
    Window.ShowException(Failure("Line one\r\nLine two"));

    ASSERT_EQ(DialogScript::OpenedUrls().size(), 1u);
    const std::string Link = DialogScript::OpenedUrls()[0];
    // The link has the form mailto:address?subject=...&body=..., and the two encoded parts are cut
    // out between these markers and decoded separately.
    const std::string Start = std::string("mailto:") + SupportAddress + "?subject=";
    ASSERT_EQ(Link.compare(0, Start.size(), Start), 0) << Link;
    const size_t Body = Link.find("&body=");
    ASSERT_NE(Body, std::string::npos);
    EXPECT_EQ(Decoded(Link.substr(Start.size(), Body - Start.size())),
              "Perlix 6.3.1 -- Automated Error Message");
    // Six is the length of "&body=". The report's own lines end in a bare line feed, while the
    // message keeps its CR LF pairs through encoding and decoding.
    EXPECT_EQ(Decoded(Link.substr(Body + 6)),
              "--User Info--\nLine one\r\nLine two\n\n--Extended Info--\n" +
                  Window.memCallpath->Text() + "\n--End Of Error Message--");
    // The comparison above takes the trail from the memo itself and would also hold for an empty
    // one, so its content is checked apart.
    EXPECT_NE(Window.memCallpath->Text().find("btnCalculateClick()"), std::string::npos);

    ASSERT_EQ(DialogScript::Messages().size(), 1u);
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Warning");
    EXPECT_EQ(DialogScript::Messages()[0].Text,
              std::string("This will prepare an email to send to the Perlix support team (") +
                  SupportAddress +
                  ").\n\nYour desktop's mail program opens with the error report as a new "
                  "message.\nLook it over, add what you were doing if you like, and send it "
                  "from there;\nnothing is sent until you do.\n");
}

// Without a mail program nothing opens: the box says so, and where to
// write instead, so that the report still reaches the support team.
TEST_F(ErrorWindowTest, AMailThatDoesNotOpenIsReportedWithTheAddressToWriteTo)
{
    // Makes the opening of links fail. Two messages then follow: the notice shown before the mail,
    // at index 0, and the failure report at index 1.
    DialogScript::SetUrlsOpen(false);
    TfrmException Window(nullptr);
    DialogScript::QueueModal([&](TForm *) { Window.btnEmail->Press(); });
    Window.ShowException(Failure("x"));
    ASSERT_EQ(DialogScript::Messages().size(), 2u);
    EXPECT_EQ(DialogScript::Messages()[1].Text,
              std::string("E-mail was not able to be sent.\n\nPlease write to ") + SupportAddress +
                  " with the message and the debugging information of this window, which can "
                  "be selected and copied.");
    EXPECT_EQ(DialogScript::Messages()[1].Caption, "Warning");
}

// The window with its details open, as the user reads it: the message and
// the trail in their boxes, and every part in view.
TEST_F(ErrorWindowTest, TheOpenedDetailsShowEveryPartWhole)
{
    TfrmException Window(nullptr);
    // Proves that the script ran; otherwise the expectations inside it would be passed over
    // unnoticed.
    bool Shown = false;
    DialogScript::QueueModal([&](TForm *) {
        Shown = true;
        EXPECT_TRUE(Window.Showing());
        EXPECT_EQ(Window.Caption(), "Error");
        EXPECT_EQ(Window.memError->Text(), "Error calculating risk estimates:\r\nThere must be at "
                                           "least two output age intervals defined.");
        // The trail starts hidden, so the checks after the button press show that Details brought
        // it up.
        EXPECT_FALSE(Window.memCallpath->Showing());
        Window.btnDetails->Press();
        SimulatedInput::Settle();
        Screenshot(&Window, "error");
        EXPECT_TRUE(Window.Label1->Showing());
        EXPECT_EQ(Window.Label1->Caption(), "Debugging information:");
        ASSERT_TRUE(Window.memCallpath->Showing());
        // The innermost call first, as the trail was made.
        const std::string Trail = Window.memCallpath->Text();
        const size_t Inner = Trail.find("GetRawData()"), Outer = Trail.find("btnCalculateClick()");
        ASSERT_NE(Inner, std::string::npos) << Trail;
        ASSERT_NE(Outer, std::string::npos) << Trail;
        EXPECT_LT(Inner, Outer) << Trail;
        // An empty list means that no part of the window is cut off or covered.
        EXPECT_EQ(PartsNotSeenWhole(&Window), std::vector<std::string>{});
        Window.btnOK->Press();
    });
    Window.ShowException(Failure("Error calculating risk estimates:\r\nThere must be at least "
                                 "two output age intervals defined."));
    EXPECT_TRUE(Shown);
    EXPECT_EQ(Window.ModalResult(), mrOk);
    EXPECT_FALSE(Window.Showing());
}

} // namespace
