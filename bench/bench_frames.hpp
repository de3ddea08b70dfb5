#pragma once
// What the page benchmarks share: fake tools, waiting on events, frame times and their figures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tovel::bench {

// Writes an executable shell script (its folders made first).
inline void write_script(const std::filesystem::path& p, const std::string& body) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
}

inline double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}

// The value at fraction p of the sorted values (1 is the largest); 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Handles events until `done` or the timeout; the thread sleeps between events, so its CPU time
// meanwhile is the work the events caused. False on the timeout.
inline bool wait_for(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(timeout_ms);
    while (!done()) {
        if (t.elapsed() >= timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Handles events for a while.
inline void pause_ms(int ms) { wait_for([] { return false; }, ms); }

// The CPU time of the calling (UI) thread, in milliseconds.
inline double thread_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The item of that objectName under root (root included), depth first; none when absent.
inline QQuickItem* find_item(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* hit = find_item(c, name)) return hit;
    return nullptr;
}

// The window's frames: each one's time from the start of the frame to its swap (synchronising and
// rendering), kept while `recording`, and a count of swaps.
struct FrameClock {
    QElapsedTimer clock;
    std::vector<double> frames;
    bool recording = false;
    int swaps = 0;
    double last_frame = 0;  // the latest frame's time, ms
    qint64 frame_start = -1;

    explicit FrameClock(QQuickWindow* window) {
        clock.start();
        QObject::connect(window, &QQuickWindow::beforeFrameBegin, window, [this] { frame_start = clock.nsecsElapsed(); },
                         Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            if (frame_start >= 0) {
                last_frame = double(clock.nsecsElapsed() - frame_start) / 1e6;
                if (recording) frames.push_back(last_frame);
            }
            frame_start = -1;
            ++swaps;
        }, Qt::DirectConnection);
    }
    qint64 now() const { return clock.nsecsElapsed(); }
    static double ms(qint64 from, qint64 to) { return double(to - from) / 1e6; }
};

}  // namespace tovel::bench
