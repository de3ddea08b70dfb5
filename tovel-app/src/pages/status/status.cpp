#include "pages/status/status.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "kit/actions.hpp"
#include "kit/icons.hpp"
#include "kit/paint.hpp"
#include "pages/status/cards.hpp"
#include "pages/status/kill.hpp"
#include "platform/tool_gate.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::status {
namespace {

QVariant opt(const std::optional<std::string>& s) { return s ? QVariant(to_qstring(*s)) : QVariant(); }

// Text from the helper or a listing, with any control byte shown as a picture.
QString shown_text(std::string_view text) { return to_qstring(text::visible(text)); }

QVariantList values(const std::deque<float>& history) {
    QVariantList out;
    for (float v : history) out.append(double(v));
    return out;
}

QString one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return QString::fromLatin1(buf);
}

// How often the helper's worker looks for a new sample; the page takes it on the stream's tick.
constexpr std::chrono::milliseconds STREAM_READ_INTERVAL{50};
// From the start of one read to the next.
constexpr std::chrono::seconds GPU_EVERY{2};
constexpr std::chrono::seconds PROCS_EVERY{3};
// A listing younger than this was taken for someone else (the menu-bar item) since our last
// one, three seconds ago: it serves us too.
constexpr std::chrono::seconds SHARED_LISTING_AGE{2};

struct Column {
    SortColumn column;
    const char* id;
    const char* label;
    int width;  // 0: takes the remaining width
};
constexpr Column COLUMNS[] = {
    {SortColumn::Name, "h-name", "NAME", 0},
    {SortColumn::Memory, "h-mem", "MEM", 80},
    {SortColumn::Cpu, "h-cpu", "% CPU", 150},
    {SortColumn::Power, "h-pwr", "PWR", 70},
    {SortColumn::Pid, "h-pid", "PID", 70},
};

const QStringList ROLES{"key", "name", "count", "memory", "cpu", "cpuColor", "fill", "meterColor",
                        "power", "powerColor", "pid", "heat", "icon"};

}  // namespace

StatusView::StatusView(QObject* parent) : PageView(parent), model_(ROLES, QStringLiteral("key")) {
    last_render_ = now();
    for (kit::JobBase* job : std::initializer_list<kit::JobBase*>{&icon_job_, &kill_job_}) job->set_bound(kit::QUERY_BOUND);
    for (kit::JobBase* stream : std::initializer_list<kit::JobBase*>{&stream_, &gpu_stream_, &procs_stream_})
        connect(stream, &kit::JobBase::progressed, this, &StatusView::sample_step);
}

bool StatusView::older_than(std::optional<Clock::time_point> stamp, int seconds) const {
    if (!stamp) return true;
    return std::chrono::duration_cast<std::chrono::seconds>(now() - *stamp).count() >= seconds;
}

void StatusView::drawn() {
    last_render_ = now();
    if (!polling()) sample_step();
}

bool StatusView::take_sample(model::Json value) {
    auto snapshot = model::StatusSnapshot::deserialize(model::Json(value));
    if (!snapshot) {
        // Not a status object: what is shown stays, and why is kept for when nothing is.
        const std::string at = refused_member(value);
        refusal_ = (at.empty() ? std::string() : "at " + at + ", ") + snapshot.error();
        return false;
    }
    cap_lists(*snapshot);
    const bool sound = !impossible(*snapshot, value);
    if (!sound && sample_ && sample_sound_) return false;  // a sound sample beats an absurd one
    Sample s{std::move(*snapshot), std::move(value), gpu_, thermal_};
    push_history(cpu_history_, float(cpu_percent(s.snapshot.cpu).value_or(0)));
    push_history(memory_history_, float(memory_percent(s.snapshot.memory).value_or(0)));
    push_history(gpu_history_, float(percent_point(gpu_.value_or(0))));
    push_history(network_history_, float(network_rate(s.snapshot, Direction::Both).value_or(0)));
    sample_ = std::move(s);
    sample_sound_ = sound;
    sampled_at_ = std::chrono::system_clock::now();
    watch_error_.reset();
    refusal_.reset();
    return true;
}

bool StatusView::take_streamed(model::Json value) {
    const bool taken = take_sample(std::move(value));
    // The helper spoke, sound or not: it is not stuck. Until a first sample is taken, only a
    // sample that can be shown counts: one refused after another still ends at the bound.
    if (taken || sample_) heard_at_ = Clock::now();
    const bool was_refused = std::exchange(refused_, !taken);
    if (taken || (sample_ && !was_refused)) cards_changed();
    return taken;
}

std::string StatusView::stale_line() const {
    if (!sample_ || (!watch_error_ && !refused_)) return {};
    const std::time_t at = std::chrono::system_clock::to_time_t(sampled_at_);
    std::tm local {};
    ::localtime_r(&at, &local);
    char when[16];
    std::strftime(when, sizeof when, "%H:%M:%S", &local);
    // When the figures are from and what is done about it lead: a narrow window cuts the reason.
    const std::string what = watch_error_ ? "the status helper stopped and is being retried (" + one_line(*watch_error_) + ")"
                                          : std::string("the latest reading could not be used");
    return "Figures from " + std::string(when) + " \u00B7 " + what;
}

// The helper is started and read on the stream's worker; a stop of the stream (leaving the page,
// the view going) ends the loop, and dropping the watch there ends the helper.
void StatusView::start_stream() {
    stalled_ = false;
    refusal_.reset();
    heard_at_ = Clock::now();
    stall_bound_ = kit::timeout_of(kit::QUERY_BOUND);
    stream_.start(
        [](std::stop_token stop, const kit::Stream<model::Json>::Publish& publish) -> kit::TaskResult<std::monostate> {
            auto watch = views::kit::with_cli([](const cli::TovelCli& tool) { return tool.status_watch("2s"); });
            if (!watch) return std::unexpected(watch.error());
            do {
                while (auto message = watch->latest()) {
                    if (auto* text = std::get_if<std::string>(&*message)) return std::unexpected(std::move(*text));
                    publish(std::get<model::Json>(std::move(*message)));
                }
            } while (kit::rest(stop, STREAM_READ_INTERVAL));
            return std::monostate{};
        },
        [this](model::Json value) { take_streamed(std::move(value)); },
        [this](kit::TaskResult<std::monostate> ended) {
            if (ended) return;
            watch_error_ = ended.error();
            watch_failed_at_ = now();
            cards_changed();
        });
}

void StatusView::start_readers() {
    if (!gpu_stream_.running())
        gpu_stream_.start(kit::every<GpuRead>(GPU_EVERY, [] {
                              auto gpu = gpu_utilization();
                              return GpuRead{gpu, thermal_state()};
                          }),
                          [this](GpuRead read) { take_gpu(std::move(read)); });
    if (!procs_stream_.running()) {
        // Without a new `top`, the previous one serves; a missing `top` is not looked for each time,
        // nor one resting after it hung.
        procs_stream_.start(kit::every<ProcsRead>(PROCS_EVERY, [top = std::optional<TopData>()]() mutable {
                                ProcsRead read{read_processes(SHARED_LISTING_AGE), std::nullopt};
                                const auto& gate = platform::tool_gate();
                                if (!gate.known_missing(tools::top) && !gate.resting(tools::top)) top = top_by_pid();
                                read.top = top;
                                return read;
                            }),
                            [this](ProcsRead read) { take_procs(std::move(read)); });
    }
}

void StatusView::take_gpu(GpuRead read) {
    // Nothing new to draw when the reading is the same (always so without the tools); an unread
    // load is the same unread load each time.
    const bool both_unread = read.first && gpu_ && std::isnan(*read.first) && std::isnan(*gpu_);
    if ((read.first == gpu_ || both_unread) && read.second == thermal_) return;
    gpu_ = read.first;
    thermal_ = std::move(read.second);
    if (sample_) {
        sample_->gpu = gpu_;
        sample_->thermal = thermal_;
    }
    cards_changed();
}

void StatusView::take_procs(ProcsRead read) {
    procs_ = std::move(read.procs);
    if (read.top) top_ = std::move(*read.top);
    regroup();
}

void StatusView::stream_stalled() {
    stream_.stop();
    watch_error_ = refusal_ && !sample_ ? "The status helper's readings can't be used: " + *refusal_
                                        : "The status helper " + proc::timed_out(stall_bound_) + " without a reading.";
    watch_failed_at_ = now();
    // With a sample on screen the stream is tried again as after any failure; without one the
    // user decides, rather than a silent helper being started over and over.
    stalled_ = !sample_;
    cards_changed();
}

void StatusView::retryStream() {
    if (stream_.running()) return;
    watch_error_.reset();
    watch_failed_at_.reset();
    start_stream();
    notify();
}

void StatusView::sample_step() {
    const bool shown = !older_than(last_render_, 4);
    if (!shown) {
        stalled_ = false;  // a new visit starts the stream at once
        if (stream_.running()) {
            stream_.stop();
            watch_failed_at_.reset();
        }
        gpu_stream_.stop();
        procs_stream_.stop();
        return;
    }
    start_readers();
    // A sample waiting for the helper's own tick counts as heard.
    if (stream_.running() && !stream_.waiting() && stall_bound_.count() > 0 && Clock::now() - heard_at_ >= stall_bound_)
        stream_stalled();
    if (!stream_.running() && !stalled_ && older_than(watch_failed_at_, 5)) start_stream();
}

void StatusView::regroup() {
    auto rows = group_processes(procs_, top_, std::int32_t(::getpid()));
    if (rows == rows_) return;
    const bool drain_shown = sample_ && !sample_->snapshot.batteries.empty();
    const bool count_changed = rows.size() != rows_.size();
    rows_ = std::move(rows);
    if (!icon_job_.running()) fetch_icons();
    refresh_table();
    // The battery card names the busiest row; the name header counts the rows.
    if (drain_shown) emit cardsChanged();
    if (count_changed) emit headersChanged();
    notify();
}

void StatusView::cards_changed() {
    emit cardsChanged();
    notify();
}

void StatusView::fetch_icons() {
    std::vector<std::string> wanted;
    std::set<std::string> seen;
    for (const ProcRow& r : rows_)
        if (r.bundle && !icons_.contains(*r.bundle) && seen.insert(*r.bundle).second) wanted.push_back(*r.bundle);
    if (wanted.empty()) return;
    icon_job_.start(
        [wanted = std::move(wanted)]() -> kit::TaskResult<IconMap> {
            IconMap out;
            for (const auto& bundle : wanted) out[bundle] = icons::app_icon_png(bundle);
            return out;
        },
        [this](kit::TaskResult<IconMap> map) {
            if (!map) return;
            for (auto& [bundle, png] : *map) icons_.insert_or_assign(bundle, std::move(png));
            refresh_table();
            notify();
        });
}

// The table's rows as the list shows them: filtered, sorted and scaled once per change.
void StatusView::refresh_table() {
    VisibleRows v = visible_rows(rows_, search_open_ ? filter_.toStdString() : std::string(), sort_);
    visible_ = std::move(v.rows);
    cpu_scale_ = v.cpu_scale;
    QList<QVariantMap> out;
    out.reserve(qsizetype(visible_.size()));
    for (const ProcRow& r : visible_) {
        QString icon;
        if (r.bundle)
            if (auto it = icons_.find(*r.bundle); it != icons_.end() && it->second)
                icon = QUrl::fromLocalFile(to_qstring(*it->second)).toString();
        // A share that could not be read colours nothing and fills no meter.
        const std::string_view heat = r.cpu_unread ? std::string_view() : heat_color(r.cpu);
        out.append(QVariantMap{
            {"key", to_qstring(r.key())},
            {"name", shown_text(r.name)},
            {"count", r.pids.size() > 1 ? QString::number(r.pids.size()) : QString()},
            {"memory", r.memory_unread ? QStringLiteral("--") : to_qstring(views::kit::format_bytes(r.memory))},
            {"cpu", r.cpu_unread ? QStringLiteral("--") : one_decimal(r.cpu)},
            {"cpuColor", to_qstring(r.cpu_unread ? SECONDARY : r.cpu >= 50 ? RED : PRIMARY)},
            {"fill", r.cpu_unread ? 0.0 : cpu_fill(r.cpu, cpu_scale_)},
            {"meterColor", r.cpu_unread ? QColor(to_qstring(SECONDARY)) : ui::load_color(std::min(r.cpu, 100.0))},
            {"power", r.power ? one_decimal(*r.power) : QStringLiteral("--")},
            {"powerColor", to_qstring(r.power && *r.power >= 50 ? AMBER : SECONDARY)},
            {"pid", QString::number(r.pid)},
            {"heat", heat.empty() ? QStringLiteral("transparent") : to_qstring(heat)},
            {"icon", icon},
        });
    }
    model_.set_rows(out);
}

QString StatusView::waitingText() const {
    return watch_error_ ? to_qstring(one_line(*watch_error_)) : QStringLiteral("Reading sensors…");
}

QVariantMap StatusView::cards() const {
    if (!sample_) return {};
    const model::StatusSnapshot& s = sample_->snapshot;
    const model::Json& raw = sample_->raw;
    const Label score = score_label(health_score(s));
    QVariantMap out;
    out["health"] = QVariantMap{
        {"score", to_qstring(score_text(health_score(s)))},
        {"label", to_qstring(score.text)},
        {"color", to_qstring(score.color)},
        {"chip", s.hardware.cpu_model ? QVariant(shown_text(without_apple(*s.hardware.cpu_model))) : QVariant()},
        {"verdict", shown_text(verdict(s, raw, sample_->gpu, sample_->thermal))},
        {"uptime", to_qstring(uptime_text(uptime_seconds(s)))},
        {"stale", to_qstring(stale_line())},
    };
    QVariantList cores;
    // The processor unread shows no core's bar either.
    if (cpu_percent(s.cpu))
        for (double c : s.cpu.per_core) cores.append(double(float(c)));
    out["cpu"] = QVariantMap{
        {"value", to_qstring(whole(cpu_percent(s.cpu)))},
        {"chip", opt(cpu_chip(raw))},
        {"cores", cores},
        {"line", to_qstring(cpu_line(s, raw))},
    };
    out["gpu"] = QVariantMap{
        {"value", to_qstring(gpu_value(sample_->gpu))},
        {"history", values(gpu_history_)},
        {"line", to_qstring(gpu_line(sample_->gpu, raw))},
    };
    out["memory"] = QVariantMap{
        {"value", to_qstring(whole(memory_percent(s.memory)))},
        {"chip", shown_text(memory_chip(s.memory))},
        {"history", values(memory_history_)},
        {"line", to_qstring(memory_line(s.memory))},
    };
    if (s.batteries.empty()) {
        const AdapterCard a = adapter_card(s);
        out["power"] = QVariantMap{
            {"battery", false}, {"value", to_qstring(a.value)}, {"line", to_qstring(a.line)}, {"tone", to_qstring(a.tone)}};
    } else {
        const BatteryCard b = battery_card(s.batteries.front(), raw, rows_);
        out["power"] = QVariantMap{
            {"battery", true},     {"percent", to_qstring(b.percent)}, {"color", to_qstring(b.color)},
            {"cycles", to_qstring(b.cycles)}, {"health", opt(b.health)}, {"watts", opt(b.watts)},
            {"status", shown_text(b.status)}, {"drain", b.drain ? QVariant(shown_text(*b.drain)) : QVariant()}, {"fraction", b.fraction},
        };
    }
    const FreeSpaceCard d = free_space_card(s);
    out["disk"] = QVariantMap{
        {"number", to_qstring(d.number)},   {"unit", to_qstring(d.unit)}, {"total", to_qstring(d.total)},
        {"fraction", d.used_fraction},      {"io", to_qstring(d.io)},
    };
    const NetworkCard n = network_card(s, network_history_);
    out["network"] = QVariantMap{
        {"number", to_qstring(n.number)}, {"unit", to_qstring(n.unit)},   {"chip", n.chip ? QVariant(shown_text(*n.chip)) : QVariant()},
        {"upload", to_qstring(n.upload)}, {"ip", shown_text(n.ip)},         {"scale", n.scale},     {"history", values(network_history_)},
    };
    const ThermalCard t = thermal_card(s, raw, sample_->thermal);
    // No chip until pmset has answered once: neither a state nor an unknown yet.
    out["thermal"] = QVariantMap{
        {"chip", sample_->thermal.empty() ? QVariant() : QVariant(to_qstring(sample_->thermal))},
        {"headline", to_qstring(t.headline)}, {"label", to_qstring(t.label)}, {"gpu", to_qstring(t.gpu)},
        {"color", to_qstring(t.color)},         {"fraction", t.fraction},     {"model", shown_text(t.model)},
    };
    return out;
}

QVariantList StatusView::headers() const {
    QVariantList out;
    for (const Column& c : COLUMNS) {
        std::string label = c.label;
        if (c.column == SortColumn::Name) label += " (" + std::to_string(rows_.size()) + ")";
        out.append(QVariantMap{
            {"id", QString::fromLatin1(c.id)},
            {"column", int(c.column)},
            {"text", to_qstring(header_label(label, c.column, sort_))},
            {"active", c.column == sort_.column},
            {"width", c.width},
        });
    }
    return out;
}

void StatusView::headerClick(int column) {
    if (column < 0 || column > int(SortColumn::Pid)) return;
    sort_.click(SortColumn(column));
    refresh_table();
    emit headersChanged();
    notify();
}

void StatusView::toggleSearch() {
    search_open_ = !search_open_;
    refresh_table();
    notify();
}

void StatusView::setFilter(const QString& text) {
    if (text == filter_) return;
    filter_ = text;
    refresh_table();
    notify();
}

QVariantList StatusView::openRowMenu(int index) {
    menu_row_.reset();
    if (index < 0 || std::size_t(index) >= visible_.size()) return {};
    menu_row_ = visible_[std::size_t(index)];
    QVariantList items{
        QVariantMap{{"value", "quit"}, {"label", "Quit"}, {"icon", "circle-x"}},
        QVariantMap{{"value", "force"}, {"label", "Force Quit"}, {"icon", "octagon-x"}},
        QVariantMap{{"separator", true}},
        QVariantMap{{"value", "copy"}, {"label", "Copy PID"}, {"icon", "copy"}},
    };
    if (menu_row_->bundle)
        items.append(QVariantMap{{"value", "reveal"}, {"label", "Reveal in Finder"}, {"icon", "folder-open"}});
    return items;
}

void StatusView::rowMenuAction(const QString& action) {
    if (!menu_row_) return;
    if (action == QLatin1String("quit")) {
        confirm_kill(false);
    } else if (action == QLatin1String("force")) {
        confirm_kill(true);
    } else if (action == QLatin1String("copy")) {
        if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::number(menu_row_->pid));
    } else if (action == QLatin1String("reveal") && menu_row_->bundle) {
        kit::reveal_in_finder(*this, *menu_row_->bundle);
    }
}

void StatusView::confirm_kill(bool force) {
    const QString name = shown_text(row_label(*menu_row_));
    Ask question{QStringLiteral("status-confirm"), QStringLiteral("Quit %1?").arg(name),
                 QStringLiteral("The app is asked to quit normally and can save its work first."), QStringLiteral("Quit")};
    if (force) {
        question.title = QStringLiteral("Force quit %1?").arg(name);
        question.body = QStringLiteral("Unsaved changes in this app will be lost.");
        question.ok = QStringLiteral("Force Quit");
    }
    ask(std::move(question), [this, row = *menu_row_, force] {
        clear_message();
        kills_.emplace_back(row, force);
        if (!kill_job_.running()) next_kill();
    });
}

// The listing is read again and the signal sent on a worker; confirmed quits go one at a time. A
// signal that could not be sent is the page's error line.
void StatusView::next_kill() {
    if (kills_.empty()) return;
    auto [row, force] = std::move(kills_.front());
    kills_.pop_front();
    kill_job_.start(
        [row = std::move(row), force]() -> kit::TaskResult<std::monostate> {
            if (auto failed = signal_row(row, force, read_processes(std::chrono::seconds(0))))
                return std::unexpected(std::move(*failed));
            return std::monostate{};
        },
        [this](kit::TaskResult<std::monostate> done) {
            if (!done) set_error(done.error());
            next_kill();
        });
}

}  // namespace tovel::views::status
