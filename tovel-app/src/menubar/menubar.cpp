#include "menubar/menubar.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <algorithm>

#include "frame/app.hpp"
#include "frame/main_window.hpp"
#include "frame/menubar_nav.hpp"
#include "frame/quit.hpp"
#include "kit/bounds.hpp"
#include "kit/figures.hpp"
#include "kit/job.hpp"
#include "kit/tasks.hpp"
#include "kit/view.hpp"
#include "platform/notifications.hpp"
#include "tovel/bound.hpp"

namespace tovel::menubar {
namespace {

using namespace std::chrono_literals;

thread_local std::optional<Tray> TRAY;

constexpr auto WARM_UP = 30s;
constexpr auto ALERT_EVERY = 86400s;
constexpr std::uint64_t GB = 1'000'000'000;

using views::to_qstring;

QString percent(std::optional<float> cpu) {
    return to_qstring(cpu ? views::kit::format_percent(*cpu) : std::string(views::kit::NO_FIGURE));
}

}  // namespace

Tray* tray() { return TRAY ? &*TRAY : nullptr; }

QImage tray_icon() {
    QImage image(18, 18, QImage::Format_RGBA8888);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const double dx = x - 8.5, dy = y - 8.5, d = std::hypot(dx, dy);
            int alpha = 0;
            if (d >= 6 && d <= 8.2) alpha = (dy < 0 && dx > 0) ? 90 : 255;
            else if (d <= 2.2) alpha = 255;
            image.setPixelColor(x, y, QColor(0, 0, 0, alpha));
        }
    }
    return image;
}

std::optional<Tray> build_tray() {
    const std::vector<platform::StatusMenuRow> rows{
        {QStringLiteral("CPU \u2014"), false},       {QStringLiteral("Memory \u2014"), false},
        {QStringLiteral("Free space \u2014"), false}, {},
        {QStringLiteral("Clean Up\u2026"), true},    {QStringLiteral("Open Tidyvane"), true},
        {},                                          {QStringLiteral("Quit Tidyvane"), true},
    };
    auto item = platform::make_status_item(tray_icon(), QStringLiteral("\u2026"), QStringLiteral("Tidyvane"), rows);
    if (!item) {
        std::fprintf(stderr, "tidyvane: menu bar item failed: %s\n", item.error().c_str());
        return std::nullopt;
    }
    return Tray{std::move(*item)};
}

void sync_tray(bool wanted) {
    if (wanted && !TRAY) TRAY = build_tray();
    else if (!wanted && TRAY) TRAY.reset();
}

// A figure that could not be read this time shows "--" rather than an old one as if it were live.
void update_tray(const Stats& s) {
    if (!TRAY) return;
    platform::StatusItem& item = *TRAY->item;
    const QString none = to_qstring(views::kit::NO_FIGURE);
    const bool disk = views::kit::sane_part(s.disk_free, s.disk_total);
    const bool memory = s.memory_used != 0 && views::kit::sane_part(s.memory_used, s.memory_total);  // 0: vm_stat failed
    item.set_title(percent(s.cpu) + QStringLiteral("  ") + (disk ? to_qstring(size_text(s.disk_free)) : none));
    item.set_row_text(Tray::Cpu, QStringLiteral("CPU ") + percent(s.cpu));
    item.set_row_text(Tray::Memory, memory ? QStringLiteral("Memory %1 of %2 used")
                                                 .arg(to_qstring(size_text(s.memory_used)), to_qstring(size_text(s.memory_total)))
                                           : QStringLiteral("Memory ") + none);
    item.set_row_text(Tray::FreeSpace, disk ? QStringLiteral("Free space %1 of %2")
                                                  .arg(to_qstring(size_text(s.disk_free)), to_qstring(size_text(s.disk_total)))
                                            : QStringLiteral("Free space ") + none);
}

Loop::Loop(Clock::time_point start, const views::kit::PrefsStore& prefs, Hooks hooks)
    : hooks_(std::move(hooks)), prefs_(prefs), start_(start) {
    if (!hooks_.sample) hooks_.sample = [] { return sample(); };
    if (!hooks_.alert) hooks_.alert = low_space_alert;
}

void Loop::drive() {
    driven_ = true;
    QObject::connect(&stream_, &views::kit::JobBase::progressed, &stream_, [this] { turn(Clock::now()); });
    QObject::connect(&prefs_, &views::kit::PrefsStore::changed, &stream_, [this] { turn(Clock::now()); });
    turn(Clock::now());
}

void Loop::turn(Clock::time_point now) {
    const prefs::Prefs prefs = prefs_.value();
    const std::uint64_t threshold = bound::mul_sat(prefs.alert_gb, GB);
    sync_tray(prefs.menu_bar);

    if (Tray* t = tray()) {
        for (int row : t->item->take_clicks()) {
            if (row == Tray::CleanUp) open_page(app::Page::Clean);
            else if (row == Tray::Open) ensure_main_window();
            else if (row == Tray::Quit) app::quit();
        }
    }

    if (const std::optional<Stats> got = stream_.take()) {
        update_tray(*got);
        low_space_check(*got, now, prefs.low_space_alert, threshold);
    }

    if (prefs.menu_bar || prefs.low_space_alert) start_sampler();
    else stream_.stop();
}

void Loop::low_space_check(const Stats& s, Clock::time_point now, bool enabled, std::uint64_t threshold) {
    if (now - start_ <= WARM_UP) return;
    if (!enabled || (last_alert_ && now - *last_alert_ < ALERT_EVERY)) return;
    if (!views::kit::sane_part(s.disk_free, s.disk_total) || s.disk_free == 0 || s.disk_free >= threshold) return;
    last_alert_ = now;  // before the attempt: the daily limit covers the fallback too
    hooks_.alert(s.disk_free);
}

// One sample at a time, each started at least `every` after the one before; each tool of a
// sample is bounded like a query.
void Loop::start_sampler() {
    if (stream_.running()) return;
    stream_.start(
        views::kit::every<Stats>(hooks_.every, hooks_.sample),
        {},
        // A sampler that ended on its own (it could not start, a sample failed) is tried again
        // at a later turn; with no stream there is no tick, so that turn is asked for here.
        [this](views::kit::TaskResult<std::monostate>) {
            if (driven_) QTimer::singleShot(TURN, &stream_, [this] { turn(Clock::now()); });
        });
}

void low_space_alert(std::uint64_t disk_free) {
    const QString size = to_qstring(size_text(disk_free));
    platform::Notification n{
        QStringLiteral("tidyvane-low-space"),
        QStringLiteral("Your Mac is running low on space"),
        QStringLiteral("Only %1 free. Open Tidyvane to clear caches, duplicates and leftovers.").arg(size),
        QStringLiteral("clean"),
        QStringLiteral("Clean Up"),
    };
    platform::show_notification(n, [size = size.toStdString()] {
        std::fprintf(stderr, "tidyvane: low space (%s free); notifications need the app bundle\n", size.c_str());
    });
}

void on_notification_response(const QString& id, const QString&) {
    if (id == QStringLiteral("tidyvane-low-space")) open_page(app::Page::Clean);
}

void follow(const views::kit::PrefsStore& prefs) {
    QObject::connect(&prefs, &views::kit::PrefsStore::changed, QCoreApplication::instance(),
                     [&prefs] { sync_tray(prefs.value().menu_bar); });
}

void init(const views::kit::PrefsStore& prefs) {
    platform::set_notification_response(on_notification_response);
    follow(prefs);
    auto* app = QCoreApplication::instance();
    // Kept as long as the application: its stream ends at quit, and is waited for when the
    // application object goes (the connection and what it holds go with it).
    auto loop = std::make_shared<Loop>(Clock::now(), prefs, LoopHooks{});
    loop->drive();
    QObject::connect(app, &QObject::destroyed, [loop] {});
    // The item goes before the application object it belongs to.
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { TRAY.reset(); });
}

}  // namespace tovel::menubar
