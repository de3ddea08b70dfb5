/*
 * Drives the animated home page: a solar system whose ten bodies are laid out as x, y and size
 * triples, with a disk-space card and footer texts beside it. HomeFrames ties a HomeView to its
 * window, so each frame the pace object gives calls draw(). draw() restarts the entrance after a
 * gap, re-reads the disk every 30 seconds on a background job, decides whether the page is paused,
 * and then updates the texts and the layout. All times come through the seam, so the view can be
 * given other clocks and window facts.
 */
#include "pages/home/home.hpp"

#include <QQuickWindow>

#include <chrono>
#include <cmath>

#include "kit/figures.hpp"
#include "kit/frame_pace.hpp"
#include "kit/orb.hpp"
#include "kit/tasks.hpp"
#include "kit/ui_clock.hpp"
#include "pages/page.hpp"

namespace tovel::views::home {
namespace {

using namespace std::chrono;

float seconds(steady_clock::duration d) { return duration<float>(d).count(); }

double wall_unix_time() {
    // The whole seconds and the nanoseconds are converted separately, so the fraction keeps its
    // precision in the double; a clock set before 1970 reads as 0.
    const auto since = system_clock::now().time_since_epoch();
    if (since < system_clock::duration::zero()) return 0;
    const auto whole = duration_cast<std::chrono::seconds>(since);
    return double(whole.count()) + double(duration_cast<nanoseconds>(since - whole).count()) / 1e9;
}

}  // namespace

HomeView::HomeView(QObject* parent) : PageView(parent) {
    // Without a window, the active check is false and the content size falls back to 1200 by 760.
    seam_.now = [] { return steady_clock::now(); };
    seam_.unix_time = wall_unix_time;
    seam_.window_active = [this] { return window_ && window_->isActive(); };
    seam_.content_size = [this] { return window_ ? QSizeF(window_->size()) : QSizeF(1200, 760); };
    intro_start_ = last_frame_ = last_move_ = seam_.now();
    // Ten bodies, each an x, y and size triple, fill 30 slots.
    layout_.fill(0, 30);
    disk_job_.set_bound(kit::QUERY_BOUND);
    disk_job_.set_quiet(true);
}

void HomeView::set_seam(HomeSeam seam) {
    seam_ = std::move(seam);
    // The three instants are reset from the new clock, since instants read from the old one cannot
    // be compared with its readings.
    intro_start_ = last_frame_ = last_move_ = seam_.now();
}

void HomeView::set_window(QQuickWindow* window) { window_ = window; }

void HomeView::refresh_disk() {
    disk_job_.start(
                    []() -> kit::TaskResult<Disk> {
                        return disk_space();
                    },
                    [this](kit::TaskResult<Disk> read) {
                        // A failed reading is not covered by an older one shown as current.
                        if (read) disk_ = std::move(*read);
                        else disk_.reset();
                        disk_failure_ = read ? std::nullopt : std::optional<std::string>(read.error());
                        // The time of the reading is stamped even on failure, so a failing disk is
                        // retried 30 seconds later rather than on every frame.
                        disk_at_ = seam_.now();
                        if (refresh_texts()) notify();
                    });
}

bool HomeView::refresh_texts() {
    bool changed = false;
    WaterCard card = water_card(disk_, junk_ ? junk_->bytes() : std::nullopt, junk_ && junk_->at_least());
    // A disk that was never measured because its reading failed says why, not "Measuring…".
    if (!measured(disk_) && disk_failure_) {
        card.figure = std::string(kit::NO_FIGURE);
        card.message = "Couldn't measure your disk. " + *disk_failure_;
    }
    if (!(card == card_)) {
        card_ = card;
        changed = true;
    }
    // The footer is rebuilt from the wall clock on each call; only a changed string counts as a
    // change.
    std::string footer = footer_text(seam_.unix_time());
    if (footer != footer_) {
        footer_ = std::move(footer);
        changed = true;
    }
    const std::string earth =
        measured(disk_) ? "Earth \u00B7 " + kit::format_percent(free_percent(disk_)) + " water" : "Earth";
    if (earth_name_ != earth) {
        earth_name_ = earth;
        changed = true;
    }
    return changed;
}

void HomeView::draw() {
    const Instant now = seam_.now();
    // A gap of more than 0.6 s between draws, for instance after the page was hidden, replays the
    // entrance from its start.
    if (seconds(now - last_frame_) > 0.6f) intro_start_ = now;
    last_frame_ = now;

    // The disk is first read on the first draw, when no time is stamped, and then at most once
    // every 30 seconds, never while a read is still running.
    if (!disk_job_.running() && (!disk_at_ || duration_cast<std::chrono::seconds>(now - *disk_at_).count() >= 30))
        refresh_disk();

    p_ = entrance(seconds(now - intro_start_));
    // The page counts as idle only once the entrance has finished and the mouse has not moved for
    // 10 seconds.
    const bool idle = p_ >= 1 && seconds(now - last_move_) > 10.0f;
    const bool pause = idle || !seam_.window_active();
    ui::set_paused(pause);
    // A paused sky stands still: were the planets to follow the wall clock, each draw would move
    // them a hair and so ask for the next frame.
    if (!pause || !picture_time_) picture_time_ = seam_.unix_time();
    const double unix_time = *picture_time_;

    const bool changed = refresh_texts();
    lay_out(unix_time);
    if (changed) notify();
}

void HomeView::lay_out(double unix_time) {
    const QSizeF size = seam_.content_size();
    const float S = system_size(float(size.width()), float(size.height()));
    // The day shown depends on the entrance progress p_ as well as on the time.
    jd_ = picture_day(unix_time, p_);
    QList<qreal> out(30, 0);
    auto put = [&out](int body, Point c, float d) {
        out[body * 3] = c.x;
        out[body * 3 + 1] = c.y;
        out[body * 3 + 2] = d;
    };
    Point earth;
    float earth_size = 0;
    // The planets take rows 0 to 7, and row r uses slots 3r to 3r+2; Earth's centre and size are
    // kept because the moon is placed relative to them.
    for (int r = 0; r < 8; ++r) {
        const Point c = planet_centre(r, S, jd_);
        const float d = planet_size(r, S, hovered_ == r);
        put(r, c, d);
        if (PLANETS[std::size_t(r)].index == 2) {
            earth = c;
            earth_size = d;
        }
    }
    // The sun sits at the centre of the square: for S = 600 that is (300, 300), with a size of 69.
    put(SUN, {S / 2.0, S / 2.0}, 0.115f * S);
    put(MOON, moon_centre(earth, earth_size, S, jd_), moon_size(S, hovered_ == MOON));
    // frame is emitted only when a position, a size or the system size changed, so a still picture
    // asks QML for nothing.
    if (out == layout_ && qreal(S) == system_size_) return;
    system_size_ = S;
    layout_ = std::move(out);
    emit frame();
}

QVariantList HomeView::bodies() const {
    QVariantList out;
    for (int r = 0; r < 8; ++r) {
        const Planet& p = PLANETS[std::size_t(r)];
        // Row order matches lay_out: eight planets, then the Sun, then the Moon. Earth's name
        // carries the water figure.
        const char* element = p.index == 2 ? "globe" : p.index == 5 ? "saturn" : "orb";
        out.append(QVariantMap{
            {QStringLiteral("name"), p.index == 2 ? QString::fromStdString(earth_name_) : to_qstring(p.name)},
            {QStringLiteral("label"), to_qstring(p.label)},
            {QStringLiteral("tooltip"), QString::fromStdString(planet_tooltip(r))},
            {QStringLiteral("element"), QString::fromLatin1(element)},
            {QStringLiteral("look"), ui::look_map(p.look)},
        });
    }
    out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Sun")},
                           {QStringLiteral("label"), QStringLiteral("Status")},
                           {QStringLiteral("tooltip"), to_qstring(SUN_TOOLTIP)},
                           {QStringLiteral("element"), QStringLiteral("orb")},
                           {QStringLiteral("look"), ui::look_map(SUN_LOOK)}});
    out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Moon")},
                           {QStringLiteral("label"), QStringLiteral("AI Tools")},
                           {QStringLiteral("tooltip"), to_qstring(MOON_TOOLTIP)},
                           {QStringLiteral("element"), QStringLiteral("orb")},
                           {QStringLiteral("look"), ui::look_map(MOON_LOOK)}});
    return out;
}

QVariantList HomeView::tools() const {
    QVariantList out;
    for (const Tool& tool : SATURN_TOOLS)
        out.append(QVariantMap{{QStringLiteral("page"), int(tool.page)}, {QStringLiteral("name"), to_qstring(tool.name)}});
    return out;
}

void HomeView::mouseMoved() {
    last_move_ = seam_.now();
    if (!ui::paused()) return;
    // Moving the frame stamp to now keeps draw from seeing the paused gap as a reason to replay
    // the entrance.
    last_frame_ = last_move_;
    ui::set_paused(false);
    emit redrawRequested();
}

void HomeView::enterBody(int body) {
    // Only indices from 0 to MOON are accepted; any other index is ignored.
    if (body < 0 || body > MOON) return;
    hovered_ = body;
    hover_changed();
}

void HomeView::leaveBody(int body) {
    // A leave is ignored unless it belongs to the hovered body, so a late leave from the previous
    // body does not clear the new one.
    if (hovered_ == body) hovered_.reset();
    hover_changed();
}

// A hovered body grows at once, in the picture last drawn: the change must not wait for a frame
// of the animation, which a paused page does not make.
void HomeView::hover_changed() {
    if (picture_time_) lay_out(*picture_time_);
    notify();
    emit redrawRequested();
}

void HomeView::openBody(int body) {
    // A body with no page of its own does nothing, except body 5, which opens the tools list.
    if (const auto page = body_page(body))
        go_to(*page);
    else if (body == 5)
        emit toolsRequested();
}

void HomeView::openTool(int page) {
    for (const Tool& tool : SATURN_TOOLS)
        if (int(tool.page) == page) go_to(tool.page);
}

void HomeView::saveWater() { go_to(Page::Clean); }

HomeFrames::HomeFrames(QQuickItem* parent) : QQuickItem(parent) {}

void HomeFrames::setView(QObject* view) {
    // A view that is not a HomeView is cast to null and detaches the item.
    auto* home = qobject_cast<HomeView*>(view);
    if (home == view_) return;
    view_ = home;
    attach();
    emit viewChanged();
}

void HomeFrames::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // A move to another window makes the connections point at the new one.
    if (change == ItemSceneChange) attach();
}

void HomeFrames::attach() {
    // The old connections are cut first, so a second attach never leaves two draws running per
    // frame.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    QQuickWindow* w = window();
    if (!w || !view_) return;
    view_->set_window(w);
    // A frame of the window is a draw of the page, done before the scene is synchronised.
    connections_ << connect(ui::FramePace::of(w), &ui::FramePace::frame, this, [this] {
        if (view_) view_->draw();
    });
    // The connection is queued, so the next frame is asked for after the swap has finished.
    connections_ << connect(w, &QQuickWindow::frameSwapped, this, &HomeFrames::onFrameSwapped, Qt::QueuedConnection);
    connections_ << connect(view_, &HomeView::redrawRequested, w, [w] { w->update(); });
    // This first update starts the frame cycle; later frames come from onFrameSwapped or from
    // redrawRequested.
    w->update();
}

// The next frame is asked for only while the animations run; paused, the page stays still.
void HomeFrames::onFrameSwapped() {
    if (view_ && window() && !ui::paused()) ui::FramePace::of(window())->next();
}

}  // namespace tovel::views::home
