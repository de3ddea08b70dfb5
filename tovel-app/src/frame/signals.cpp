#include "frame/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QQuickWindow>
#include <QWindow>

#include <cerrno>

#include "frame/quit.hpp"
#include "tovel/process.hpp"

namespace tovel::app {
namespace {

int SIGNAL_PIPE[2] = {-1, -1};

// Only a write to the pipe here: the rest happens on the UI thread.
void on_signal(int) {
    const int saved = errno;
    const char c = 1;
    (void)!::write(SIGNAL_PIPE[1], &c, 1);
    errno = saved;
}

}  // namespace

void quit_on_termination_signals() {
    if (SIGNAL_PIPE[0] >= 0 || !proc::open_pipe(SIGNAL_PIPE)) return;
    ::fcntl(SIGNAL_PIPE[1], F_SETFL, ::fcntl(SIGNAL_PIPE[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(SIGNAL_PIPE[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buf[16];
        (void)!::read(SIGNAL_PIPE[0], buf, sizeof buf);
        quit();
    });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void close_windows_on_quit() {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        // Quick windows only: a widget's window belongs to its widget.
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && !quick->parent()) delete quick;
        // The shells and their pages go by deferred deletion; run it now, before exec returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

}  // namespace tovel::app
