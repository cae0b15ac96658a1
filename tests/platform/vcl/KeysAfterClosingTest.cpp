// Keys typed in the same burst as the key that closes a window reach the
// program addressed to that window: a modal form whose result is set and
// whose loop has not yet ended, or a dialog of Qt's already hidden. They
// must do in the window under it what they do when typed a moment later,
// in the order typed, also when one of them opens a window with a loop of
// its own; and a key that reaches a window before Qt has taken it for the
// active one must still find its shortcuts. The keys come in as the window
// system's own (spontaneous) keys, all in one go, as a burst read at once.
// Keys typed in the same burst as the key that opens a modal window must
// reach that window, in the order typed, whichever way it opens: the key
// that opens it opens it before the next key is read (a button's
// accelerator too), and the new window takes the keys before Qt has taken
// it for the active one. (Keys the window system still gives the window
// under it are held and given to the new one at the X server, which the
// offscreen platform has not: Qt drops a key for a window a modal window
// keeps keys from before any filter sees it. The X script of keys typed as
// a window opens counts those.)
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMainMenu.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Qt's own entry for a key of the window system (exported by QtGui; its
// test library types through it as well).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type t, int k,
                                    Qt::KeyboardModifiers mods, const QString &text = QString(),
                                    bool autorep = false, ushort count = 1);

namespace {

struct Typed
{
    int Key;
    Qt::KeyboardModifiers Mods;
    const char *Text;
};

const Typed Return{Qt::Key_Return, Qt::NoModifier, "\r"};
const Typed Escape{Qt::Key_Escape, Qt::NoModifier, "\x1b"};
const Typed AltV{Qt::Key_V, Qt::AltModifier, "v"};
const Typed CtrlK{Qt::Key_K, Qt::ControlModifier, "\x0b"};
const Typed CtrlO{Qt::Key_O, Qt::ControlModifier, "\x0f"};
const Typed X{Qt::Key_X, Qt::NoModifier, "x"};
const Typed AltD{Qt::Key_D, Qt::AltModifier, "d"};
const Typed CtrlF{Qt::Key_F, Qt::ControlModifier, "\x06"};
const Typed Nine{Qt::Key_9, Qt::NoModifier, "9"};
const Typed Tab{Qt::Key_Tab, Qt::NoModifier, "\t"};

// Each key pressed and let go, addressed to W, as the window system hands
// them on.
void TypeInto(QWindow *W, const std::vector<Typed> &Keys)
{
    for (const Typed &K : Keys) {
        qt_handleKeyEvent(W, QEvent::KeyPress, K.Key, K.Mods, QString::fromLatin1(K.Text));
        qt_handleKeyEvent(W, QEvent::KeyRelease, K.Key, K.Mods, QString::fromLatin1(K.Text));
    }
}

// Runs the program's events until Done holds, two seconds at most.
template <typename Condition> bool SettleUntil(Condition Done)
{
    QElapsedTimer Since;
    Since.start();
    while (!Done() && !Since.hasExpired(2000)) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    SimulatedInput::Settle();
    return Done();
}

// Runs the program's events until what the keys typed so far posted has
// been handled, and the window layer has seen that it has: a key typed next
// is no key read in one go with theirs, which would wait for that.
void SettleKeys()
{
    for (int I = 0; I < 3; ++I)
        SimulatedInput::Settle();
}

class AnswerForm : public TForm
{
public:
    explicit AnswerForm(const char *Caption) : TForm(nullptr)
    {
        SetBounds(200, 150, 300, 150);
        SetCaption(Caption);
        auto *Ok = new TButton(this);
        Ok->SetParent(this);
        Ok->SetCaption("&OK");
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        auto *Cancel = new TButton(this);
        Cancel->SetParent(this);
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Cancel->SetLeft(100);
        SetActiveControl(Ok);
    }
};

// The main window: an edit with the focus, a View menu, Ctrl+K counted and
// Ctrl+O opening a modal form.
class BurstMainWindow : public TForm
{
public:
    BurstMainWindow() : TForm(nullptr), Edit(new TEdit(this)), Again("Again")
    {
        SetBounds(100, 80, 600, 400);
        SetCaption("Main");
        Edit->SetParent(this);
        Edit->SetTop(60);
        Edit->OnKeyUp = [this](TObject *, uint16_t &Key, TShiftState) { Up.push_back(Key); };
        SetActiveControl(Edit);
        Menu = new TMainMenu(this);
        auto *View = new TMenuItem(this);
        View->SetCaption("&View");
        Menu->Items()->Add(View);
        auto *Count = new TMenuItem(this);
        Count->SetCaption("&Count");
        Count->SetShortCut(scCtrl | 'K');
        Count->OnClick = [this](TObject *) { ++Counted; };
        View->Add(Count);
        auto *Open = new TMenuItem(this);
        Open->SetCaption("&Open");
        Open->SetShortCut(scCtrl | 'O');
        Open->OnClick = [this](TObject *) { Opened.push_back(Again.ShowModal()); };
        View->Add(Open);
        Menu->Attach(this);
        ViewMenu = View;
    }

    // As the program's main window does: the menu's shortcuts come before
    // the controls.
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override
    {
        if (Menu->IsShortCut(Key, Shift)) {
            Key = 0;
            return;
        }
        TForm::HandleDialogKey(Key, Shift);
    }

    bool ViewMenuOpen() const
    {
        auto *Popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return Popup && Popup->title() == QStringLiteral("&View");
    }

    void CloseMenus()
    {
        while (QWidget *Popup = QApplication::activePopupWidget())
            Popup->close();
        // The menu bar keeps the focus its letter gave it.
        Edit->SetFocus();
    }

    TEdit *Edit;
    TMainMenu *Menu = nullptr;
    TMenuItem *ViewMenu = nullptr;
    AnswerForm Again;
    int Counted = 0;
    std::vector<int32_t> Opened;
    // The keys let go in the edit.
    std::vector<uint16_t> Up;
};

class KeysAfterClosing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainBefore = Application->MainForm();
        Application->SetMainForm(&Main);
        Main.Show();
        ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Main));
        SettleKeys();
    }

    void TearDown() override
    {
        Main.CloseMenus();
        Main.Hide();
        Application->SetMainForm(MainBefore);
    }

    BurstMainWindow Main;
    TForm *MainBefore = nullptr;
};

// How the window the keys were typed into goes.
enum class Closing {
    ModalFormByEnter,
    ModalFormByEscape,
    QtDialogByEscape,
    // A message box over a modal form, closed by Enter; Escape then closes
    // the form.
    MessageBoxOverAFormByEnter,
    // No window closes: the keys reach a window that shows before Qt has
    // taken it for the active one.
    ActivationOnItsWay,
};

// Types the key that closes a window as How says, and After in the same
// burst.
void TypeAsItCloses(BurstMainWindow &Main, Closing How, const std::vector<Typed> &After)
{
    switch (How) {
    case Closing::ModalFormByEnter:
    case Closing::ModalFormByEscape: {
        AnswerForm Options("Options");
        // A key that goes astray leaves a form open: the test ends it
        // rather than wait.
        QObject Guard;
        QTimer::singleShot(4000, &Guard, [&] {
            for (AnswerForm *Open : {&Options, &Main.Again})
                if (Open->Modal())
                    Open->SetModalResult(mrAbort);
        });
        QTimer::singleShot(0, Options.Widget(), [&] {
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Options));
            std::vector<Typed> Keys{How == Closing::ModalFormByEnter ? Return : Escape};
            Keys.insert(Keys.end(), After.begin(), After.end());
            TypeInto(Options.Widget()->windowHandle(), Keys);
        });
        EXPECT_EQ(Options.ShowModal(), How == Closing::ModalFormByEnter ? mrOk : mrCancel);
        break;
    }
    case Closing::MessageBoxOverAFormByEnter: {
        AnswerForm Options("Options");
        QObject Guard;
        QTimer::singleShot(4000, &Guard, [&] {
            if (QWidget *Box = QApplication::activeModalWidget(); Box && Box != Options.Widget())
                Box->close();
            for (AnswerForm *Open : {&Options, &Main.Again})
                if (Open->Modal())
                    Open->SetModalResult(mrAbort);
        });
        QTimer::singleShot(0, Options.Widget(), [&] {
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Options));
            QTimer::singleShot(0, Options.Widget(), [&] {
                QWidget *Box = QApplication::activeModalWidget();
                ASSERT_TRUE(Box && Box != Options.Widget());
                std::vector<Typed> Keys{Return, Escape};
                Keys.insert(Keys.end(), After.begin(), After.end());
                TypeInto(Box->windowHandle(), Keys);
            });
            EXPECT_EQ(Application->MessageBox("The confidence limits cannot be calculated.",
                                              "Alert", MB_OK),
                      IDOK);
        });
        EXPECT_EQ(Options.ShowModal(), mrCancel);
        break;
    }
    case Closing::QtDialogByEscape: {
        QDialog Print(Main.Widget());
        QObject Guard;
        QTimer::singleShot(4000, &Guard, [&] {
            if (Main.Again.Modal())
                Main.Again.SetModalResult(mrAbort);
            if (Print.isVisible())
                Print.done(QDialog::Accepted);
        });
        Print.setWindowTitle("Print");
        Print.resize(300, 200);
        QTimer::singleShot(0, &Print, [&] {
            std::vector<Typed> Keys{Escape};
            Keys.insert(Keys.end(), After.begin(), After.end());
            TypeInto(Print.windowHandle(), Keys);
        });
        EXPECT_EQ(Print.exec(), QDialog::Rejected);
        break;
    }
    case Closing::ActivationOnItsWay: {
        // A window closed a moment ago; the window system has given the
        // main window the keys, and Qt has not heard of it yet.
        AnswerForm Other("Other");
        Other.Show();
        EXPECT_TRUE(SimulatedInput::ActivateAndWait(&Other));
        Other.Hide();
        SimulatedInput::Settle();
        QApplication::setActiveWindow(nullptr);
        TypeInto(Main.Widget()->windowHandle(), After);
        break;
    }
    }
}

TEST_F(KeysAfterClosing, KeysTypedAsAWindowClosesDoInTheWindowUnderItWhatTheyDoThere)
{
    struct Case
    {
        Closing How;
        const char *Name;
    };
    const Case Hows[] = {
        {Closing::ModalFormByEnter, "a modal form closed by Enter"},
        {Closing::ModalFormByEscape, "a modal form closed by Escape"},
        {Closing::QtDialogByEscape, "a dialog of Qt's closed by Escape"},
        {Closing::MessageBoxOverAFormByEnter,
         "a message box over a modal form closed by Enter, then the form by Escape"},
        {Closing::ActivationOnItsWay, "the main window's activation on its way"},
    };
    struct Then
    {
        const char *Name;
        std::vector<Typed> Keys;
    };
    const Then Thens[] = {
        {"Alt+V", {AltV}},
        {"a letter", {X}},
        {"a shortcut", {CtrlK}},
        {"a key that opens a modal form, Escape and Alt+V", {CtrlO, Escape, AltV}},
    };
    for (const Case &C : Hows)
        for (const Then &T : Thens) {
            // Typed straight into the main window, a key that opens a
            // modal form waits there for the keys typed after it.
            if (C.How == Closing::ActivationOnItsWay && T.Keys.size() > 1)
                continue;
            SCOPED_TRACE(std::string(C.Name) + ", then " + T.Name);
            Main.Edit->SetText("");
            Main.Counted = 0;
            Main.Opened.clear();
            Main.Up.clear();
            TypeAsItCloses(Main, C.How, T.Keys);
            const bool MenuExpected = T.Keys.back().Key == Qt::Key_V;
            if (MenuExpected) {
                EXPECT_TRUE(SettleUntil([&] { return Main.ViewMenuOpen(); }));
            }
            if (T.Keys.front().Key == Qt::Key_X) {
                EXPECT_TRUE(SettleUntil([&] { return Main.Edit->Text() == "x"; }))
                    << Main.Edit->Text();
            }
            if (T.Keys.front().Key == Qt::Key_K) {
                EXPECT_TRUE(SettleUntil([&] { return Main.Counted == 1; })) << Main.Counted;
            }
            if (T.Keys.front().Key == Qt::Key_O) {
                EXPECT_EQ(Main.Opened, std::vector<int32_t>{mrCancel});
            }
            // The key that closed the window went up there too.
            if (T.Keys.size() == 1) {
                for (const uint16_t Key : {VK_RETURN, VK_ESCAPE})
                    EXPECT_EQ(std::count(Main.Up.begin(), Main.Up.end(), Key), 0) << Key;
            }
            Main.CloseMenus();
            SettleKeys();
            // Nothing is left waiting: a key typed now reaches the main
            // window at once.
            Main.Edit->SetText("");
            TypeInto(Main.Widget()->windowHandle(), {X});
            EXPECT_EQ(Main.Edit->Text(), "x");
            EXPECT_EQ(QApplication::activeWindow(), Main.Widget());
        }
}

// A form asking for a value and its label, as the format of a cohort
// variable is asked for: the value's edit has the focus, OK is the default
// button.
class ValueForm : public TForm
{
public:
    ValueForm() : TForm(nullptr), Value(new TEdit(this)), Label(new TEdit(this))
    {
        SetBounds(220, 170, 300, 150);
        SetCaption("Enter New Format");
        Value->SetParent(this);
        Label->SetParent(this);
        Label->SetTop(40);
        auto *Ok = new TButton(this);
        Ok->SetParent(this);
        Ok->SetCaption("&OK");
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Ok->SetTop(90);
        auto *Cancel = new TButton(this);
        Cancel->SetParent(this);
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Cancel->SetTop(90);
        Cancel->SetLeft(100);
        SetActiveControl(Value);
    }

    // Its value and label, when OK closed it.
    std::string Asked()
    {
        Value->SetText("");
        Label->SetText("");
        SetActiveControl(Value);
        return ShowModal() == mrOk ? Value->Text() + "|" + Label->Text() : "(cancelled)";
    }

    TEdit *Value;
    TEdit *Label;
};

// A modal form with an edit of its own that has the focus (where a key
// that goes astray lands), an "A&dd" button and a default button, each of
// which opens the value form.
class UnderForm : public TForm
{
public:
    UnderForm() : TForm(nullptr), Edit(new TEdit(this))
    {
        SetBounds(160, 120, 420, 240);
        SetCaption("Edit Cohort Variable");
        Edit->SetParent(this);
        auto *Add = new TButton(this);
        Add->SetParent(this);
        Add->SetCaption("A&dd");
        Add->SetTop(40);
        Add->OnClick = [this](TObject *) { Answers.push_back(Format.Asked()); };
        auto *Open = new TButton(this);
        Open->SetParent(this);
        Open->SetCaption("Open");
        Open->SetDefault(true);
        Open->SetTop(80);
        Open->OnClick = [this](TObject *) { Answers.push_back(Format.Asked()); };
        auto *Cancel = new TButton(this);
        Cancel->SetParent(this);
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Cancel->SetTop(120);
        SetActiveControl(Edit);
    }

    TEdit *Edit;
    ValueForm Format;
    std::vector<std::string> Answers;
};

// How the window the keys are typed for opens.
enum class Opening {
    // A button's accelerator in a modal form.
    ByButtonAccelerator,
    // Enter on a modal form's default button.
    ByDefaultButton,
    // A menu shortcut of the main window.
    ByMenuShortcut,
    // A message box, opened by a menu shortcut of the main window.
    MessageBoxByMenuShortcut,
    // A dialog of Qt's own, opened by a menu shortcut of the main window.
    QtDialogByMenuShortcut,
};

class KeysAsAWindowOpens : public KeysAfterClosing
{
protected:
    void SetUp() override
    {
        KeysAfterClosing::SetUp();
        auto *Item = new TMenuItem(&Main);
        Item->SetCaption("&Format");
        Item->SetShortCut(scCtrl | 'F');
        Item->OnClick = [this](TObject *) {
            switch (How) {
            case Opening::MessageBoxByMenuShortcut:
                Answers.push_back(Application->MessageBox("Please enter a format value.",
                                                          "Invalid Entry", MB_OKCANCEL) == IDOK
                                      ? "OK"
                                      : "(cancelled)");
                break;
            case Opening::QtDialogByMenuShortcut: {
                QDialog Dialog(Main.Widget());
                Dialog.setWindowTitle("Print");
                auto *Layout = new QVBoxLayout(&Dialog);
                auto *Copies = new QLineEdit(&Dialog);
                Layout->addWidget(Copies);
                auto *Buttons =
                    new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
                Layout->addWidget(Buttons);
                QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
                QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
                Copies->setFocus();
                Answers.push_back(Dialog.exec() == QDialog::Accepted ? Copies->text().toStdString()
                                                                     : "(cancelled)");
                break;
            }
            default:
                Answers.push_back(Format.Asked());
            }
        };
        Main.ViewMenu->Add(Item);
    }

    // The window the window system gives the keys: the modal window that
    // shows, once the program has handed it the keys, else the active one.
    static QWindow *WindowWithTheKeys()
    {
        if (QWindow *Modal = QGuiApplication::modalWindow())
            return Modal;
        return QApplication::activeWindow() ? QApplication::activeWindow()->windowHandle()
                                            : nullptr;
    }

    // Types the key that opens a window as How says, then After at once:
    // each key as the program reads it next, before the new window is
    // Qt's active one.
    std::vector<std::string> TypeAsItOpens(Opening Way, const std::vector<Typed> &After)
    {
        How = Way;
        Answers.clear();
        Under.Answers.clear();
        Main.Edit->SetText("");
        QObject Guard;
        QTimer::singleShot(4000, &Guard, [&] {
            while (QWidget *Box = QApplication::activeModalWidget()) {
                Box->close();
                if (Under.Format.Modal())
                    Under.Format.SetModalResult(mrAbort);
                if (Format.Modal())
                    Format.SetModalResult(mrAbort);
                if (Under.Modal())
                    Under.SetModalResult(mrAbort);
                QApplication::processEvents();
            }
        });
        // Read once the key that opens the window has been read, from the
        // loop of the window it opens, if it opened one at once.
        auto TypeAfter = [&] {
            QTimer::singleShot(0, Main.Widget(), [&] {
                for (const Typed &K : After)
                    TypeInto(WindowWithTheKeys(), {K});
            });
        };
        if (Way == Opening::ByButtonAccelerator || Way == Opening::ByDefaultButton) {
            QTimer::singleShot(0, Under.Widget(), [&] {
                EXPECT_TRUE(SimulatedInput::ActivateAndWait(&Under));
                Under.Edit->SetText("");
                TypeAfter();
                TypeInto(Under.Widget()->windowHandle(),
                         {Way == Opening::ByButtonAccelerator ? AltD : Return});
                // Done with the form the keys opened: what the keys left in
                // the form under it is kept, and it closes.
                UnderEdit = Under.Edit->Text();
                Under.SetModalResult(mrCancel);
            });
            Under.ShowModal();
            return Under.Answers;
        }
        TypeAfter();
        TypeInto(Main.Widget()->windowHandle(), {CtrlF});
        return Answers;
    }

    Opening How = Opening::ByMenuShortcut;
    ValueForm Format;
    UnderForm Under;
    std::vector<std::string> Answers;
    std::string UnderEdit;
};

TEST_F(KeysAsAWindowOpens, KeysTypedAsAWindowOpensGoToItInTheOrderTyped)
{
    struct Case
    {
        Opening Way;
        const char *Name;
        std::vector<Typed> After;
        std::string Expected;
    };
    const Case Cases[] = {
        {Opening::ByButtonAccelerator,
         "a form opened by a button's accelerator, then 9 Tab x Enter",
         {Nine, Tab, X, Return},
         "9|x"},
        {Opening::ByDefaultButton,
         "a form opened by Enter on the default button, then 9 Tab x Enter",
         {Nine, Tab, X, Return},
         "9|x"},
        {Opening::ByMenuShortcut,
         "a form opened by a menu shortcut, then 9 Tab x Enter",
         {Nine, Tab, X, Return},
         "9|x"},
        {Opening::ByMenuShortcut,
         "a form opened by a menu shortcut, then Escape",
         {Escape},
         "(cancelled)"},
        {Opening::MessageBoxByMenuShortcut,
         "a message box opened by a menu shortcut, then Enter",
         {Return},
         "OK"},
        {Opening::QtDialogByMenuShortcut,
         "a dialog of Qt's opened by a menu shortcut, then 9 and Enter",
         {Nine, Return},
         "9"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        UnderEdit.clear();
        EXPECT_EQ(TypeAsItOpens(C.Way, C.After), std::vector<std::string>{C.Expected});
        // No key went astray into the window under the new one.
        EXPECT_EQ(UnderEdit, "");
        EXPECT_EQ(Main.Edit->Text(), "");
        Main.CloseMenus();
        SettleKeys();
        ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Main));
        // Nothing is left waiting: a key typed now reaches the main window
        // at once.
        TypeInto(Main.Widget()->windowHandle(), {X});
        EXPECT_EQ(Main.Edit->Text(), "x");
        SettleKeys();
    }
}

// Keys read by the program in one go, as a burst typed while it was busy
// (or stopped) comes in: each acts once the keys before it have had their
// effect, in the window they left with the keys. A key that opens a form
// (a letter of an open menu, a menu shortcut, one whose command opens the
// form from a call it posts, one that opens a dialog of Qt's) is followed
// by keys that go to that form once it shows; a key that closes it, by keys
// that go to the window under it. No letter typed for the new window runs
// a command of the menu under it, and a value typed is there whole.
class KeysReadInOneGo : public KeysAfterClosing
{
protected:
    void SetUp() override
    {
        KeysAfterClosing::SetUp();
        auto Add = [this](const char *Caption, uint32_t Shortcut, std::function<void()> Do) {
            auto *Item = new TMenuItem(&Main);
            Item->SetCaption(Caption);
            Item->SetShortCut(Shortcut);
            Item->OnClick = [Do = std::move(Do)](TObject *) { Do(); };
            Main.ViewMenu->Add(Item);
        };
        Add("&Format", scCtrl | 'F', [this] { Answers.push_back(Format.Asked()); });
        Add("&Later", scCtrl | 'L', [this] {
            QMetaObject::invokeMethod(
                Main.Widget(), [this] { Answers.push_back(Format.Asked()); }, Qt::QueuedConnection);
        });
        Add("&Name", scCtrl | 'N', [this] {
            QDialog Dialog(Main.Widget());
            Dialog.setWindowTitle("Select Data File");
            auto *Layout = new QVBoxLayout(&Dialog);
            auto *Name = new QLineEdit(&Dialog);
            Layout->addWidget(Name);
            auto *Buttons =
                new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
            Layout->addWidget(Buttons);
            QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
            QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
            Name->setFocus();
            Answers.push_back(Dialog.exec() == QDialog::Accepted ? Name->text().toStdString()
                                                                 : "(cancelled)");
        });
    }

    void CloseModalWindows()
    {
        if (Format.Modal())
            Format.SetModalResult(mrAbort);
        if (Main.Again.Modal())
            Main.Again.SetModalResult(mrAbort);
        if (QWidget *Box = QApplication::activeModalWidget(); Box && !Format.Modal())
            Box->close();
    }

    ValueForm Format;
    std::vector<std::string> Answers;
};

TEST_F(KeysReadInOneGo, EachKeyActsAfterTheKeysBeforeItHaveHadTheirEffect)
{
    const SimulatedInput::QueuedKey AltV{TShiftState(ssAlt), 'V', 'v'},
        CtrlF{TShiftState(ssCtrl), 'F', 'f'}, CtrlL{TShiftState(ssCtrl), 'L', 'l'},
        CtrlN{TShiftState(ssCtrl), 'N', 'n'}, Enter{{}, VK_RETURN}, Esc{{}, VK_ESCAPE},
        TabKey{{}, VK_TAB};
    auto Letters = [](const std::string &Text) {
        std::vector<SimulatedInput::QueuedKey> Keys;
        for (const char C : Text)
            Keys.push_back(
                {{}, static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(C))), C});
        return Keys;
    };
    auto Then = [](std::vector<SimulatedInput::QueuedKey> Keys,
                   const std::vector<SimulatedInput::QueuedKey> &More) {
        Keys.insert(Keys.end(), More.begin(), More.end());
        return Keys;
    };
    const std::vector<SimulatedInput::QueuedKey> Value =
        Then(Letters("25"), Then({TabKey}, Then(Letters("x"), {Enter})));
    struct Case
    {
        const char *Name;
        std::vector<SimulatedInput::QueuedKey> Keys;
        std::vector<std::string> Answers;
        // What the main window's edit holds after.
        std::string Edit;
        // Whether the View menu is open after.
        bool MenuOpen;
    };
    const Case Cases[] = {
        {"the value form by a letter of the open menu, then 25 Tab x Enter",
         Then({AltV, {{}, 'F', 'f'}}, Value),
         {"25|x"},
         "",
         false},
        {"the value form by a menu shortcut, then 25 Tab x Enter",
         Then({CtrlF}, Value),
         {"25|x"},
         "",
         false},
        {"the value form from a call its command posts, then 25 Tab x Enter",
         Then({CtrlL}, Value),
         {"25|x"},
         "",
         false},
        // The letters of the name are the menu's own: Count and Open.
        {"a dialog of Qt's by a letter of the open menu, then a name and Enter",
         Then({AltV, {{}, 'N', 'n'}}, Then(Letters("count"), {Enter})),
         {"count"},
         "",
         false},
        {"the value form, then Escape, a letter and Alt+V",
         Then({CtrlF, Esc}, Then(Letters("x"), {AltV})),
         {"(cancelled)"},
         "x",
         true},
        {"a dialog of Qt's, then Escape and a letter",
         Then({CtrlN, Esc}, Letters("x")),
         {"(cancelled)"},
         "x",
         false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Answers.clear();
        Main.Counted = 0;
        Main.Opened.clear();
        Main.Edit->SetText("");
        // A key that goes astray leaves a window open: the test ends it
        // rather than wait.
        QObject Guard;
        QTimer::singleShot(4000, &Guard, [this] { CloseModalWindows(); });
        SimulatedInput::QueueKeys(&Main, C.Keys);
        EXPECT_TRUE(SettleUntil([&] {
            return Answers.size() == C.Answers.size() && Main.Edit->Text() == C.Edit &&
                   Main.ViewMenuOpen() == C.MenuOpen;
        }));
        EXPECT_EQ(Answers, C.Answers);
        EXPECT_EQ(Main.Edit->Text(), C.Edit);
        EXPECT_EQ(Main.ViewMenuOpen(), C.MenuOpen);
        // No letter ran a command of the window under the new one.
        EXPECT_EQ(Main.Counted, 0);
        EXPECT_TRUE(Main.Opened.empty());
        Main.CloseMenus();
        SimulatedInput::Settle();
        ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Main));
    }
}

} // namespace
