#include "platform/vcl/TMainMenu.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/TAction.h"
#include "platform/vcl/TForm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>

namespace {

QString Text(const AnsiString &S) { return QString::fromUtf8(S.c_str()); }

// The shortcut's text as the menus show it beside the caption.
QString ShortCutText(uint16_t Cut)
{
    if (Cut == 0)
        return {};
    QString Keys;
    if (Cut & scCtrl)
        Keys += "Ctrl+";
    if (Cut & scShift)
        Keys += "Shift+";
    if (Cut & scAlt)
        Keys += "Alt+";
    const int Key = Cut & 0xFF;
    if (Key >= 0x70 && Key <= 0x7B)
        Keys += "F" + QString::number(Key - 0x70 + 1);
    else
        Keys += QChar(Key);
    return Keys;
}

void Fill(QMenu *Menu, TMenuItem *Items)
{
    Menu->clear();
    for (int I = 0; I < Items->Count(); ++I) {
        TMenuItem *Item = Items->Items(I);
        if (!Item->Visible())
            continue;
        if (Item->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        if (Item->Count() > 0) {
            QMenu *Sub = Menu->addMenu(Text(Item->Caption()));
            Sub->setEnabled(Item->Enabled());
            Fill(Sub, Item);
            continue;
        }
        QString Caption = Text(Item->Caption());
        const QString Cut = ShortCutText(Item->ShortCut());
        if (!Cut.isEmpty())
            Caption += "\t" + Cut;
        QAction *A = Menu->addAction(Caption);
        A->setEnabled(Item->Enabled());
        A->setCheckable(Item->Checked());
        A->setChecked(Item->Checked());
        QObject::connect(A, &QAction::triggered, A, [Item] { Item->Click(); });
    }
}

// Alt with a letter that a menu of the bar and a control of the same
// window both underline opens the menu, every time: Qt would take turns
// between the two, so that one press opened the menu and the next moved to
// the control. A menu-bar letter means its menu wherever the focus is; the
// control stays reachable by the mouse and by Tab.
class MenuLetterFirst : public QObject
{
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::Shortcut || !Watched->isWidgetType())
            return false;
        auto *Shortcut = static_cast<QShortcutEvent *>(Event);
        if (!Shortcut->isAmbiguous())
            return false;
        QWidget *Window = static_cast<QWidget *>(Watched)->window();
        for (QMenuBar *Bar : Window->findChildren<QMenuBar *>())
            for (QAction *Top : Bar->actions())
                if (Top->isVisible() && Top->isEnabled() && Top->menu() &&
                    QKeySequence::mnemonic(Top->text()) == Shortcut->key()) {
                    Open(Bar, Top);
                    return true;
                }
        return false;
    }

private:
    // As the bar opens a menu by its letter: the menu drops down with its
    // first entry that can be chosen lit, for Enter.
    static void Open(QMenuBar *Bar, QAction *Top)
    {
        Bar->setActiveAction(Top);
        QMenu *Drop = Top->menu();
        for (QAction *Entry : Drop->actions())
            if (!Entry->isSeparator() && Entry->isVisible() && Entry->isEnabled()) {
                Drop->setActiveAction(Entry);
                break;
            }
    }
};

void PutMenuLettersFirst()
{
    static MenuLetterFirst *Filter = nullptr;
    if (!Filter && qApp) {
        Filter = new MenuLetterFirst;
        qApp->installEventFilter(Filter);
    }
}

} // namespace

// The Qt bar, which keeps itself as wide as the form's window.
class TMainMenuBar : public QObject
{
public:
    TMainMenuBar(TMainMenu *AMenu, QWidget *Window) : Menu(AMenu), Bar(new QMenuBar(Window))
    {
        Window->installEventFilter(this);
        PutMenuLettersFirst();
        Bar->setNativeMenuBar(false);
        Place(Window->width());
        Bar->show();
    }
    ~TMainMenuBar() override { delete Bar.data(); }

    void Rebuild()
    {
        if (!Bar)
            return;
        Bar->clear();
        TMenuItem *Root = Menu->Items();
        for (int I = 0; I < Root->Count(); ++I) {
            TMenuItem *Top = Root->Items(I);
            if (!Top->Visible())
                continue;
            QMenu *Drop = Bar->addMenu(Text(Top->Caption()));
            Drop->setEnabled(Top->Enabled());
            // A menu's own click runs as it opens, so that it can set its
            // items' state first.
            QObject::connect(Drop, &QMenu::aboutToShow, Drop, [Drop, Top] {
                if (Top->OnClick)
                    Top->OnClick(Top);
                Fill(Drop, Top);
            });
            // The entries are there before the first opening too, for the
            // window's picture and for those that read the bar.
            Fill(Drop, Top);
        }
        Place(Bar->parentWidget() ? Bar->parentWidget()->width() : Bar->width());
    }

    void Place(int Width)
    {
        if (Bar)
            Bar->setGeometry(0, 0, Width, Bar->sizeHint().height());
    }

    TMainMenu *Menu;
    QPointer<QMenuBar> Bar;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Resize && Bar && Watched == Bar->parentWidget())
            Place(static_cast<QWidget *>(Watched)->width());
        return false;
    }
};

TMainMenu::TMainMenu(TComponent *AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr))
{
}

TMainMenu::~TMainMenu() = default;

void TMainMenu::Attach(TForm *Form)
{
    FBar = std::make_unique<TMainMenuBar>(this, Form->Widget());
    Rebuild();
}

void TMainMenu::Rebuild()
{
    if (FBar)
        FBar->Rebuild();
}

int32_t TMainMenu::Height() const { return FBar && FBar->Bar ? FBar->Bar->sizeHint().height() : 0; }

bool TMainMenu::IsShortCut(uint16_t Key, TShiftState Shift)
{
    TMenuItem *Item = FItems->FindShortCut(ShortCut(Key, Shift));
    if (!Item)
        return false;
    Item->Click();
    return true;
}

AnsiString TMainMenu::BarCaption(int32_t Index) const
{
    if (!FBar || !FBar->Bar || Index < 0 || Index >= FBar->Bar->actions().size())
        return AnsiString();
    return FBar->Bar->actions().at(Index)->text().toStdString();
}
