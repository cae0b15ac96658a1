// The file and folder dialogs as the program shows them, with no dialog
// script: Qt's own dialog whatever the desktop, over the window of the form
// that owns it and modal; the save dialog adds the default extension before
// it looks whether the file exists, so that it asks before replacing the
// file it names, and returns that very file; its filters list a file whose
// extension differs from theirs only in case. Each dialog is answered as it
// shows, by its own widgets.
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/FontDialog.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/private/TControlWidget.h"
#include "tests/support/ScratchDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Qt's file dialog keeps its sidebar and history in the user's settings:
// the tests' own go to their build folder.
class FileDialogsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString Folder = QDir::current().absoluteFilePath(QStringLiteral("qt-settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Folder);
    }

    void SetUp() override
    {
        Owner.SetBounds(100, 100, 500, 300);
        Owner.SetCaption("Owner");
        Owner.Show();
        ForgetFileDialogFolder();
    }

    void TearDown() override
    {
        Owner.Hide();
        ForgetFileDialogFolder();
    }

    // The dialog showing, if any.
    static QFileDialog *ShownDialog()
    {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *D = qobject_cast<QFileDialog *>(W); D && D->isVisible())
                return D;
        return nullptr;
    }

    // The message box a dialog shows, if any.
    static QMessageBox *ShownQuestion()
    {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *B = qobject_cast<QMessageBox *>(W); B && B->isVisible())
                return B;
        return nullptr;
    }

    // The question shown, its text kept and answered with the button;
    // false while none shows.
    static bool Answer(QMessageBox::StandardButton Button, QString &Question)
    {
        QMessageBox *Box = ShownQuestion();
        if (!Box)
            return false;
        Question = Box->text();
        Box->button(Button)->click();
        return true;
    }

    static QLineEdit *NameOf(QFileDialog *D)
    {
        return D->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    }

    // The name typed, and the dialog's Save or Open pressed, from its own
    // event loop.
    static void Accept(QFileDialog *D, const QString &Name)
    {
        // Typed where the keys are, as the user types it: a name the list
        // showed selected is no longer.
        QApplication::setActiveWindow(D);
        NameOf(D)->setFocus();
        NameOf(D)->setText(Name);
        // QFileDialog::accept, which QDialog makes public.
        QTimer::singleShot(0, D, [D] { static_cast<QDialog *>(D)->accept(); });
    }

    // Runs Open (which shows a dialog) while Steps are taken, one after the
    // other, each as soon as it says it is done; ten seconds at most, then
    // whatever shows is closed. Whether every step was taken.
    static bool Drive(const std::function<void()> &Open, std::vector<std::function<bool()>> Steps)
    {
        size_t Next = 0;
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            if (Next < Steps.size() && Steps[Next]())
                ++Next;
        });
        QTimer Guard;
        Guard.setSingleShot(true);
        QObject::connect(&Guard, &QTimer::timeout, [&] {
            if (QMessageBox *B = ShownQuestion())
                B->reject();
            if (QFileDialog *D = ShownDialog())
                D->reject();
        });
        Poll.start(10);
        Guard.start(10000);
        Open();
        Poll.stop();
        Guard.stop();
        return Next == Steps.size();
    }

    // The names the dialog lists in its folder, once its list has loaded.
    static std::set<std::string> Listed(QFileDialog *D)
    {
        std::set<std::string> Names;
        auto *Model = D->findChild<QFileSystemModel *>();
        if (!Model)
            return Names;
        const QModelIndex Folder = Model->index(D->directory().absolutePath());
        for (int Row = 0; Row < Model->rowCount(Folder); ++Row)
            Names.insert(Model->fileName(Model->index(Row, 0, Folder)).toStdString());
        return Names;
    }

    TForm Owner{nullptr};
    ScratchDir Dir{"perlix-filedialogs"};
};

TEST_F(FileDialogsTest, TheSaveDialogAsksBeforeReplacingTheFileItsDefaultExtensionNames)
{
    const std::string Kept = Dir.Write("sess1.lm", "the session kept\n");
    TSaveDialog Save(&Owner);
    Save.Title = "Save Session";
    Save.DefaultExt = "lm";
    Save.Filter = "Perlix Sessions (*.lm)|*.lm|All Files (*.*)|*.*";
    Save.FileName = Dir.Path().string() + "/";

    QPointer<QFileDialog> Shown;
    QString Question;
    bool StayedAfterNo = false;
    bool Result = false;
    auto TypeTheNameWithoutItsExtension = [&] {
        Shown = ShownDialog();
        if (Shown)
            Accept(Shown, "sess1");
        return Shown != nullptr;
    };
    auto AnswerNo = [&] { return Answer(QMessageBox::No, Question); };
    auto LookWhetherTheDialogStays = [&] {
        if (ShownQuestion())
            return false;
        StayedAfterNo = Shown && Shown->isVisible();
        return true;
    };
    // Another name, once the dialog has taken the answer.
    auto TypeAnotherName = [&] {
        if (Shown)
            Accept(Shown, "fresh");
        return true;
    };
    const bool Walked =
        Drive([&] { Result = Save.Execute(); }, {TypeTheNameWithoutItsExtension, AnswerNo,
                                                 LookWhetherTheDialogStays, TypeAnotherName});
    ASSERT_TRUE(Walked);
    EXPECT_TRUE(Question.contains("sess1.lm already exists")) << Question.toStdString();
    EXPECT_TRUE(StayedAfterNo);
    EXPECT_EQ(ReadWholeFile(Kept), "the session kept\n");
    ASSERT_TRUE(Result);
    // The name the dialog showed, its extension added once.
    EXPECT_EQ(Save.FileName, Dir / "fresh.lm");
}

TEST_F(FileDialogsTest, TheFileTheSaveDialogAskedAboutIsTheOneItReturns)
{
    Dir.Write("sess1.lm", "old\n");
    for (const char *Typed : {"sess1", "sess1.lm"}) {
        SCOPED_TRACE(Typed);
        TSaveDialog Save(&Owner);
        Save.DefaultExt = "lm";
        Save.Filter = "Perlix Sessions (*.lm)|*.lm";
        Save.FileName = Dir.Path().string() + "/";
        QString Question;
        bool Result = false;
        auto TypeTheName = [&] {
            QFileDialog *D = ShownDialog();
            if (D)
                Accept(D, Typed);
            return D != nullptr;
        };
        auto AnswerYes = [&] { return Answer(QMessageBox::Yes, Question); };
        ASSERT_TRUE(Drive([&] { Result = Save.Execute(); }, {TypeTheName, AnswerYes}));
        EXPECT_TRUE(Question.contains("sess1.lm already exists")) << Question.toStdString();
        ASSERT_TRUE(Result);
        EXPECT_EQ(Save.FileName, Dir / "sess1.lm");
    }
}

// Qt's own dialog, whatever the desktop's, belongs to the window of the
// form its owners lead to, and keeps the keys from the program's other
// windows.
TEST_F(FileDialogsTest, EachDialogIsQtsOwnOverItsOwnersWindowAndModal)
{
    TComponent Holder(&Owner);
    struct Seen
    {
        QWidget *Parent = nullptr;
        bool Native = true;
        bool Modal = false;
        QFileDialog::FileMode Mode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode Accepting = QFileDialog::AcceptOpen;
    };
    auto Look = [](Seen &S) {
        return [&S] {
            QFileDialog *D = ShownDialog();
            if (!D)
                return false;
            S = {D->parentWidget(), !D->testOption(QFileDialog::DontUseNativeDialog),
                 D->windowModality() == Qt::ApplicationModal && D->isModal(), D->fileMode(),
                 D->acceptMode()};
            D->reject();
            return true;
        };
    };
    Seen Saving, Opening, Folder;
    TSaveDialog Save(&Holder);
    TOpenDialog Open(&Holder);
    ASSERT_TRUE(Drive([&] { EXPECT_FALSE(Save.Execute()); }, {Look(Saving)}));
    ASSERT_TRUE(Drive([&] { EXPECT_FALSE(Open.Execute()); }, {Look(Opening)}));
    ASSERT_TRUE(
        Drive([&] { EXPECT_EQ(SelectDirectory("Folder", Dir.Path().string(), &Owner), ""); },
              {Look(Folder)}));
    for (const Seen *S : {&Saving, &Opening, &Folder}) {
        EXPECT_EQ(S->Parent, Owner.Widget());
        EXPECT_FALSE(S->Native);
        EXPECT_TRUE(S->Modal);
    }
    EXPECT_EQ(Saving.Accepting, QFileDialog::AcceptSave);
    EXPECT_EQ(Saving.Mode, QFileDialog::AnyFile);
    EXPECT_EQ(Opening.Accepting, QFileDialog::AcceptOpen);
    EXPECT_EQ(Opening.Mode, QFileDialog::ExistingFile);
    EXPECT_EQ(Folder.Mode, QFileDialog::Directory);
}

// The font dialog is the platform theme's other dialog: the same rule.
TEST_F(FileDialogsTest, TheFontDialogIsQtsOwnOverItsOwnersWindowAndModal)
{
    TComponent Holder(&Owner);
    TFontDialog Font(&Holder);
    Font.Font()->SetName("Liberation Mono");
    Font.Font()->SetSize(11);
    QWidget *Parent = nullptr;
    bool Native = true;
    bool Modal = false;
    auto LookAndChooseALargerSize = [&] {
        QFontDialog *D = nullptr;
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *F = qobject_cast<QFontDialog *>(W); F && F->isVisible())
                D = F;
        if (!D)
            return false;
        Parent = D->parentWidget();
        Native = !D->testOption(QFontDialog::DontUseNativeDialog);
        Modal = D->windowModality() == Qt::ApplicationModal && D->isModal();
        QFont Larger = D->currentFont();
        Larger.setPointSize(14);
        D->setCurrentFont(Larger);
        D->accept();
        return true;
    };
    bool Chosen = false;
    ASSERT_TRUE(Drive([&] { Chosen = Font.Execute(); }, {LookAndChooseALargerSize}));
    EXPECT_EQ(Parent, Owner.Widget());
    EXPECT_FALSE(Native);
    EXPECT_TRUE(Modal);
    ASSERT_TRUE(Chosen);
    EXPECT_EQ(Font.Font()->Name(), "Liberation Mono");
    EXPECT_EQ(Font.Font()->Size(), 14);
}

TEST_F(FileDialogsTest, TheFolderDialogReturnsTheFolderChosen)
{
    const std::string Chosen = Dir / "chosen";
    std::filesystem::create_directories(Chosen);
    AnsiString Got;
    auto TypeTheFolder = [&] {
        QFileDialog *D = ShownDialog();
        if (D)
            Accept(D, QString::fromStdString(Chosen));
        return D != nullptr;
    };
    ASSERT_TRUE(Drive([&] { Got = SelectDirectory("Folder", Dir.Path().string(), &Owner); },
                      {TypeTheFolder}));
    EXPECT_EQ(Got, Chosen);
}

// The filters the program gives: a file whose extension is in capitals is
// listed with the rest (Windows, where the program comes from, lists it).
TEST_F(FileDialogsTest, AFilterListsExtensionsInEitherCase)
{
    for (const char *Name : {"INC2.DIC", "inc3.dic", "notes.txt", "lower.lm", "UPPER.LM"})
        Dir.Write(Name, "x\n");
    struct Case
    {
        const char *Filter;
        std::set<std::string> Listed;
    };
    for (const Case &C : {
             Case{"Tabulor Dictionary Files (*.dic)|*.dic|All Files (*.*)|*.*",
                  {"INC2.DIC", "inc3.dic"}},
             // Open Session's: "*.LM" under a description that says "*.lm".
             Case{"Perlix Sessions (*.lm)|*.LM|All Files (*.*)|*.*", {"lower.lm", "UPPER.LM"}},
         }) {
        SCOPED_TRACE(C.Filter);
        TOpenDialog Open(&Owner);
        Open.Filter = C.Filter;
        Open.FileName = Dir.Path().string() + "/";
        std::set<std::string> Got;
        int Looks = 0;
        auto ReadTheList = [&] {
            QFileDialog *D = ShownDialog();
            if (!D)
                return false;
            // The folder is read by a thread of Qt's.
            Got = Listed(D);
            if (Got != C.Listed && ++Looks < 300)
                return false;
            D->reject();
            return true;
        };
        ASSERT_TRUE(Drive([&] { EXPECT_FALSE(Open.Execute()); }, {ReadTheList}));
        EXPECT_EQ(Got, C.Listed);
    }
}

} // namespace
