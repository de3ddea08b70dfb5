#pragma once
#include <QImage>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kit/prefs_store.hpp"
#include "kit/stream.hpp"
#include "menubar/sampler.hpp"
#include "platform/status_item.hpp"

// The menu-bar status item with live figures and the once-a-day low-space notification.
namespace tovel::menubar {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds TURN{250};
inline constexpr std::chrono::milliseconds SAMPLE_EVERY{5000};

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
    std::chrono::milliseconds every = SAMPLE_EVERY;       // from one sample's start to the next
};

// The loop's state and one turn of it, fed the instant of the turn. Each turn follows the store's
// preferences; the store outlives the loop. The samples come from a live stream that runs while
// the item or the notification wants them; its tick is the turn once the loop is driven (drive()).
class Loop {
public:
    using Hooks = LoopHooks;
    Loop(Clock::time_point start, const views::kit::PrefsStore& prefs, Hooks hooks);

    void turn(Clock::time_point now);
    // Turns the loop on each tick of its stream, and at once when the preferences change (a
    // stream that is off has no tick).
    void drive();

    // The sampler runs.
    bool sampling() const { return stream_.running(); }
    // Ends the sampler and a sample under way (the tool it waits on is ended). On quit, so that
    // no tool of the sampler outlives the app; the stream does it itself.
    void stop_sampler() { stream_.stop(); }
    // Whether a finished sample waits for the next turn.
    bool sample_waiting() const { return stream_.waiting(); }

private:
    void low_space_check(const Stats& stats, Clock::time_point now, bool enabled, std::uint64_t threshold);
    void start_sampler();

    Hooks hooks_;
    const views::kit::PrefsStore& prefs_;
    Clock::time_point start_;
    std::optional<Clock::time_point> last_alert_;
    bool driven_ = false;
    views::kit::Stream<Stats> stream_{nullptr, TURN};
};

// The notification "tidyvane-low-space", or a standard-error line when nothing can show it.
void low_space_alert(std::uint64_t disk_free);
// Opens Clean for a response to our notification, whichever action was chosen.
void on_notification_response(const QString& id, const QString& action);

// Shows or removes the item as soon as the store's menu-bar preference changes.
void follow(const views::kit::PrefsStore& prefs);
// Registers the notification response, follows the store and starts the loop, which turns every
// 250 ms on the UI thread while it samples.
void init(const views::kit::PrefsStore& prefs);

}  // namespace tovel::menubar
