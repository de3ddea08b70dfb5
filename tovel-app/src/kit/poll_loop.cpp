#include "kit/poll_loop.hpp"

#include <QPointer>

namespace tovel::views::kit {

PollLoop::PollLoop(QObject* view, std::function<bool()> tick) : QObject(view), tick_(std::move(tick)) {
    setObjectName(QStringLiteral("poll-loop"));
    timer_.setParent(this);
    timer_.setSingleShot(true);  // the next wait starts after the tick, so ticks never overlap
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(POLL_INTERVAL);
    connect(&timer_, &QTimer::timeout, this, &PollLoop::wake);
    timer_.start();
}

void PollLoop::wake() {
    QPointer<PollLoop> self(this);
    const bool again = tick_();
    if (!self) return;  // the tick dropped the view, and this loop with it
    if (again) {
        timer_.start();
    } else {
        running_ = false;
        deleteLater();
    }
}

}  // namespace tovel::views::kit
