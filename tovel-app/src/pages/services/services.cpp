#include "pages/services/services.hpp"

#include <QVariantList>
#include <QVariantMap>

#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "kit/poll_loop.hpp"
#include "tovel/ops/paths.hpp"

namespace tovel::views::services {
namespace {


bool passes(const launchd::Service& s, bool broken, Filter f) {
    switch (f) {
        case Filter::All: return true;
        case Filter::Broken: return broken;
        case Filter::Running: return s.running;
        case Filter::Disabled: return s.disabled;
    }
    return true;
}

const char* scope_text(launchd::Scope scope) {
    switch (scope) {
        case launchd::Scope::UserAgent: return "Your agent";
        case launchd::Scope::GlobalAgent: return "Agent for all users";
        case launchd::Scope::SystemDaemon: return "System daemon";
    }
    return "";
}

struct LinkInfo {
    const char* id;
    const char* label;
};

LinkInfo link_info(launchd::Action a) {
    switch (a) {
        case launchd::Action::Stop: return {"sv-stop", "Stop"};
        case launchd::Action::Start: return {"sv-start", "Start"};
        case launchd::Action::Disable: return {"sv-disable", "Disable"};
        case launchd::Action::Enable: return {"sv-enable", "Enable"};
        case launchd::Action::Remove: return {"sv-remove", "Remove"};
    }
    return {"", ""};
}

std::string home() { return kit::home_or_root(); }

}  // namespace

Status status_of(const launchd::Service& s, bool broken) {
    if (broken) return {"Broken: its program is gone", "#EF6B63"};
    if (s.disabled) return {"Disabled", "#99EF6B63"};
    if (s.running) return {"Running", "#5FD08A"};
    return {"Not running", "#4DFFFFFF"};
}

std::vector<launchd::Action> links_of(const launchd::Service& s, bool broken) {
    using A = launchd::Action;
    if (broken) return {A::Remove};
    if (s.running) return {A::Stop, s.disabled ? A::Enable : A::Disable, A::Remove};
    if (s.disabled) return {A::Enable, A::Remove};
    return {A::Start, A::Disable, A::Remove};
}

bool needs_password(const launchd::Service& s) { return s.scope != launchd::Scope::UserAgent; }

const char* progress_verb(launchd::Action a) {
    switch (a) {
        case launchd::Action::Stop: return "Stopping";
        case launchd::Action::Start: return "Starting";
        case launchd::Action::Disable: return "Disabling";
        case launchd::Action::Enable: return "Enabling";
        case launchd::Action::Remove: return "Removing";
    }
    return "";
}

ServicesView::ServicesView(QObject* parent)
    : ServicesView([](const std::string& h) { return launchd::load(h); },
                   [](const launchd::Service& s, launchd::Action a, const std::string& h) {
                       return launchd::apply(s, a, h);
                   },
                   parent) {}

ServicesView::ServicesView(Loader load, Applier apply, QObject* parent)
    : PageView(parent),
      load_(std::move(load)),
      apply_(std::move(apply)),
      model_(new kit::ListModel({"key", "label", "vendor", "lock", "status", "dot", "details", "broken", "program",
                                 "links"},
                                "key", this)) {}

ServicesView::~ServicesView() = default;

QAbstractItemModel* ServicesView::rowModel() const { return model_; }

std::vector<launchd::Service> ServicesView::visible() const {
    std::vector<launchd::Service> out;
    if (!services_) return out;
    for (const auto& s : *services_)
        if (passes(s, s.broken(), filter_)) out.push_back(s);
    return out;
}

// Counts, the visible list and its rows follow the state on every redraw.
void ServicesView::redraw() {
    running_ = broken_ = disabled_ = 0;
    visible_.clear();
    QList<QVariantMap> rows;
    const std::string h = home();
    if (services_) {
        for (const auto& s : *services_) {
            const bool broken = s.broken();
            running_ += s.running;
            broken_ += broken;
            disabled_ += s.disabled;
            if (!passes(s, broken, filter_)) continue;
            const Status st = status_of(s, broken);
            std::string details = std::string(scope_text(s.scope)) + " \u00B7 " + st.text;
            if (s.run_at_load) details += " \u00B7 starts at login";
            if (s.keep_alive) details += " \u00B7 restarts itself";
            QVariantList links;
            for (auto a : links_of(s, broken)) {
                const LinkInfo li = link_info(a);
                links.push_back(QVariantMap{{"action", int(a)}, {"id", li.id}, {"label", li.label}});
            }
            rows.push_back({
                {"key", to_qstring(s.plist.string())},
                {"label", to_qstring(s.label)},
                {"vendor", to_qstring(s.vendor())},
                {"lock", needs_password(s)},
                {"status", st.text},
                {"dot", st.color},
                {"details", to_qstring(details)},
                {"broken", broken},
                {"program", s.program ? to_qstring(ops::tilde_path(*s.program, h)) : QStringLiteral("no program listed")},
                {"links", links},
            });
            visible_.push_back(s);
        }
    }
    model_->set_rows(rows);
    notify();
}

QString ServicesView::summary() const {
    if (!services_) return QStringLiteral("Reading launch agents and daemons\u2026");
    return QStringLiteral("%1 background services from other apps \u00B7 %2 running \u00B7 %3 broken \u00B7 %4 disabled")
        .arg(services_->size())
        .arg(running_)
        .arg(broken_)
        .arg(disabled_);
}

QString ServicesView::bannerText() const {
    if (!broken_ || filter_ == Filter::Broken) return {};
    return QStringLiteral(
               "%1 service(s) point at programs that no longer exist. They usually belong to deleted apps and are "
               "safe to remove.")
        .arg(broken_);
}

QString ServicesView::emptyText() const {
    if (!services_) return {};
    switch (filter_) {
        case Filter::All: return QStringLiteral("No third-party background services.");
        case Filter::Broken: return QStringLiteral("No broken services. Every service's program is still there.");
        case Filter::Running: return QStringLiteral("No third-party services are running.");
        case Filter::Disabled: return QStringLiteral("Nothing is disabled.");
    }
    return {};
}

void ServicesView::reload() {
    if (load_task_) return;
    load_task_ = views::kit::spawn_task(*this, [load = load_, h = home()]() -> views::kit::TaskResult<std::vector<launchd::Service>> {
        return load(h);
    });
    kit::keep_ticking(this);
    redraw();
}

void ServicesView::setFilter(int filter) {
    if (filter < 0 || filter > int(Filter::Disabled)) return;
    filter_ = Filter(filter);
    redraw();
}

void ServicesView::act(int row, int action) {
    if (row < 0 || row >= int(visible_.size()) || action < 0 || action > int(launchd::Action::Remove)) return;
    act(visible_[std::size_t(row)], launchd::Action(action));
}

void ServicesView::act(const launchd::Service& service, launchd::Action action) {
    if (action_task_) return;
    std::string name = service.label;
    if (needs_password(service)) name += " (needs your password)";
    if (action == launchd::Action::Remove) {
        removing_ = service;
        emit confirmRequested(to_qstring("Remove " + name + "?"),
                              QStringLiteral("It's stopped and its file goes to the Trash, so it won't start again. "
                                             "If the app that installed it is still here, it may put it back the next "
                                             "time it opens."),
                              QStringLiteral("Remove"));
        return;
    }
    message_ = std::string(progress_verb(action)) + " " + name + "\u2026";
    start_action(service, action);
}

void ServicesView::acceptRemove() {
    if (!removing_) return;
    launchd::Service service = std::move(*removing_);
    removing_.reset();
    message_ = "Removing " + service.label + "\u2026";
    start_action(service, launchd::Action::Remove);
}

void ServicesView::start_action(const launchd::Service& service, launchd::Action action) {
    action_task_ = views::kit::spawn_task(
        *this, [apply = apply_, service, action, h = home()]() -> views::kit::TaskResult<std::monostate> {
            auto r = apply(service, action, h);
            if (!r) return std::unexpected(r.error());
            return std::monostate{};
        });
    kit::keep_ticking(this);
    redraw();
}

bool ServicesView::tick() {
    if (load_task_) {
        auto poll = load_task_->poll();
        if (auto* list = poll.ready()) {
            services_ = std::move(*list);
            load_task_.reset();
        } else if (auto* failed = poll.failed()) {
            message_ = *failed;
            load_task_.reset();
        }
    }
    if (action_task_) {
        auto poll = action_task_->poll();
        if (auto* failed = poll.failed()) {
            message_ = *failed;
            action_task_.reset();
        } else if (poll.ready()) {
            action_task_.reset();
            message_.reset();
            // The newer read wins over one still running.
            load_task_ = views::kit::spawn_task(
                [load = load_, h = home()]() -> views::kit::TaskResult<std::vector<launchd::Service>> { return load(h); });
        }
    }
    redraw();
    return load_task_ || action_task_;
}

void ServicesView::reveal(int row) {
    if (row < 0 || row >= int(visible_.size())) return;
    kit::reveal_in_finder(visible_[std::size_t(row)].plist.string());
}

}  // namespace tovel::views::services
