#pragma once
// Where a window of its own goes on the screen: the program's forms and
// Qt's own dialogs alike are placed by their frames, as a window manager
// places windows, and kept where their rule puts them while they show.
// Only the window layer's sources include this.
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QDialog;

class QWidget;
class QWindow;
class TComponent;

// The frame the window manager draws round the window: its own once the
// window manager has framed it, else the last one seen round a window of
// the same kind (fixed in size or not: only a window the user may size has
// a grip at its foot), none before one is seen. A frameless window has
// none.
QMargins WindowFrame(const QWidget *Window);
// Whether the window manager has framed the window (a frameless one always
// is): it shows on the screen, and the window system tells its frame.
bool WindowFramed(const QWidget *Window);
// The window's frame on the screen, by WindowFrame.
QRect WindowFrameRect(const QWidget *Window);
// Where a frame of the size goes: centred in Around when it is valid, else
// at At, and on the screen, its title bar first when it is larger.
QPoint FramePlace(QPoint At, QSize Frame, const QRect &Around, const QRect &Screen);
// The window a dialog opening now belongs to: the modal window showing,
// else the active window, else the main window; none when none of them
// shows. The window manager keeps the dialog above it, and it is centred
// there. Right after a window has closed, the window manager may not have
// given any window the activation yet.
QWidget *DialogOwner(const QWidget *Dialog = nullptr);
// The window a dialog of the component belongs to: the form its owners
// lead to, where that shows and no other modal window keeps the keys from
// it; else DialogOwner's.
QWidget *DialogOwnerOf(const TComponent *Owner);
// The frame every dialog of the program asks for: a title and a close
// button, no minimise or maximise.
inline constexpr Qt::WindowFlags kDialogFrameFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;
// Qt's own standard dialog (a file or font dialog) as the program's other
// dialogs are: the title, their frame, and modal to the whole program.
void PrepareStandardDialog(QDialog &Dialog, const QString &Title);
// The available area of the screen that holds the point, else of the
// primary one.
QRect ScreenAt(QPoint P);

// Keeps a window of its own where its rule puts it while it shows: placed
// as it shows, and placed again whenever its size changes (its code sized
// it, or its layout settled) or its frame turns out other than guessed
// (the window manager framed it), whatever order those come in, until the
// user moves or sizes it; a window the user has moved is never moved.
// The window's code tells it of the window's events (WidgetEvent), after
// its own handling of them; with WatchWidget it watches them itself.
class TWindowPlacer : public QObject
{
public:
    // Place puts the window where its rule says by its size and by
    // WindowFrame now; Moved hears each move of the window that its code
    // did not ask for (the user's); FollowsSize tells whether the window's
    // place depends on its size (a centred window's does, one put at a
    // place does not), yes when not given.
    TWindowPlacer(QWidget *Window, std::function<void()> Place, std::function<void()> Moved,
                  std::function<bool()> FollowsSize, bool WatchWidget);

    // What places the window from its next show on.
    void SetPlace(std::function<void()> Place) { FPlace = std::move(Place); }
    // The window shows: placed now, and kept placed until it hides or the
    // user moves it.
    void Shown();
    // A move, resize or hide of the window.
    void WidgetEvent(QEvent *Event);
    // The placer of a window, if it has one.
    static TWindowPlacer *Of(const QWidget *Window);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void timerEvent(QTimerEvent *Event) override;

private:
    // Placed again when its size or frame differ from the last placement's.
    void Check();
    // Shown on the screen in the window manager's frame: only then may the
    // user have moved it.
    bool Settled() const;
    void PlaceNow();
    void Stop();

    QWidget *FWindow;
    QPointer<QWindow> FWatched;
    std::function<void()> FPlace;
    std::function<void()> FMoved;
    std::function<bool()> FFollowsSize;
    bool FWatchWidget;
    // Shown and not yet moved or sized by the user.
    bool FKeeping = false;
    // What the last placement went by.
    QSize FSize;
    QMargins FMargins;
    bool FFramed = false;
    // The places and sizes the program gave the window since it showed:
    // the window system reports each back, late on a busy machine, and
    // only a place or size not among them is the user's.
    std::vector<QPoint> FPlaces;
    std::vector<QSize> FSizes;
    // Looks for the frame until the window manager has drawn it: its
    // arrival need not come with any event.
    int FTimer = 0;
    int FLooks = 0;
};

// Puts Qt's own dialogs (message boxes, file, print and page dialogs) where
// the program's windows go: centred on the window they belong to by their
// frames, and kept there as the program's windows are. Dialogs whose
// widget Skip names (the program's forms) are left alone.
void InstallQtDialogPlacer(std::function<bool(const QWidget *)> Skip);
