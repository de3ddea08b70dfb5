#pragma once
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/apps/list_tab.hpp"
#include "pages/apps/sources.hpp"
#include "pages/apps/updates.hpp"

namespace tovel::views::apps {

// The Updates tab: outdated Homebrew formulae and casks, upgraded in Terminal.
class UpdatesTabView : public tovel::views::apps::ListTab {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Apps page")

    Q_PROPERTY(int state READ state NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    // What the tab shows.
    enum State { Checking, List, UpToDate, CheckFailed };
    Q_ENUM(State)

    UpdatesTabView(PageView& page, const AppsSources& sources);

    int state() const;
    QString header() const;
    QString note() const;

    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void updateOne(int row);

    bool busy() const override { return load_.running(); }
    bool loaded() const override { return list_.has_value(); }
    // Starts a check unless one runs.
    void load();
    // Forgets the list, so the tab shows its check again.
    void forget();

private:
    void redraw();
    // Opens the upgrade in Terminal; a failure shows on the tab's error line.
    void upgrade_in_terminal(std::string_view tag, const std::string& command);

    PageView& page_;
    AppsSources sources_;
    // Why the last check failed; kept with the list until a check succeeds.
    std::optional<std::string> failure_;
    std::optional<std::vector<Outdated>> list_;
    kit::Job<std::vector<Outdated>> load_{this};
};

}  // namespace tovel::views::apps
