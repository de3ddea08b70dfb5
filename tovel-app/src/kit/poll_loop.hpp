#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace tovel::views::kit {

inline constexpr std::chrono::milliseconds POLL_INTERVAL{150};

// One running loop. It is a child of its view, so it never keeps the view alive and goes with it.
class PollLoop final : public QObject {
    Q_OBJECT
public:
    PollLoop(QObject* view, std::function<bool()> tick);
    // False once the tick has said it is done (the loop then goes at the next turn of events).
    bool running() const { return running_; }

private:
    void wake();

    std::function<bool()> tick_;
    QTimer timer_;
    bool running_ = true;
};

// Calls tick(view) on the UI thread every 150 ms, first 150 ms from now, until it returns false or
// the view is gone. Every call starts one more independent loop.
template <class V, class Tick> void poll_loop(V* view, Tick tick) {
    QPointer<V> weak(view);
    new PollLoop(view, [weak, tick = std::move(tick)]() mutable -> bool {
        if (!weak) return false;
        return tick(*weak);
    });
}

// Polls the view's own tick() as poll_loop does, but in one loop only: while that loop runs, a
// further call (a page starting work from several places) adds nothing, so the view ticks once
// an interval.
template <class V> void keep_ticking(V* view) {
    static const QString name = QStringLiteral("tick-loop");
    for (const PollLoop* loop : view->template findChildren<PollLoop*>(name, Qt::FindDirectChildrenOnly))
        if (loop->running()) return;
    QPointer<V> weak(view);
    auto* loop = new PollLoop(view, [weak]() -> bool { return weak && weak->tick(); });
    loop->setObjectName(name);
}

}  // namespace tovel::views::kit
