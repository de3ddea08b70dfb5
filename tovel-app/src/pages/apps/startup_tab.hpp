#pragma once
#include <QtQml/qqmlregistration.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/apps/list_tab.hpp"
#include "pages/apps/sources.hpp"
#include "pages/apps/startup.hpp"

namespace tovel::views::apps {

// The Startup tab: login items and launch agents and daemons; agents switch, login items go.
class StartupTabView : public tovel::views::apps::ListTab {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Apps page")

public:
    StartupTabView(PageView& page, const AppsSources& sources);

    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void removeLoginItem(int row);
    Q_INVOKABLE void switchAgent(int row, bool on);

    bool busy() const override { return load_.running(); }
    bool loaded() const override { return list_.has_value(); }
    // Starts a read unless one runs.
    void load();
    // Forgets the list, so the tab shows its reading state again.
    void forget();
    const std::optional<std::vector<StartupItem>>& items() const { return list_; }

private:
    using Change = std::function<std::expected<void, std::string>()>;
    // The list read after a change, and why the change failed, if it did.
    struct Read {
        std::vector<StartupItem> items;
        std::optional<std::string> change_failure;
        bool stopped = false;  // the list was not read: a stop came first
        files::Unreads unread;
    };

    void redraw();
    // Runs the change and the read after it as one job, so the page never waits on a tool.
    void change_then_reload(Change change);

    AppsSources sources_;
    // What a stopped change did, shown through the fresh read that follows it.
    std::optional<std::string> stopped_note_;
    std::optional<std::vector<StartupItem>> list_;
    kit::Job<Read> load_{this};
};

}  // namespace tovel::views::apps
