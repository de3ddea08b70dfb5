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

private:
    void wake();

    std::function<bool()> tick_;
    QTimer timer_;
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

}  // namespace tovel::views::kit
