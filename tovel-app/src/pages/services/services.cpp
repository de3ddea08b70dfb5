/*
 * Builds the background-services page. A worker reads the launch agents and daemons through the
 * injected loader and records each property list as it was found; redraw then turns that read into
 * counts and filtered rows for the list model. visible_ maps each shown row back to its index in
 * services_, so act and reveal take row numbers from the view and resolve them there. Stop, start,
 * disable and enable run on an action job through the injected applier. Remove asks first and then
 * goes through the Trash flow with a mover that calls the applier; every finished change reads the
 * list again.
 */
#include "pages/services/services.hpp"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"

namespace tovel::views::services {
namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
// Each role name is both a column of the model built in the constructor and a key of the maps
// redraw puts into rows, so renaming one here changes both together.
const QString key("key"), label("label"), vendor("vendor"), lock("lock"), status("status"), dot("dot"),
    details("details"), broken("broken"), program("program"), links("links"), reason("reason");
}  // namespace role

// Tells whether one service shows under the filter; broken is passed in because redraw computes it
// once per service and reuses it for counting and for the status.
bool passes(const launchd::Service& s, bool broken, Filter f) {
    switch (f) {
        case Filter::All: return true;
        case Filter::Broken: return broken;
        case Filter::Running: return s.running;
        case Filter::Disabled: return s.disabled;
    }
    // Reached only for a Filter value outside the four named ones, which then shows the row.
    return true;
}

// The scope's wording opens each row's details line; an unnamed value gives an empty text.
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

// Gives the id and caption of a row's link; the action's int value travels beside them in the row,
// and act converts it back.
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

// Capitalises only an ASCII lowercase first byte, so "not asked" becomes "Not asked"; any other
// first byte, including the start of a multibyte UTF-8 character, passes unchanged.
std::string upper_first(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

// An empty optional means the state was read, so it adds nothing. Each unknown adds to the count,
// but a reason is stored once: three failures with one reason leave count_ at 3 and one entry in
// why_.
void Unknowns::add(const std::optional<std::string>& why) {
    if (!why) return;
    ++count_;
    if (std::ranges::find(why_, *why) == why_.end()) why_.push_back(*why);
}

// Services whose state a failed reply left unknown are not counted; the failure stands beside.
QString Unknowns::count(std::size_t known, const char* word) const {
    // With unknowns, the reasons are joined with "; " and passed through text::visible before
    // going into the text.
    if (!count_) return QStringLiteral("%1 %2").arg(known).arg(QLatin1String(word));
    return QStringLiteral("at least %1 %2 (%3 not known: %4)")
        .arg(known)
        .arg(QLatin1String(word))
        .arg(count_)
        .arg(to_qstring(text::visible(text::join(why_, "; "))));
}

// The checks go from strongest to weakest: broken hides every other state, a known disable hides
// running, and only then are the unknown flags combined. The disabled color is the broken color
// with an alpha byte in front.
Status status_of(const launchd::Service& s, bool broken) {
    if (broken) return {"Broken: its program is gone", "#EF6B63"};
    if (s.disabled) return {"Disabled", "#99EF6B63"};
    // Whether it is disabled is not known: what runs is said, and that it may be disabled.
    if (s.disabled_unknown) {
        if (s.running) return {"Running \u00B7 disabled state unknown", "#5FD08A"};
        if (s.running_unknown) return {"Running state unknown \u00B7 disabled state unknown", "#4DFFFFFF"};
        return {"Not running \u00B7 disabled state unknown", "#4DFFFFFF"};
    }
    if (s.running) return {"Running", "#5FD08A"};
    if (s.running_unknown) return {"Running state unknown", "#4DFFFFFF"};
    return {"Not running", "#4DFFFFFF"};
}

// A refused service gets no links at all; act_on refuses it again in case a call comes from
// elsewhere.
std::vector<launchd::Action> links_of(const launchd::Service& s, bool broken) {
    using A = launchd::Action;
    if (s.refused) return {};
    // launchctl is never asked about a label the file is not known to carry alone: only the file may go.
    if (broken || !s.askable()) return {A::Remove};
    // A state that is not known offers both ways of it.
    std::vector<A> links;
    // Example: running known and not disabled gives Stop, Disable, Remove. Not running, with
    // running and disabled both unknown, gives Stop, Start, Enable, Disable, Remove.
    if (s.running || s.running_unknown) links.push_back(A::Stop);
    if (!s.running && !s.disabled) links.push_back(A::Start);
    if (s.disabled || s.disabled_unknown) links.push_back(A::Enable);
    if (!s.disabled) links.push_back(A::Disable);
    links.push_back(A::Remove);
    return links;
}

// Only user agents change without the administrator prompt; global agents and system daemons both
// need it.
bool needs_password(const launchd::Service& s) { return s.scope != launchd::Scope::UserAgent; }

// The three cases are checked in order: an unreadable label wins over an unasked reason, and only
// with neither is a stop promised. BACK ends each one.
std::string remove_question(const launchd::Service& s, const std::string& home) {
    constexpr std::string_view BACK = " If the app that installed it is still here, it may put it back the next time it opens.";
    // launchctl is asked nothing about a service it may know by another file: only the file goes,
    // and nothing is said of a state that was not read or a stop that is not made.
    if (s.label_unread)
        return "Its state could not be read: " + text::visible(*s.label_unread) +
               ". It isn't stopped; only its file goes to the Trash." + std::string(BACK);
    if (const auto why = s.unasked(home))
        return "It isn't stopped: " + text::visible(*why) + ". Only its file goes to the Trash." + std::string(BACK);
    return "It's stopped and its file goes to the Trash, so it won't start again." + std::string(BACK);
}

// Gives the text of the message shown while an action job runs; act_on handles Remove before it
// reaches this, so that verb is not used on that path.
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

// Delegates to the injectable constructor with the real launchd load and apply; the unread list is
// handed to load by pointer.
ServicesView::ServicesView(QObject* parent)
    : ServicesView([](const std::string& h, files::Unreads& unread) { return launchd::load(h, &unread); },
                   [](const launchd::Service& s, launchd::Action a, const std::string& h) {
                       return launchd::apply(s, a, h);
                   },
                   parent) {}

// role::key is the model's key role, and each row carries its service's index under it.
ServicesView::ServicesView(Loader load, Applier apply, QObject* parent)
    : PageView(parent),
      load_(std::move(load)),
      apply_(std::move(apply)),
      model_(new kit::ListModel({role::key, role::label, role::vendor, role::lock, role::status, role::dot,
                                 role::details, role::broken, role::program, role::links, role::reason},
                                role::key, this)) {
    // Reads are bounded by the kit's query bound. The action job keeps a stopped task's result,
    // which start_action's stop branch relies on to report what a stop left.
    load_job_.set_bound(kit::QUERY_BOUND);
    action_job_.set_stop_keeps_result(true);
    action_job_.set_changes(true);
}

ServicesView::~ServicesView() = default;

QAbstractItemModel* ServicesView::rowModel() const { return model_; }

// Copies the shown services in row order; the result is empty before the first read.
std::vector<launchd::Service> ServicesView::visible() const {
    std::vector<launchd::Service> out;
    if (!services_) return out;
    for (std::size_t i : visible_) out.push_back((*services_)[i]);
    return out;
}

// Counts, the visible list and its rows follow the state on every redraw.
void ServicesView::redraw() {
    // Every counter and both Unknowns are reset first, because the loop adds to them rather than
    // assigning.
    running_ = broken_ = disabled_ = 0;
    running_unknown_ = {};
    disabled_unknown_ = {};
    visible_.clear();
    QList<QVariantMap> rows;
    const std::string h = home();
    if (services_) {
        for (std::size_t index = 0; index < services_->size(); ++index) {
            const launchd::Service& s = (*services_)[index];
            const bool broken = s.broken();
            running_ += s.running;
            running_unknown_.add(s.running_unknown);
            broken_ += broken;
            disabled_ += s.disabled;
            disabled_unknown_.add(s.disabled_unknown);
            // Counting happens before the filter check, so the summary covers every service while
            // only matching ones become rows.
            if (!passes(s, broken, filter_)) continue;
            const Status st = status_of(s, broken);
            std::string details = std::string(scope_text(s.scope)) + " \u00B7 ";
            // Rows that share a label are told apart by their files.
            if (!s.same_label.empty()) {
                details += text::visible(ops::tilde_path(s.plist, h));
                if (s.link_to) details += " \u2192 " + text::visible(ops::tilde_path(*s.link_to, h));
                details += " \u00B7 ";
            }
            details += st.text;
            if (s.run_at_load) details += " \u00B7 starts at login";
            if (s.keep_alive) details += " \u00B7 restarts itself";
            QVariantList links;
            for (auto a : links_of(s, broken)) {
                const LinkInfo li = link_info(a);
                links.push_back(QVariantMap{{"action", int(a)}, {"id", li.id}, {"label", li.label}});
            }
            // A refused property list says why in place of a removal's reason.
            const auto reason = reasons_.find(index);
            // A removal's recorded failure wins over the refusal text; with neither, an unasked
            // service explains that Remove moves the file alone.
            std::string why = reason != reasons_.end() ? reason->second : s.refused.value_or("");
            if (why.empty())
                if (const auto unasked = s.unasked(h)) why = upper_first(*unasked) + "; Remove moves the file alone.";
            rows.push_back({
                {role::key, int(index)},
                {role::label, to_qstring(text::visible(s.label))},
                {role::vendor, to_qstring(s.vendor())},
                {role::lock, needs_password(s)},
                {role::status, st.text},
                {role::dot, st.color},
                {role::details, to_qstring(details)},
                {role::broken, broken},
                {role::program,
                 s.program ? to_qstring(text::visible(ops::tilde_path(*s.program, h))) : QStringLiteral("no program listed")},
                {role::links, links},
                {role::reason, why.empty() ? QString() : to_qstring(one_line(why))},
            });
            // visible_ grows in step with rows, so row i of the model is services_[visible_[i]].
            visible_.push_back(index);
        }
    }
    model_->set_rows(rows);
    notify();
}

QString ServicesView::summary() const {
    if (!services_) return QStringLiteral("Reading launch agents and daemons\u2026");
    return QStringLiteral("%1 background services from other apps \u00B7 %2 \u00B7 %3 broken \u00B7 %4")
        .arg(services_->size())
        .arg(running_unknown_.count(running_, "running"))
        .arg(broken_)
        .arg(disabled_unknown_.count(disabled_, "disabled"));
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
        case Filter::All: return noneFound(QStringLiteral("No third-party background services."));
        case Filter::Broken:
            return noneFound(QStringLiteral("No broken services. Every service's program is still there."));
        case Filter::Running: return noneFound(QStringLiteral("No third-party services are running."));
        case Filter::Disabled: return noneFound(QStringLiteral("Nothing is disabled."));
    }
    return {};
}

void ServicesView::reload() {
    // A reload while a read runs does nothing; start_action and remove call read_again directly
    // instead.
    if (load_job_.running()) return;
    read_again();
}

// Each property list is recorded as the read finds it, so a removal can tell if it changed since.
void ServicesView::read_again() {
    load_job_.start(
        [load = load_, h = home()]() -> kit::TaskResult<Read> {
            Read read;
            read.services = load(h, read.unread);
            read.plists.reserve(read.services.size());
            for (std::size_t i = 0; i < read.services.size(); ++i)
                read.plists.push_back(kit::found_item(std::to_string(i), read.services[i].plist, 0));
            return read;
        },
        [this](kit::TaskResult<Read> r) {
            // On failure, services_ and plists_ keep the previous read.
            if (!r) {
                set_error(r.error());
                return;
            }
            // A new read replaces the list, so the removal reasons, keyed by old indexes, are
            // cleared before drawing.
            services_ = std::move(r->services);
            plists_ = std::move(r->plists);
            set_unread(r->unread);
            reasons_.clear();
            redraw();
        });
}

void ServicesView::setFilter(int filter) {
    // Only the four Filter values, as ints 0 to 3, are accepted; anything else is ignored.
    if (filter < 0 || filter > int(Filter::Disabled)) return;
    filter_ = Filter(filter);
    redraw();
}

void ServicesView::act(int row, int action) {
    // The row is an index into visible_, not into services_; a row or action out of range is
    // dropped silently.
    if (row < 0 || row >= int(visible_.size()) || action < 0 || action > int(launchd::Action::Remove)) return;
    act_on(visible_[std::size_t(row)], launchd::Action(action));
}

void ServicesView::act_on(std::size_t index, launchd::Action action) {
    // Indexes services_ without checking; act only passes indexes taken from visible_, which is
    // filled only from a read.
    const launchd::Service& service = (*services_)[index];
    if (acting() || service.refused) return;
    std::string name = text::visible(service.label);
    if (needs_password(service)) name += " (needs your password)";
    if (action == launchd::Action::Remove) {
        ask({QStringLiteral("sv-confirm"), to_qstring("Remove " + name + "?"), to_qstring(remove_question(service, home())),
             QStringLiteral("Remove"), true},
            // A read that finished meanwhile may have moved the rows: the index must still hold it.
            [this, plist = service.plist, index] {
                if (services_ && index < services_->size() && (*services_)[index].plist == plist) remove(index);
            });
        return;
    }
    set_message(std::string(progress_verb(action)) + " " + name + "\u2026");
    start_action(index, action);
}

// A stop lets the action answer what it did; the list is then read again, as after any change.
void ServicesView::start_action(std::size_t index, launchd::Action action) {
    action_job_.start(
        [apply = apply_, service = (*services_)[index], action, h = home()](
            std::stop_token stop) -> kit::TaskResult<std::optional<std::string>> {
            // There are three outcomes. Success gives no message. A failure after a stop request
            // still becomes a result carrying the error text. Any other failure becomes an error.
            auto r = apply(service, action, h);
            if (r) return std::nullopt;
            if (stop.stop_requested()) return r.error();
            return std::unexpected(r.error());
        },
        [this](kit::TaskResult<std::optional<std::string>> r) {
            if (!r) {
                set_error(r.error());
                return;
            }
            // A stopped action's text is shown as a message, not as an error.
            if (*r)
                set_message(**r);
            else
                clear_message();
            // The newer read wins over one still running.
            read_again();
        });
}

// The removal stops the service and moves its property list to the Trash in one privileged step
// where it needs one; the flow checks the file against its record first.
void ServicesView::remove(std::size_t index) {
    // plists_ comes from the same read as services_ and has the same size, so this check also
    // bounds the services_ index.
    if (acting() || index >= plists_.size()) return;
    // Copied, not referenced, because the mover and the callback run after a later read may have
    // replaced services_.
    const launchd::Service service = (*services_)[index];
    // The mover does not trash the file itself: the applier's Remove does the whole step. Success
    // or failure is reported against the path the flow hands in.
    kit::TrashMover mover = [apply = apply_, service](const std::filesystem::path& path, const std::filesystem::path& home) {
        ops::TrashOutcome out;
        if (auto r = apply(service, launchd::Action::Remove, home.string()))
            out.trashed.push_back(path);
        else
            out.failed.emplace_back(path, r.error());
        return out;
    };
    const bool started = trash_.move(
        {plists_[index]},
        [this, index, service](kit::TrashReport report) {
            if (report.moved()) {
                // A service launchctl was not asked about was left as it is: said, since it may still run.
                if (const auto unasked = service.unasked(home()))
                    set_message("Moved " + text::visible(ops::tilde_path(service.plist, home())) + " to the Trash; " +
                                text::visible(service.label) + " was not stopped or disabled: " + *unasked + ".");
                else
                    clear_message();
                read_again();
                return;
            }
            // Only one item was handed to the move, so front() is that plist's result. Its reason
            // is kept by index and shown on the row until the next read clears reasons_.
            const auto& failed = report.items.front();
            set_error(failed.detail);
            reasons_[index] = failed.reason;
            redraw();
        },
        std::move(mover));
    // The progress message appears only when the flow accepted the move.
    if (started) set_message("Removing " + text::visible(service.label) + "\u2026");
}

void ServicesView::reveal(int row) {
    if (row < 0 || row >= int(visible_.size())) return;
    // Reveals the property list file, not the service's program.
    kit::reveal_in_finder(*this, (*services_)[visible_[std::size_t(row)]].plist.string());
}

}  // namespace tovel::views::services
