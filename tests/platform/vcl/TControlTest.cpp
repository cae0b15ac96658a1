// The component and control base: ownership, parents, font and colour
// that follow the parent with their notifications, cursors and focus.
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/Resources.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes each message and hook it overrides, and its own end, to a log that several controls can
// share, so that a test can check the order of events across controls.
class Watched : public TCustomControl
{
public:
    explicit Watched(TComponent *Owner, std::vector<std::string> *Log = nullptr)
        : TCustomControl(Owner), FLog(Log)
    {
    }
    ~Watched() override
    {
        // The name can still be read here, because the base class destructor runs after this body.
        if (FLog)
            FLog->push_back("gone " + Name());
    }

protected:
    void CMFontChanged(TMessage &Message) override
    {
        // The note comes before the base call, which passes the change on to the children. Written
        // the other way round, a child's entry would stand ahead of its parent's.
        Note("font");
        TCustomControl::CMFontChanged(Message);
    }
    void CMColorChanged(TMessage &Message) override
    {
        Note("colour");
        TCustomControl::CMColorChanged(Message);
    }
    void CMCursorChanged(TMessage &Message) override
    {
        Note("cursor");
        TCustomControl::CMCursorChanged(Message);
    }
    void DoEnter() override { Note("enter"); }
    void DoExit() override { Note("exit"); }
    void Notification(TComponent *AComponent, TOperation Operation) override
    {
        // Only removals are noted. The component leaving must still have its name at this point,
        // since the entry is built from it.
        if (Operation == opRemove)
            Note("removed " + AComponent->Name());
    }

private:
    void Note(const std::string &What)
    {
        if (FLog)
            FLog->push_back(Name() + " " + What);
    }
    // Not owned and may be null, which turns logging off. The tests declare the vector before the
    // controls, so it outlives them and the destructor can still write to it.
    std::vector<std::string> *FLog;
};

TEST(Component, OwnerFreesWhatItOwnsAndTellsThoseWhoAsked)
{
    std::vector<std::string> Log;
    auto *Form = new Watched(nullptr, &Log);
    Form->SetName("form");
    auto *A = new Watched(Form, &Log);
    A->SetName("a");
    auto *B = new Watched(Form, &Log);
    B->SetName("b");
    Watched Outside(nullptr, &Log);
    Outside.SetName("outside");
    // Outside neither owns A nor is its parent, so this request is what brings it the removal
    // notice.
    Outside.FreeNotification(A);
    EXPECT_EQ(Form->FindComponent("b"), B);
    EXPECT_EQ(Form->ComponentCount(), 2);
    // Deleting an owned component directly takes it off the owner's list, so the later delete of
    // Form frees only B.
    delete A;
    EXPECT_EQ(Form->ComponentCount(), 1);
    EXPECT_NE(std::find(Log.begin(), Log.end(), "outside removed a"), Log.end());
    Log.clear();
    delete Form;
    EXPECT_NE(std::find(Log.begin(), Log.end(), "gone b"), Log.end());
}

TEST(Control, FontAndColourFollowTheParentUntilSetOnTheControl)
{
    std::vector<std::string> Log;
    Watched Parent(nullptr, &Log);
    Parent.SetName("parent");
    Watched Child(nullptr, &Log);
    Child.SetName("child");
    Child.SetParent(&Parent);
    // Entries left by the set-up, such as those from SetParent, would spoil the exact comparison
    // below.
    Log.clear();

    // The size is changed on the font object and not through the control, so the font itself has
    // to tell its control of the change.
    Parent.Font()->SetSize(14);
    EXPECT_EQ(Child.Font()->Size(), 14);
    EXPECT_TRUE(Child.ParentFont());
    const std::vector<std::string> Both = {"parent font", "child font"};
    EXPECT_EQ(Log, Both);

    // Setting a size of its own ends the following: the parent's 20 leaves the child at 9. Turning
    // ParentFont on again takes over the parent's present 20 at once, without a new change there.
    Child.Font()->SetSize(9);
    EXPECT_FALSE(Child.ParentFont());
    Parent.Font()->SetSize(20);
    EXPECT_EQ(Child.Font()->Size(), 9);
    Child.SetParentFont(true);
    EXPECT_EQ(Child.Font()->Size(), 20);

    Log.clear();
    Child.SetParentColor(true);
    Parent.SetColor(clYellow);
    EXPECT_EQ(Child.Color(), clYellow);
    Child.SetColor(clRed);
    EXPECT_FALSE(Child.ParentColor());
    Parent.SetColor(clBlue);
    EXPECT_EQ(Child.Color(), clRed);
    // Yellow gives the first two entries, the child's own red the third and the parent's blue the
    // last. Blue does not reach the child, and SetParentColor itself adds nothing.
    const std::vector<std::string> Colours = {"parent colour", "child colour", "child colour",
                                              "parent colour"};
    EXPECT_EQ(Log, Colours);
}

TEST(Control, CursorChangeIsNotifiedAndShownOverTheClientArea)
{
    std::vector<std::string> Log;
    Watched C(nullptr, &Log);
    C.SetName("c");
    C.SetBounds(0, 0, 50, 50);
    C.Show();
    C.SetCursor(crHSplit);
    // Setting the same cursor again must not notify, so the count stays at one.
    C.SetCursor(crHSplit);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "c cursor"), 1);
    SimulatedInput::MouseMove(&C, 10, 10, false);
    EXPECT_EQ(C.Widget()->cursor().shape(), Qt::SplitHCursor);
}

// Qt's own dialogs size their text from the default font's point size (the
// page set-up's preview at a quarter of it): the program's default font is
// given to Qt in points of the same pixels, so that no size comes out
// negative, with a warning on the terminal.
TEST(Control, QtDrawsInTheProgramsDefaultFontOnceAControlIsMade)
{
    // Making a control is what hands the default font to Qt, so this has to come before
    // QApplication::font() is read.
    Watched C(nullptr, nullptr);
    const QFont Program = QtBridge::Font(TFont());
    const QFont Default = QApplication::font();
    EXPECT_EQ(Default.family(), "Liberation Sans");
    EXPECT_EQ(Default.family(), Program.family());
    // Qt returns -1 as the point size of a font given in pixels; a quarter of that would be -0.25.
    EXPECT_GT(QFont().pointSizeF() * 0.25, 0.0);
    // One font is given in points and the other may be in pixels, so the sizes Qt resolves them to
    // are compared, not the sizes asked for.
    EXPECT_EQ(QFontInfo(Default).pixelSize(), QFontInfo(Program).pixelSize());
    EXPECT_EQ(QFontMetrics(Default).height(), QFontMetrics(Program).height());
}

TEST(Cursors, AProgramCursorIsMadeFromItsPictureWhenFirstShown)
{
    constexpr TCursor Number = 150;
    // A load that fails must leave its number unregistered. The next number is used so that Number
    // itself is still untouched below.
    EXPECT_FALSE(LoadCursorResource(Number + 1, "NO_SUCH_PICTURE", 0, 0));
    EXPECT_FALSE(TCursors::Has(Number + 1));
    ASSERT_TRUE(LoadCursorResource(Number, "TSHORARROWRIGHT", 27, 16));
    EXPECT_TRUE(TCursors::Has(Number));
    const QCursor Shown = QtBridge::Cursor(Number);
    EXPECT_EQ(Shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(Shown.hotSpot(), QPoint(27, 16));
    EXPECT_FALSE(Shown.pixmap().isNull());
    // A shape set later, or set before the picture is first shown, wins.
    QtBridge::SetCursor(Number, QCursor(Qt::CrossCursor));
    EXPECT_EQ(QtBridge::Cursor(Number).shape(), Qt::CrossCursor);
    // The new picture is loaded but not asked for before a shape is set, so the waiting load must
    // not replace that shape later.
    ASSERT_TRUE(LoadCursorResource(Number, "TSARROWREV", 16, 1));
    QtBridge::SetCursor(Number, QCursor(Qt::IBeamCursor));
    EXPECT_EQ(QtBridge::Cursor(Number).shape(), Qt::IBeamCursor);
}

TEST(Control, FocusMovesBetweenControlsWithEnterAndExit)
{
    std::vector<std::string> Log;
    Watched Form(nullptr, &Log);
    Form.SetName("form");
    Form.SetBounds(0, 0, 200, 100);
    Watched A(nullptr, &Log);
    A.SetName("a");
    A.SetParent(&Form);
    A.SetBounds(0, 0, 50, 50);
    A.SetTabStop(true);
    Watched B(nullptr, &Log);
    B.SetName("b");
    B.SetParent(&Form);
    B.SetBounds(60, 0, 50, 50);
    B.SetTabStop(true);
    Form.Show();
    A.SetFocus();
    // Focus and activation arrive as events, so they are processed before Focused() is asked.
    QApplication::processEvents();
    EXPECT_TRUE(A.Focused());
    // Drops what the first focus change logged, which leaves only the move from A to B: the exit
    // must come before the enter.
    Log.clear();
    B.SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(B.Focused());
    const std::vector<std::string> Moves = {"a exit", "b enter"};
    EXPECT_EQ(Log, Moves);
    EXPECT_EQ(TWinControl::FocusedControl(), &B);
}

} // namespace

#include "platform/vcl/TPopupMenu.h"

#include <QAction>
#include <QMenu>

namespace {

TEST(PopupMenu, ShowsTheVisibleEntriesAndClicksTheChosenOne)
{
    TPopupMenu Menu(nullptr);
    int Clicked = 0;
    const char *Captions[] = {"&Copy", "-", "Hidden", "Paste"};
    for (const char *C : Captions) {
        auto *Item = new TMenuItem(nullptr);
        Item->SetCaption(C);
        Item->SetVisible(std::string(C) != "Hidden");
        Item->OnClick = [&Clicked](TObject *) { ++Clicked; };
        Menu.Items()->Add(Item);
    }
    // Index 3 is Paste, as the hidden entry still counts in the menu's own list.
    Menu.Items()->Items(3)->SetEnabled(false);
    bool Announced = false;
    Menu.OnPopup = [&](TObject *) { Announced = true; };
    Menu.Popup(10, 10);
    ASSERT_NE(QtBridge::Menu(Menu), nullptr);
    EXPECT_TRUE(Announced);
    // Without the hidden entry the actions are Copy, the separator and Paste, so action 2 stands
    // for item 3.
    QList<QAction *> Actions = QtBridge::Menu(Menu)->actions();
    ASSERT_EQ(Actions.size(), 3);
    EXPECT_TRUE(Actions[1]->isSeparator());
    EXPECT_FALSE(Actions[2]->isEnabled());
    Actions[0]->trigger();
    EXPECT_EQ(Clicked, 1);
    QtBridge::Menu(Menu)->close();
}

} // namespace

TEST(Control, BoundsFarOutsideTheWindowSystemsRangeAreKeptButPlacedInsideIt)
{
    struct Case
    {
        int32_t Left, Top, Width, Height;
    };
    // In the first two cases left plus width, or top plus height, is beyond 32 bits, so adding
    // them as int32_t would overflow. The third starts at the lowest values.
    const Case Cases[]{
        {INT32_MAX - 10, 0, 1000, 20},
        {0, INT32_MAX - 5, 20, INT32_MAX},
        {INT32_MIN + 3, INT32_MIN, INT32_MAX, 1},
    };
    for (const Case &K : Cases) {
        Watched C(nullptr);
        C.SetBounds(K.Left, K.Top, K.Width, K.Height);
        EXPECT_EQ(C.Left(), K.Left);
        EXPECT_EQ(C.Top(), K.Top);
        EXPECT_EQ(C.Width(), K.Width);
        EXPECT_EQ(C.Height(), K.Height);
        // The control keeps the numbers it was given; the limits apply to the geometry of its Qt
        // widget only.
        const QRect G = C.Widget()->geometry();
        EXPECT_LE(G.width(), QWIDGETSIZE_MAX);
        // Widened to 64 bits first, because the absolute value of INT32_MIN does not fit in an
        // int.
        EXPECT_LE(std::abs(static_cast<int64_t>(G.x())), QWIDGETSIZE_MAX);
    }
}
