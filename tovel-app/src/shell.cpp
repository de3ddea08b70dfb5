/*
 * Shows the Tovel CLI's version in the app shell. The constructor takes ownership of the app and
 * starts a background task that asks the CLI for its version. tick polls that task until it
 * finishes, then stores the version or "CLI missing" and notifies. chip_text shows an ellipsis
 * until then.
 */
#include "shell.hpp"

#include "views/poll_loop.hpp"

namespace tovel::app::shell {
namespace {

// TEMP until the core's version command lands.
template <class C> cli::Result<std::string> tool_version(const C& tool) {
    // Without version(), runs "--version" and keeps the first line: "Tovel version 2.3\n…" gives
    // "2.3".
    if constexpr (requires { tool.version(); }) {
        return tool.version();
    } else {
        auto out = tool.run({"--version"});
        if (!out) return std::unexpected(out.error());
        std::string line = out->stdout_.substr(0, out->stdout_.find('\n'));
        if (line.starts_with("Tovel version ")) line = line.substr(14);
        return line;
    }
}

}  // namespace

AppShell::AppShell(TovelApp* app, QObject* parent) : views::View(parent), app_(app) {
    app_->setParent(this);
    version_task_ = services::spawn_task(
        *this, [] { return services::with_cli([](const cli::TovelCli& tool) { return tool_version(tool); }); });
    views::kit::poll_loop(this, [](AppShell& shell) { return shell.tick(); });
}

bool AppShell::tick() {
    // Returns true only while the task is still pending.
    if (!version_task_) return false;
    auto polled = version_task_->poll();
    if (polled.pending()) return true;
    if (auto* v = polled.ready()) {
        version_ = std::move(*v);
    } else {
        // Any failure reads the same; the task's error text is dropped.
        version_ = "CLI missing";
    }
    version_task_.reset();
    notify();
    return false;
}

QString AppShell::version_text() const { return version_ ? QString::fromStdString(*version_) : QString(); }

QString AppShell::chip_text() const {
    return QStringLiteral("Tovel CLI ") + (version_ ? QString::fromStdString(*version_) : QStringLiteral("\u2026"));
}

}  // namespace tovel::app::shell
