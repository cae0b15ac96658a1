// Forms, their modal show and dialog keys, and the standard controls the
// dialogs are built from, driven through the handlers real input reaches.
#include "platform/vcl/Exception.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/FontDialog.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMaskEdit.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QFontMetrics>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Dialog : public TForm
{
public:
    Dialog()
        : TForm(nullptr), Ok(new TButton(this)), Cancel(new TButton(this)), Edit(new TEdit(this))
    {
        SetBounds(0, 0, 300, 150);
        Ok->SetParent(this);
        Ok->SetCaption("&OK");
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Cancel->SetParent(this);
        Cancel->SetCaption("&Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Cancel->SetLeft(100);
        Edit->SetParent(this);
        Edit->SetTop(40);
        SetActiveControl(Edit);
    }

    std::vector<uint16_t> DialogKeys;
    TButton *Ok;
    TButton *Cancel;
    TEdit *Edit;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override
    {
        DialogKeys.push_back(Key);
        if (Key == VK_F1) {
            Key = 0;
            return;
        }
        TForm::HandleDialogKey(Key, Shift);
    }
};

class FormTest : public ::testing::Test
{
protected:
    void SetUp() override { DialogScript::Install(); }
    void TearDown() override { DialogScript::Remove(); }
};

TEST(Form, AWindowShownHasItsPictureAtItsSizeBeforeItsFirstPaint)
{
    TForm Form(nullptr);
    Form.SetBounds(10, 10, 333, 211);
    Form.Show();
    QBackingStore *Store = Form.Widget()->backingStore();
    ASSERT_NE(Store, nullptr);
    EXPECT_EQ(Store->size(), Form.Widget()->size());
    ASSERT_EQ(Store->paintDevice()->devType(), QInternal::Image);
    const uchar *Made = static_cast<QImage *>(Store->paintDevice())->constBits();
    QApplication::processEvents();
    // The first paint keeps the picture it found.
    EXPECT_EQ(Store->size(), Form.Widget()->size());
    EXPECT_EQ(static_cast<QImage *>(Store->paintDevice())->constBits(), Made);
    Form.Hide();
}

TEST_F(FormTest, ModalResultEndsTheModalShowAndZeroKeepsItOpen)
{
    Dialog D;
    int Shows = 0;
    D.OnShow = [&](TObject *) { ++Shows; };
    std::vector<int32_t> Seen;
    D.Ok->OnClick = [&](TObject *) { Seen.push_back(D.ModalResult()); };
    DialogScript::QueueModal([&](TForm *F) {
        F->SetModalResult(mrNone);
        EXPECT_TRUE(F->Visible());
        D.Ok->Press();
    });
    EXPECT_EQ(D.ShowModal(), mrOk);
    EXPECT_EQ(Shows, 1);
    EXPECT_FALSE(D.Visible());

    // A form the script leaves open is cancelled.
    DialogScript::QueueModal([](TForm *) {});
    EXPECT_EQ(D.ShowModal(), mrCancel);
}

TEST_F(FormTest, EnterEscAndF1PassTheFormBeforeTheFocusedEdit)
{
    struct Case
    {
        uint16_t Key;
        int32_t Result;
    };
    for (const Case &C : {Case{VK_RETURN, mrOk}, Case{VK_ESCAPE, mrCancel}}) {
        Dialog D;
        std::vector<char> Typed;
        D.Edit->OnKeyPress = [&](TObject *, char &K) { Typed.push_back(K); };
        DialogScript::QueueModal([&](TForm *F) {
            EXPECT_TRUE(SimulatedInput::HasFocus(D.Edit));
            SimulatedInput::Key(F, VK_F1);
            EXPECT_EQ(F->ModalResult(), mrNone);
            SimulatedInput::Text(F, "a");
            SimulatedInput::Key(F, C.Key);
        });
        EXPECT_EQ(D.ShowModal(), C.Result);
        EXPECT_EQ(D.Edit->Text(), "a");
        EXPECT_EQ(Typed, std::vector<char>{'a'});
        ASSERT_GE(D.DialogKeys.size(), 2u);
        EXPECT_EQ(D.DialogKeys.front(), VK_F1);
        EXPECT_EQ(D.DialogKeys.back(), C.Key);
    }
}

TEST_F(FormTest, AKeyPressHandlerThatClearsTheKeyDropsIt)
{
    Dialog D;
    D.Edit->OnKeyPress = [](TObject *, char &K) {
        if (K < '0' || K > '9')
            K = 0;
    };
    DialogScript::QueueModal([&](TForm *F) {
        D.Edit->SetFocus();
        SimulatedInput::Text(F, "1x2");
        F->SetModalResult(mrOk);
    });
    D.ShowModal();
    EXPECT_EQ(D.Edit->Text(), "12");
}

TEST_F(FormTest, MessageBoxesAnswerFromTheScriptAndAreLogged)
{
    DialogScript::QueueAnswer(IDNO);
    EXPECT_EQ(Application->MessageBox("Continue?", "Warning", MB_YESNO), IDNO);
    EXPECT_EQ(Application->MessageBox("Done.", "Alert"), IDOK);
    ASSERT_EQ(DialogScript::Messages().size(), 2u);
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Warning");
    EXPECT_EQ(DialogScript::Messages()[1].Text, "Done.");
}

TEST_F(FormTest, APageChangeCanBeRefused)
{
    TForm F(nullptr);
    F.SetBounds(0, 0, 300, 200);
    auto *Pages = new TPageControl(&F);
    Pages->SetParent(&F);
    auto *A = new TTabSheet(&F);
    A->SetCaption("A");
    A->SetPageControl(Pages);
    auto *B = new TTabSheet(&F);
    B->SetCaption("B");
    B->SetPageControl(Pages);
    bool Allow = false;
    int Changes = 0;
    Pages->OnChanging = [&](TObject *, bool &AllowChange) { AllowChange = Allow; };
    Pages->OnChange = [&](TObject *) { ++Changes; };
    F.Show();
    Pages->SelectPage(B);
    EXPECT_EQ(Pages->ActivePage(), A);
    EXPECT_TRUE(A->Visible());
    Allow = true;
    Pages->SelectPage(B);
    EXPECT_EQ(Pages->ActivePage(), B);
    EXPECT_FALSE(A->Visible());
    EXPECT_EQ(Changes, 1);
    EXPECT_THROW(Pages->Pages(2), EListError);
}

TEST_F(FormTest, CheckBoxesAndRadioGroupsClickOnEveryChange)
{
    TForm F(nullptr);
    auto *Check = new TCheckBox(&F);
    Check->SetParent(&F);
    int Clicks = 0;
    Check->OnClick = [&](TObject *) { ++Clicks; };
    Check->SetChecked(true);
    Check->Toggle();
    EXPECT_FALSE(Check->Checked());
    EXPECT_EQ(Clicks, 2);

    auto *Radio = new TRadioGroup(&F);
    Radio->SetParent(&F);
    for (const char *Item : {"One", "Two", "Three"})
        Radio->AddItem(Item);
    std::vector<int32_t> Chosen;
    Radio->OnClick = [&](TObject *) { Chosen.push_back(Radio->ItemIndex()); };
    Radio->SetItemIndex(1);
    SimulatedInput::ClickItem(Radio, 2);
    EXPECT_EQ(Chosen, (std::vector<int32_t>{1, 2}));
    EXPECT_THROW(SimulatedInput::ClickItem(Radio, 3), EListError);
}

TEST_F(FormTest, MaskEditsTakeOptionalDigits)
{
    Dialog D;
    auto *Mask = new TMaskEdit(&D);
    Mask->SetParent(&D);
    Mask->SetTop(80);
    struct Case
    {
        const char *Mask;
        const char *Typed;
        const char *Text;
    };
    for (const Case &C : {Case{"99;1; ", "95", "95"}, Case{"99;1; ", "7", "7"},
                          Case{"9\\.99;1; ", "125", "1.25"}, Case{"99;1; ", "a1", "1"}}) {
        Mask->SetEditMask(C.Mask);
        Mask->SetText("");
        DialogScript::QueueModal([&](TForm *F) {
            Mask->SetFocus();
            SimulatedInput::Key(F, VK_HOME);
            SimulatedInput::Text(F, C.Typed);
            F->SetModalResult(mrOk);
        });
        D.ShowModal();
        EXPECT_EQ(Mask->Text(), C.Text) << C.Mask << " " << C.Typed;
    }
}

TEST(ScreenTest, PixelsPerInchSetByATest)
{
    Screen->SetPixelsPerInch(120);
    EXPECT_EQ(Screen->PixelsPerInch(), 120);
    Screen->SetPixelsPerInch(0);
    EXPECT_GT(Screen->PixelsPerInch(), 0);
}

} // namespace

namespace {

TEST_F(FormTest, FileDialogsTakeTheScriptedNames)
{
    TOpenDialog Open(nullptr);
    TSaveDialog Save(nullptr);
    Save.DefaultExt = "lmd";
    DialogScript::QueueFileName("/data/in.txt");
    DialogScript::QueueFileName("/data/out");
    DialogScript::QueueFileName("");
    EXPECT_TRUE(Open.Execute());
    EXPECT_EQ(Open.FileName, "/data/in.txt");
    EXPECT_TRUE(Save.Execute());
    EXPECT_EQ(Save.FileName, "/data/out.lmd");
    EXPECT_FALSE(Open.Execute()); // cancelled
    EXPECT_EQ(Open.FileName, "/data/in.txt");
    DialogScript::QueueFileName("/data/folder");
    EXPECT_EQ(SelectDirectory("Select", "/", nullptr), "/data/folder");
    EXPECT_EQ(SelectDirectory("Select", "/", nullptr), ""); // nothing queued: cancelled
}

} // namespace

namespace {

// Whether the window manager is asked for a dialog: its kind, and which
// buttons its title bar has.
struct Frame
{
    bool Dialog;
    bool Close;
    bool Minimize;
    bool Maximize;
};

Frame FrameOf(Qt::WindowFlags F)
{
    return {(F & Qt::WindowType_Mask) == Qt::Dialog, bool(F & Qt::WindowCloseButtonHint),
            bool(F & Qt::WindowMinimizeButtonHint), bool(F & Qt::WindowMaximizeButtonHint)};
}

TEST(WindowFlagsTest, DialogsAndMessageBoxesHaveATitleAndCloseButtonOnly)
{
    struct Case
    {
        const char *Name;
        TFormBorderStyle Style;
        uint32_t Icons;
        Frame Expected;
    };
    constexpr uint32_t AllIcons = biSystemMenu | biMinimize | biMaximize;
    for (const Case &C : {
             Case{"main window", bsSizeable, AllIcons, {false, true, true, true}},
             Case{"dialog", bsDialog, AllIcons, {true, true, false, false}},
             Case{"dialog without icons", bsDialog, 0, {true, false, false, false}},
             Case{"fixed box", bsSingle, biSystemMenu, {true, true, false, false}},
         }) {
        TForm F(nullptr);
        F.SetBorderStyle(C.Style);
        F.SetBorderIcons(C.Icons);
        F.Show();
        const Frame Got = FrameOf(F.Widget()->windowFlags());
        EXPECT_EQ(Got.Dialog, C.Expected.Dialog) << C.Name;
        EXPECT_EQ(Got.Close, C.Expected.Close) << C.Name;
        EXPECT_EQ(Got.Minimize, C.Expected.Minimize) << C.Name;
        EXPECT_EQ(Got.Maximize, C.Expected.Maximize) << C.Name;
        F.Hide();
    }

    // A real message box, answered by pressing its button once it shows.
    Qt::WindowFlags Seen;
    bool Shown = false;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *Box = qobject_cast<QMessageBox *>(W); Box && Box->isVisible()) {
                Seen = Box->windowFlags();
                Shown = true;
                Box->button(QMessageBox::Ok)->click();
            }
    });
    Poll.start(10);
    EXPECT_EQ(Application->MessageBox("Done.", "Alert", MB_OK), IDOK);
    Poll.stop();
    ASSERT_TRUE(Shown);
    const Frame Box = FrameOf(Seen);
    EXPECT_TRUE(Box.Dialog);
    EXPECT_TRUE(Box.Close);
    EXPECT_FALSE(Box.Minimize);
    EXPECT_FALSE(Box.Maximize);
}

// A box with a short text and a long title is wide enough for the title
// in bold with the frame's icon and three buttons beside it: the window
// manager does not cut it short.
TEST(WindowFlagsTest, AMessageBoxIsWideEnoughForItsTitle)
{
    const QString Title = "Cannot Define Database";
    int Width = 0;
    QFont Bold;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *Box = qobject_cast<QMessageBox *>(W); Box && Box->isVisible()) {
                Width = Box->width();
                Bold = Box->font();
                Box->button(QMessageBox::Ok)->click();
            }
    });
    Poll.start(10);
    EXPECT_EQ(Application->MessageBox("No.", Title.toStdString(), MB_OK | MB_ICONWARNING), IDOK);
    Poll.stop();
    Bold.setBold(true);
    EXPECT_GE(Width, QFontMetrics(Bold).horizontalAdvance(Title) + 4 * 16);
}

TEST_F(FormTest, ADialogEndsAMarginBelowItsLowestControl)
{
    // Buttons end at 120; a window 200 high would leave a strip under
    // them. A sizeable window keeps the height it was given.
    for (const TFormBorderStyle Style : {bsDialog, bsSizeable}) {
        Dialog D;
        D.SetBorderStyle(Style);
        D.Ok->SetTop(95);
        D.Cancel->SetTop(95);
        D.SetBounds(0, 0, 300, 200);
        DialogScript::QueueModal([&](TForm *F) {
            EXPECT_EQ(F->ClientHeight(), Style == bsDialog ? 128 : 200);
            EXPECT_EQ(F->Widget()->height(), F->ClientHeight());
        });
        D.ShowModal();
    }
}

} // namespace

// A window that stays on top without taking the focus (the splash screen)
// is centred on the main window as it asks, while a drop-down keeps the
// place its control gives it; the splash closes when a modal window, a
// message box, a file, folder, font or print dialog opens, rather than
// cover what the user must answer.
TEST_F(FormTest, ASplashIsCentredAndGivesWayToAModalWindow)
{
    TForm Main(nullptr);
    Main.SetBounds(100, 80, 600, 400);
    TForm *MainBefore = Application->MainForm();
    Application->SetMainForm(&Main);
    Main.Show();
    TForm DropDown(nullptr);
    DropDown.SetBorderStyle(bsNone);
    DropDown.SetShowWithoutActivation(true);
    DropDown.SetBounds(7, 9, 50, 40);
    DropDown.Show();
    EXPECT_EQ(DropDown.Left(), 7);
    EXPECT_EQ(DropDown.Top(), 9);
    DropDown.Hide();
    for (const char *Opener : {"a modal window", "a message box", "a file dialog",
                               "a folder dialog", "a font dialog", "a print dialog"}) {
        SCOPED_TRACE(Opener);
        TForm Splash(nullptr);
        Splash.SetBorderStyle(bsNone);
        Splash.SetFormStyle(fsStayOnTop);
        Splash.SetShowWithoutActivation(true);
        Splash.SetPosition(poMainFormCenter);
        Splash.SetBounds(0, 0, 200, 100);
        bool Closed = false;
        Splash.OnClose = [&](TObject *, TCloseAction &) { Closed = true; };
        Splash.Show();
        // Centred on the main window's frame, which the window system may
        // draw a little wider on one side than the other.
        EXPECT_NEAR(Splash.Left(), Main.Left() + (Main.Width() - 200) / 2, 8);
        EXPECT_NEAR(Splash.Top(), Main.Top() + (Main.Height() - 100) / 2, 8);
        ASSERT_TRUE(Splash.Visible());
        if (std::string(Opener) == "a modal window") {
            Dialog D;
            bool CoveredWhileShown = true;
            DialogScript::QueueModal([&](TForm *) { CoveredWhileShown = Splash.Visible(); });
            D.ShowModal();
            EXPECT_FALSE(CoveredWhileShown);
        } else if (std::string(Opener) == "a message box") {
            DialogScript::QueueAnswer(IDOK);
            Application->MessageBox("Done.", "Perlix", MB_OK);
        } else if (std::string(Opener) == "a file dialog") {
            TOpenDialog Open(nullptr);
            DialogScript::QueueFileName("/data/in.txt");
            EXPECT_TRUE(Open.Execute());
        } else if (std::string(Opener) == "a folder dialog") {
            DialogScript::QueueFileName("/data");
            EXPECT_EQ(SelectDirectory("Folder", "", nullptr), "/data");
        } else if (std::string(Opener) == "a font dialog") {
            TFontDialog Font(nullptr);
            DialogScript::QueueAnswer(IDOK);
            EXPECT_TRUE(Font.Execute());
        } else {
            DialogScript::QueueFileName("/data/out.pdf");
            TPrinter Paper;
            EXPECT_TRUE(Paper.ExecutePrintDialog());
        }
        EXPECT_TRUE(Closed);
        EXPECT_FALSE(Splash.Visible());
    }
    Application->SetMainForm(MainBefore);
}

// A window centred on the main window stays centred as its size changes
// while it shows (its code sizes it, a dialog of Qt's settles its layout),
// each time from its size and frame then. A window the user has moved, or
// that its code has put somewhere, stays where it was put.
TEST_F(FormTest, ACentredWindowFollowsItsSizeUntilMovedByTheUserOrItsCode)
{
    TForm Main(nullptr);
    Main.SetBounds(100, 80, 700, 500);
    TForm *MainBefore = Application->MainForm();
    Application->SetMainForm(&Main);
    Main.Show();
    SimulatedInput::Settle();
    enum Mover { Nobody, TheUser, ItsCode };
    struct Case
    {
        const char *Name;
        bool OfQt;
        Mover MovedBy;
    };
    const Case Cases[] = {
        {"a form", false, Nobody},
        {"a form the user moved", false, TheUser},
        {"a form its code moved", false, ItsCode},
        {"a dialog of Qt's", true, Nobody},
        {"a dialog of Qt's the user moved", true, TheUser},
    };
    // The window manager's frame is as wide on each side here: centred
    // frames have centred insides.
    auto Centred = [&](const QWidget *W) {
        const QPoint Off = W->geometry().center() - Main.Widget()->geometry().center();
        return std::abs(Off.x()) <= 1 && std::abs(Off.y()) <= 1;
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm Form(nullptr);
        Form.SetPosition(poMainFormCenter);
        Form.SetBounds(0, 0, 300, 200);
        QDialog OfQt(Main.Widget());
        OfQt.resize(300, 200);
        QWidget *W = C.OfQt ? static_cast<QWidget *>(&OfQt) : Form.Widget();
        C.OfQt ? OfQt.show() : Form.Show();
        SimulatedInput::Settle();
        EXPECT_TRUE(Centred(W)) << W->geometry().x() << "," << W->geometry().y();
        const QPoint Moved = W->geometry().topLeft() + QPoint(-60, 40);
        if (C.MovedBy == TheUser)
            W->windowHandle()->setPosition(Moved);
        else if (C.MovedBy == ItsCode)
            Form.SetBounds(Form.Left() - 60, Form.Top() + 40, Form.Width(), Form.Height());
        SimulatedInput::Settle();
        if (C.MovedBy != Nobody) {
            ASSERT_EQ(W->geometry().topLeft(), Moved);
        }
        // Wider and taller, then narrower and lower.
        for (const QSize Size : {QSize(420, 260), QSize(240, 150)}) {
            if (C.OfQt)
                OfQt.resize(Size);
            else
                Form.SetBounds(Form.Left(), Form.Top(), Size.width(), Size.height());
            SimulatedInput::Settle();
            ASSERT_EQ(W->size(), Size);
            if (C.MovedBy == Nobody)
                EXPECT_TRUE(Centred(W)) << Size.width() << "x" << Size.height();
            else
                EXPECT_EQ(W->geometry().topLeft(), Moved);
        }
    }
    Application->SetMainForm(MainBefore);
}

// The window manager minimises a modal window with the windows it stands
// over, from the dialog's own button or the main window's, and a desktop
// without a task bar has no way back: they all come back at once, a
// dialog opened from a dialog as well.
TEST_F(FormTest, AModalWindowMinimisedComesBackWithTheWindowsUnderIt)
{
    TForm Main(nullptr);
    Main.SetBounds(100, 80, 600, 400);
    TForm *MainBefore = Application->MainForm();
    Application->SetMainForm(&Main);
    Main.Show();
    SimulatedInput::ActivateAndWait(&Main);
    for (const int Depth : {1, 2}) {
        SCOPED_TRACE(Depth);
        Dialog Outer;
        Dialog Inner;
        std::vector<TForm *> Shown;
        bool Minimised = false;
        bool CameBack = false;
        const auto MinimiseAll = [&](TForm *Top) {
            Shown.push_back(Top);
            for (TForm *F : Shown)
                F->Widget()->setWindowState(Qt::WindowMinimized);
            Minimised = Top->WindowState() == wsMinimized;
            SimulatedInput::Settle();
            CameBack = true;
            for (TForm *F : Shown)
                CameBack = CameBack && F->WindowState() == wsNormal && F->Visible();
            Top->SetModalResult(mrOk);
        };
        Shown.push_back(&Main);
        if (Depth == 1) {
            DialogScript::QueueModal(MinimiseAll);
        } else {
            DialogScript::QueueModal([&](TForm *F) {
                Shown.push_back(F);
                DialogScript::QueueModal(MinimiseAll);
                Inner.ShowModal();
            });
        }
        Outer.ShowModal();
        EXPECT_TRUE(Minimised);
        EXPECT_TRUE(CameBack);
        EXPECT_EQ(Main.WindowState(), wsNormal);
    }
    Main.Hide();
    Application->SetMainForm(MainBefore);
}

// The window that was active when a modal window opened has the keyboard
// again once it closes, also when a message box over the modal window
// closed just before it: the window manager, still busy with the box, may
// otherwise leave no window active, and keys go nowhere until a click.
TEST_F(FormTest, TheWindowActiveBeforeAModalWindowIsActiveAfterIt)
{
    TForm Main(nullptr);
    Main.SetBounds(100, 80, 600, 400);
    TForm *MainBefore = Application->MainForm();
    Application->SetMainForm(&Main);
    Main.Show();
    ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Main));
    for (const bool BoxFirst : {false, true}) {
        SCOPED_TRACE(BoxFirst ? "a message box closed just before" : "alone");
        Dialog D;
        DialogScript::QueueModal([&](TForm *F) {
            SimulatedInput::ActivateAndWait(F);
            if (BoxFirst) {
                DialogScript::QueueAnswer(IDOK);
                Application->MessageBox("Confidence intervals cannot be calculated.", "Alert");
            }
            // The window manager leaves no window active as the two close.
            QApplication::setActiveWindow(nullptr);
            F->SetModalResult(mrOk);
        });
        EXPECT_EQ(D.ShowModal(), mrOk);
        SimulatedInput::Settle();
        EXPECT_EQ(QApplication::activeWindow(), Main.Widget());
    }
    Main.Hide();
    Application->SetMainForm(MainBefore);
}
