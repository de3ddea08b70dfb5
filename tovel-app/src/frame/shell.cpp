#include "frame/shell.hpp"

#include "kit/poll_loop.hpp"

namespace tovel::app::shell {

AppShell::AppShell(TovelApp* app, QObject* parent) : views::View(parent), app_(app) {
    app_->setParent(this);
    version_task_ = services::spawn_task(
        *this, [] { return services::with_cli([](const cli::TovelCli& tool) { return tool.version(); }); });
    views::kit::poll_loop(this, [](AppShell& shell) { return shell.tick(); });
}

bool AppShell::tick() {
    if (!version_task_) return false;
    auto polled = version_task_->poll();
    if (polled.pending()) return true;
    if (auto* v = polled.ready()) {
        version_ = std::move(*v);
    } else {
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
