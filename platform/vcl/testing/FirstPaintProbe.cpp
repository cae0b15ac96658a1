/*
 * Writes the processor time used up to the first paint to a file, once per watch. An event filter
 * on the application waits for the first exposed window, a zero-time timer lets that paint finish,
 * and the filter then removes itself.
 */
#include "platform/vcl/testing/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>

namespace {

long long CpuMicroseconds()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    // In long long throughout: 1 s and 250000 µs give 1250000.
    auto Micro = [](const timeval &T) { return T.tv_sec * 1000000LL + T.tv_usec; };
    return Micro(Usage.ru_utime) + Micro(Usage.ru_stime);
}

// Sees every event; the first exposure of a window is painted while it is
// handled, so a zero-time timer started then runs just after the paint.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(std::string Path, QObject *Parent) : QObject(Parent), FPath(std::move(Path)) {}

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // An expose event also comes when a window stops being exposed, hence the isExposed check;
        // isWindowType makes the cast valid.
        if (!FSeen && Event->type() == QEvent::Expose && Watched->isWindowType() &&
            static_cast<QWindow *>(Watched)->isExposed()) {
            // Set before the timer fires, so further exposures start no second one.
            FSeen = true;
            QTimer::singleShot(0, this, [this] {
                if (std::FILE *Out = std::fopen(FPath.c_str(), "w")) {
                    std::fprintf(Out, "%lld\n", CpuMicroseconds());
                    std::fclose(Out);
                }
                QCoreApplication::instance()->removeEventFilter(this);
            });
        }
        return false;
    }

private:
    std::string FPath;
    bool FSeen = false;
};

} // namespace

void WatchFirstPaint(const std::string &Path)
{
    QCoreApplication *App = QCoreApplication::instance();
    // The application object must exist by now; it owns the watch as its parent.
    if (Path.empty() || !App)
        return;
    App->installEventFilter(new FirstPaintWatch(Path, App));
}
