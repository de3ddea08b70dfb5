/*
 * Runs the Homebrew page: a scan job loads the inventory off the main thread, and its result
 * replaces inventory_ and trims the selection to packages that still exist. refresh_rows then
 * rebuilds the list model from the filter and the selection and notifies QML. Actions go through
 * ask, which confirms first, then start, which runs brew on a worker that appends output lines to
 * a shared Log under its mutex while jobLine reads the last one. When an action ends, the page
 * records a Finished result, clears the selection and scans again. scan does nothing while either
 * job runs, and ask and start do nothing while an action runs.
 */
#include "pages/homebrew/homebrew.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <filesystem>
#include <type_traits>
#include <variant>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/list_model.hpp"
#include "platform/desktop.hpp"
#include "tovel/outcome.hpp"
#include "tovel/text.hpp"

namespace tovel::views::homebrew {
namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
// The constructor's role list and every row map built in refresh_rows use these same strings, so
// each role is spelled once; role::key is also the role the model identifies rows by.
const QString key("key"), name("name"), cask("cask"), chip("chip"), unused("unused"), desc("desc"), version("version"),
    newer("newer"), size("size"), checked("checked");
}  // namespace role

// Updates keeps packages that have a newer version, Unused keeps removable ones and Apps keeps
// casks. The last return is reached only by a value outside the enum.
bool passes(const brew::Package& p, Filter f) {
    switch (f) {
        case Filter::All: return true;
        case Filter::Updates: return p.newer.has_value();
        case Filter::Unused: return p.removable;
        case Filter::Apps: return p.cask;
    }
    return true;
}

// The names for a dialog; a name Homebrew holds as both a formula and an app says which one it is.
std::string join_names(const std::vector<brew::Package>& packages, const std::vector<brew::Package>& installed) {
    // Names are joined with ", " and an empty list gives an empty string. For example, if wget is
    // picked as a formula and the inventory also holds a wget cask, the result is "wget
    // (formula)".
    std::string out;
    for (const auto& p : packages) {
        if (!out.empty()) out += ", ";
        out += p.name;
        // Checking other.cask != p.cask keeps a package from matching itself; only a same-named
        // entry of the other kind counts.
        const bool shared = std::ranges::any_of(installed, [&](const brew::Package& other) {
            return other.name == p.name && other.cask != p.cask;
        });
        if (shared) out += p.cask ? " (app)" : " (formula)";
    }
    return out;
}

// finishedLines shows at most this many of the result's last lines.
constexpr std::size_t RESULT_LINES = 6;
constexpr const char* SITE = "https://brew.sh";

}  // namespace

// For example, cask "firefox" gives "cask:firefox" and formula "git" gives "formula:git", so a
// formula and a cask with one name are selected separately.
std::string package_key(const brew::Package& package) {
    return (package.cask ? "cask:" : "formula:") + package.name;
}

std::string action_name(const brew::Action& action) {
    // For example, 1 gives "1 package" and 3 gives "3 packages".
    const auto packages = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " package" : " packages"); };
    return std::visit(
        [&](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            // The final else covers every alternative not named before it, so any such action gets
            // the clean-up wording.
            if constexpr (std::is_same_v<A, brew::Action::Upgrade>) return "Upgrade of " + packages(a.packages.size());
            else if constexpr (std::is_same_v<A, brew::Action::UpgradeAll>) return "Upgrade of all packages";
            else if constexpr (std::is_same_v<A, brew::Action::Uninstall>) return "Uninstall of " + packages(a.packages.size());
            else if constexpr (std::is_same_v<A, brew::Action::Autoremove>) return "Removal of unused dependencies";
            else return "Homebrew clean-up";
        },
        action.value);
}

// Single quotes are removed only from the echoed copy, so it can sit inside the echo's single
// quotes; the command itself runs unchanged. For example, brew uninstall 'a b' is echoed as "$
// brew uninstall a b".
std::string rerun_script(const std::string& command_line) {
    std::string shown = command_line;
    std::erase(shown, '\'');
    return "#!/bin/sh\nclear\necho '$ " + shown + "'\n" + command_line +
           "\necho\necho \"[Tidyvane] done. You can close this window.\"\n";
}

// brew_installed_ is set once here, and look_for_brew updates it later. The model is keyed by
// role::key, so rows are matched by package_key.
HomebrewView::HomebrewView(QObject* parent)
    : PageView(parent),
      brew_installed_(brew::find_brew().has_value()),
      model_(new kit::ListModel({role::key, role::name, role::cask, role::chip, role::unused, role::desc, role::version,
                                 role::newer, role::size, role::checked},
                                role::key, this)) {
    scan_job_.set_bound(kit::QUERY_BOUND);
    action_job_.set_progress_interval(kit::PROGRESS_INTERVAL);
    action_job_.set_changes(true);
}

HomebrewView::~HomebrewView() = default;

QAbstractItemModel* HomebrewView::rowModel() const { return model_; }

// ---- figures ----

std::vector<brew::Package> HomebrewView::picked() const {
    // The result follows inventory order, not selection order, and selected keys with no matching
    // package are skipped.
    std::vector<brew::Package> out;
    if (!inventory_) return out;
    for (const auto& p : inventory_->packages)
        if (selected_.contains(package_key(p))) out.push_back(p);
    return out;
}

std::vector<brew::Package> HomebrewView::picked_outdated() const {
    auto out = picked();
    std::erase_if(out, [](const brew::Package& p) { return !p.newer; });
    return out;
}

std::vector<brew::Package> HomebrewView::visible() const {
    std::vector<brew::Package> out;
    if (!inventory_) return out;
    for (const auto& p : inventory_->packages)
        if (passes(p, filter_)) out.push_back(p);
    return out;
}

// This counts over the whole inventory whatever the filter is; unused below does the same.
std::size_t HomebrewView::updates() const {
    if (!inventory_) return 0;
    return std::ranges::count_if(inventory_->packages, [](const auto& p) { return p.newer.has_value(); });
}

std::size_t HomebrewView::unused() const {
    if (!inventory_) return 0;
    return std::ranges::count_if(inventory_->packages, [](const auto& p) { return p.removable; });
}

// Rows, and the selection bar's outdated list, follow the state on every redraw.
void HomebrewView::refresh_rows() {
    // rows_ keeps the filtered packages so rowCount matches the model. shown_outdated_ is the
    // snapshot that askUpgradeSelected later acts on.
    rows_ = visible();
    shown_outdated_ = picked_outdated();
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(rows_.size()));
    for (const auto& p : rows_) {
        // A cask gets "App", a formula installed on request gets no chip, and any other formula
        // gets "Dependency".
        const QString chip = p.cask ? QStringLiteral("App") : (p.on_request ? QString() : QStringLiteral("Dependency"));
        const std::string key = package_key(p);
        rows.push_back({
            {role::key, to_qstring(key)},
            {role::name, to_qstring(text::visible(p.name))},
            {role::cask, p.cask},
            {role::chip, chip},
            {role::unused, p.removable},
            {role::desc, to_qstring(p.desc)},
            {role::version, to_qstring(p.version)},
            {role::newer, p.newer ? to_qstring(*p.newer) : QString()},
            {role::size, p.size ? to_qstring(views::kit::size_text(*p.size, p.size_partial)) : QString()},
            {role::checked, selected_.contains(key)},
        });
    }
    model_->set_rows(rows);
    notify();
}

// ---- drawing ----

// Homebrew may come or go while the app runs: looked for again on each showing and scan.
void HomebrewView::look_for_brew() {
    // notify runs only when the answer changes, so repeated checks cause no redraw.
    const bool installed = brew::find_brew().has_value();
    if (installed == brew_installed_) return;
    brew_installed_ = installed;
    notify();
}

QString HomebrewView::summary() const {
    if (!inventory_) return {};
    std::size_t apps = 0;
    views::kit::SizeSum total;
    for (const auto& p : inventory_->packages) {
        if (p.cask) ++apps;
        if (p.size) total.add(*p.size, p.size_partial);
    }
    // Every package is either a cask or a formula, so the formulae are whatever is not counted as
    // an app.
    const std::size_t formulae = inventory_->packages.size() - apps;
    const std::size_t up = updates();
    // The %5 argument adds "s" unless there is exactly one: 1 gives "1 update" and 0 gives "0
    // updates".
    return QStringLiteral("%1 formulae \u00B7 %2 apps \u00B7 %3 \u00B7 %4 update%5 \u00B7 %6 unused")
        .arg(formulae)
        .arg(apps)
        .arg(to_qstring(total.text()))
        .arg(up)
        .arg(up == 1 ? QString() : QStringLiteral("s"))
        .arg(unused());
}

QString HomebrewView::upgradeAllLabel() const {
    const auto n = updates();
    // This is empty when nothing is outdated; autoremoveLabel follows the same rule for unused
    // dependencies.
    return n ? QStringLiteral("Upgrade all (%1)").arg(n) : QString();
}

QString HomebrewView::autoremoveLabel() const {
    const auto n = unused();
    return n ? QStringLiteral("Remove unused (%1)").arg(n) : QString();
}

std::optional<std::string> cleanup_figure(const std::optional<std::string>& cleanup) {
    // The string is returned only when brew::cleanup_size accepts it; a missing or rejected string
    // gives none.
    if (!cleanup || !brew::cleanup_size(*cleanup)) return std::nullopt;
    return *cleanup;
}

QString HomebrewView::cleanupLabel() const {
    // When the inventory has no cleanup string, the label is empty. When the figure is rejected,
    // kit::NO_FIGURE is shown in its place.
    if (!inventory_ || !inventory_->cleanup) return {};
    return QStringLiteral("Clean up (%1)")
        .arg(to_qstring(cleanup_figure(inventory_->cleanup).value_or(std::string(kit::NO_FIGURE))));
}

QString HomebrewView::finishedTitle() const {
    if (!finished_) return {};
    switch (finished_->ending) {
        case Ending::Done: return to_qstring(finished_->title + " finished");
        case Ending::Failed: return to_qstring(finished_->title + " didn't finish");
        case Ending::Stopped: return to_qstring(finished_->title + " stopped");
    }
    return {};
}

QStringList HomebrewView::finishedLines() const {
    QStringList out;
    if (!finished_) return out;
    const auto& lines = finished_->lines;
    const std::size_t from = lines.size() > RESULT_LINES ? lines.size() - RESULT_LINES : 0;
    for (std::size_t i = from; i < lines.size(); ++i) out.push_back(to_qstring(lines[i]));
    return out;
}

QString HomebrewView::emptyText() const {
    switch (filter_) {
        case Filter::All: return QStringLiteral("Nothing installed with Homebrew yet.");
        case Filter::Updates: return QStringLiteral("Everything is up to date.");
        case Filter::Unused: return QStringLiteral("No unused dependencies.");
        case Filter::Apps: return QStringLiteral("No apps installed with Homebrew.");
    }
    return {};
}

QString HomebrewView::selectedLine() const { return QStringLiteral("%1 selected").arg(picked().size()); }

QString HomebrewView::upgradeSelectedLabel() const {
    const auto n = picked_outdated().size();
    return n ? QStringLiteral("Upgrade %1").arg(n) : QString();
}

QString HomebrewView::uninstallLabel() const {
    const auto n = picked().size();
    return n ? QStringLiteral("Uninstall %1").arg(n) : QStringLiteral("Uninstall");
}

QString HomebrewView::jobTitle() const { return running_ ? to_qstring(running_->title + "\u2026") : QString(); }

QString HomebrewView::jobLine() const {
    if (!running_) return {};
    // The worker appends under this same lock, so reading back() without it could race with a
    // push.
    std::lock_guard g(running_->log->lock);
    if (running_->log->lines.empty()) return QStringLiteral("Starting\u2026");
    return to_qstring(running_->log->lines.back());
}

// ---- actions ----

// A newer scan replaces one still running.
void HomebrewView::start_scan() {
    // On failure, the error is set and the previous inventory stays in place. On success, the
    // selection keeps only keys still present, so an uninstalled package drops out of it. Rows are
    // rebuilt in both cases.
    scan_job_.start([] { return brew::load(); }, [this](kit::TaskResult<brew::Inventory> r) {
        look_for_brew();
        if (!r) {
            set_error(r.error());
        } else {
            std::set<std::string> kept;
            for (const auto& p : r->packages)
                if (selected_.contains(package_key(p))) kept.insert(package_key(p));
            selected_ = std::move(kept);
            // A dry run that failed gives no figure: its failure is said where the figure would be.
            files::Unreads unread;
            // Any earlier unread list is replaced, so a later dry run that succeeds clears the old
            // notice.
            if (r->cleanup_failed) unread.push_back({std::string(brew::CLEANUP_DRY_RUN), *r->cleanup_failed});
            set_unread(unread);
            inventory_ = std::move(*r);
        }
        refresh_rows();
    });
}

void HomebrewView::scan() {
    look_for_brew();
    // refresh_rows after starting lets the scanning state show at once.
    if (scan_job_.running() || action_job_.running()) return;
    clear_message();
    start_scan();
    refresh_rows();
}

void HomebrewView::setFilter(int filter) {
    // The range check relies on Apps being the last enumerator; any other value is ignored.
    if (filter < 0 || filter > int(Filter::Apps)) return;
    filter_ = Filter(filter);
    refresh_rows();
}

void HomebrewView::toggle(const QString& key) {
    const std::string k = key.toStdString();
    // erase returns 0 when the key was absent, and only then is it inserted, so each call flips
    // the row's state.
    if (!selected_.erase(k)) selected_.insert(k);
    refresh_rows();
}

void HomebrewView::ask(std::string title, std::string body, std::string ok, brew::Action action, bool destructive) {
    if (action_job_.running()) return;
    // The action is moved into the callback, which runs only on confirmation. start checks again
    // at that moment for a running job and a loaded inventory.
    PageView::ask({QStringLiteral("brew-confirm"), to_qstring(title), to_qstring(body), to_qstring(ok), destructive},
                  [this, action = std::move(action)] { start(action); });
}

void HomebrewView::askUpgradeAll() {
    const auto n = updates();
    // With no outdated packages, no question is asked; askAutoremove follows the same rule for
    // unused dependencies.
    if (!n) return;
    ask("Upgrade " + std::to_string(n) + " package(s)?",
        "Homebrew downloads and installs the newest versions. Apps that are open may need a restart.", "Upgrade",
        brew::Action::UpgradeAll{});
}

void HomebrewView::askAutoremove() {
    const auto n = unused();
    if (!n) return;
    ask("Remove " + std::to_string(n) + " unused dependencies?",
        "These were installed for formulae you've since removed. Nothing you installed yourself is touched.",
        "Remove", brew::Action::Autoremove{}, true);
}

void HomebrewView::askCleanup() {
    if (!inventory_ || !inventory_->cleanup) return;
    const auto figure = cleanup_figure(inventory_->cleanup);
    ask("Clean up Homebrew?",
        "Deletes old versions and downloaded installers" + (figure ? ", freeing about " + *figure : std::string()) +
            ". Installed packages keep working.",
        "Clean Up", brew::Action::Cleanup{}, true);
}

void HomebrewView::askUpgradeSelected() {
    // The list the selection bar showed, not one worked out at the click.
    auto packages = shown_outdated_;
    // shown_outdated_ can hold packages only after refresh_rows ran with a loaded inventory, which
    // the next lines then read.
    if (packages.empty() || action_job_.running()) return;
    std::string title = "Upgrade " + std::to_string(packages.size()) + " package(s)?";
    std::string body = join_names(packages, inventory_->packages);
    ask(std::move(title), std::move(body), "Upgrade", brew::Action::Upgrade{std::move(packages)});
}

void HomebrewView::askUninstall() {
    auto packages = picked();
    if (packages.empty() || action_job_.running()) return;
    std::string title = "Uninstall " + std::to_string(packages.size()) + " package(s)?";
    std::string body = join_names(packages, inventory_->packages) +
                       ". Apps installed as casks are removed from Applications too. Homebrew refuses to remove a "
                       "formula that others still need.";
    ask(std::move(title), std::move(body), "Uninstall", brew::Action::Uninstall{std::move(packages)}, true);
}

// The action's output streams into its log on the worker; the job's progress ticks redraw the
// last line.
void HomebrewView::start(brew::Action action) {
    // The worker gets copies of the brew path and the action plus the shared log, not this. The
    // page and the worker reach the output only through the log.
    if (!inventory_ || action_job_.running()) return;
    auto log = std::make_shared<Log>();
    // The old result is dropped so it doesn't show beside the new action's progress.
    finished_.reset();
    running_.emplace(Running{action, action_name(action), log});
    action_job_.start(
        [brew = inventory_->brew, action, log]() -> kit::TaskResult<std::monostate> {
            auto r = brew::run(brew, action, [&log](std::string line) {
                std::lock_guard g(log->lock);
                log->lines.push_back(std::move(line));
            });
            if (!r) return std::unexpected(r.error());
            return std::monostate{};
        },
        [this](kit::TaskResult<std::monostate> r) {
            // running_ is emptied here and its log is copied under the lock, because the worker
            // may still be holding the log.
            Running done = std::move(*running_);
            running_.reset();
            std::vector<std::string> lines;
            {
                std::lock_guard g(done.log->lock);
                lines = done.log->lines;
            }
            // A stop ends brew where it was and starts none of the commands after it.
            Ending ending = r ? Ending::Done : Ending::Failed;
            if (!r && r.error() == kit::STOPPED_BY_USER) {
                ending = Ending::Stopped;
                // Each line starting with "$ brew " counts as one begun command. For example, with
                // 3 commands and begun = 2, command 0 ran, command 1 was cut and command 2 never
                // started. With begun = 0, every command counts as not started.
                const auto begun = std::size_t(std::ranges::count_if(
                    lines, [](const std::string& line) { return line.starts_with("$ brew "); }));
                std::vector<std::string> ran, cut, not_started;
                const auto commands = done.action.commands();
                for (std::size_t i = 0; i < commands.size(); ++i) {
                    std::string name = "brew " + text::join(commands[i], " ");
                    (i + 1 < begun ? ran : i + 1 == begun ? cut : not_started).push_back(std::move(name));
                }
                lines.push_back(tovel::outcome::stopped_line(ran, cut, not_started));
            }
            finished_.emplace(Finished{std::move(done.title), std::move(lines), ending, std::move(done.action)});
            // The installed set may have changed, so the selection is dropped and the inventory is
            // read again.
            selected_.clear();
            start_scan();
            refresh_rows();
        });
    // This redraw makes the running state and its title show before any output arrives.
    refresh_rows();
}

void HomebrewView::dismiss() {
    finished_.reset();
    refresh_rows();
}

void HomebrewView::rerunInTerminal() {
    // Offered after a failure only: a stop is the user's choice, not something to redo elsewhere.
    if (!finishedFailed() || !inventory_) return;
    // The same command line is copied to the clipboard and wrapped by rerun_script. If the
    // terminal fails to open, only an error is set.
    const std::string line = finished_->action.shell_line(inventory_->brew);
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(to_qstring(line));
    clear_message();
    kit::open_script_in_terminal(*this, "tidyvane-brew", rerun_script(line),
                                 [this](const std::expected<void, kit::TerminalFailure>& opened) {
                                     if (!opened) set_error(kit::terminal_failure_sentence(opened.error()));
                                 });
}

// SITE is handed to kit::open_path as a plain string.
void HomebrewView::openSite() { kit::open_path(*this, std::string(SITE)); }

}  // namespace tovel::views::homebrew
