#include "frame/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QWindow>

#include <cerrno>
#include <thread>

#include "frame/quit.hpp"
#include "tovel/process.hpp"
#include "tovel/threads.hpp"

namespace tovel::app {
namespace {

int SIGNAL_PIPE[2] = {-1, -1};

// Only a write to the pipe here: the rest happens on the watch thread and the UI thread.
void on_signal(int sig) {
    const int saved = errno;
    const char c = static_cast<char>(sig);
    (void)!::write(SIGNAL_PIPE[1], &c, 1);
    errno = saved;
}

// One signal's byte; 0 when the pipe closed or failed, -1 when `timeout_ms` passed (-1: no timeout).
int next_signal(int fd, int timeout_ms) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return -1;
        char c = 0;
        const ssize_t n = ready > 0 ? ::read(fd, &c, 1) : -1;
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? static_cast<unsigned char>(c) : 0;
    }
}

}  // namespace

void watch_termination(int fd, const std::function<void()>& ask, const std::function<void(int)>& force,
                       std::chrono::milliseconds grace) {
    const int first = next_signal(fd, -1);
    if (first <= 0) return;
    ask();
    const int second = next_signal(fd, int(grace.count()));
    if (second == 0) return;
    force(first);
}

void quit_on_termination_signals() {
    if (SIGNAL_PIPE[0] >= 0 || !proc::open_pipe(SIGNAL_PIPE)) return;
    ::fcntl(SIGNAL_PIPE[1], F_SETFL, ::fcntl(SIGNAL_PIPE[1], F_GETFL) | O_NONBLOCK);
    // The watch runs off the UI thread, so a UI thread that is busy for long cannot keep the app alive.
    std::thread([] {
        threads::set_name("signal-watch");
        watch_termination(
            SIGNAL_PIPE[0],
            [] {
                if (auto* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, [] { quit(); }, Qt::QueuedConnection);
            },
            [](int sig) {
                proc::kill_all_children();
                ::_exit(128 + sig);
            },
            QUIT_GRACE);
    }).detach();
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
