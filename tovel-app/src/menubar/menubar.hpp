#pragma once
#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "kit/prefs_store.hpp"
#include "menubar/sampler.hpp"
#include "platform/status_item.hpp"

// The menu-bar status item with live figures and the once-a-day low-space notification.
namespace tovel::menubar {

using Clock = std::chrono::steady_clock;

// The live item and its rows: the CPU, memory and free-space lines, then the three actions.
struct Tray {
    enum Row { Cpu = 0, Memory = 1, FreeSpace = 2, CleanUp = 4, Open = 5, Quit = 7 };
    std::unique_ptr<platform::StatusItem> item;
};

// The item of this (the UI) thread, if any.
Tray* tray();
void sync_tray(bool wanted);
std::optional<Tray> build_tray();
void update_tray(const Stats& stats);
// 18 x 18, black, only alpha varies: a ring with a dim upper right quarter around a dot.
QImage tray_icon();

// What a loop runs to take a sample and to warn of low space.
struct LoopHooks {
    std::function<Stats()> sample;                        // default: menubar::sample
    std::function<void(std::uint64_t disk_free)> alert;  // default: low_space_alert
};

// The loop's state and one turn of it, fed the instant of the turn. Each turn follows the store's
// preferences; the store outlives the loop.
class Loop {
public:
    using Hooks = LoopHooks;
    Loop(Clock::time_point start, const views::kit::PrefsStore& prefs, Hooks hooks);

    void turn(Clock::time_point now);

    bool sampling() const { return sampling_; }
    // Ends a sample under way (the tool it waits on is ended) and waits a while for its thread;
    // no sample starts afterwards. On quit, so that no tool of the sampler outlives the app.
    void stop_sampler();
    // Whether a finished sample waits for the next turn.
    bool sample_waiting() const;

private:
    struct Channel {
        mutable std::mutex lock;
        std::deque<Stats> samples;
        std::stop_source stop;
        std::condition_variable idle;
        bool busy = false;  // a sampler thread runs
    };
    void low_space_check(const Stats& stats, Clock::time_point now, bool enabled, std::uint64_t threshold);
    void start_sampler(Clock::time_point now);

    Hooks hooks_;
    const views::kit::PrefsStore& prefs_;
    Clock::time_point start_;
    std::optional<Clock::time_point> last_sample_start_;
    bool sampling_ = false;
    std::optional<Clock::time_point> last_alert_;
    std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
};

// The notification "tidyvane-low-space", or a standard-error line when nothing can show it.
void low_space_alert(std::uint64_t disk_free);
// Opens Clean for a response to our notification, whichever action was chosen.
void on_notification_response(const QString& id, const QString& action);

// Shows or removes the item as soon as the store's menu-bar preference changes.
void follow(const views::kit::PrefsStore& prefs);
// Registers the notification response, follows the store and starts the 250 ms loop on the UI
// thread.
void init(const views::kit::PrefsStore& prefs);

}  // namespace tovel::menubar
