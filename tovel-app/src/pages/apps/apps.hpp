#pragma once
#include <QtQml/qqmlregistration.h>

#include "kit/page_view.hpp"
#include "pages/apps/sources.hpp"
#include "pages/apps/startup_tab.hpp"
#include "pages/apps/uninstall_tab.hpp"
#include "pages/apps/updates_tab.hpp"

namespace tovel::views::apps {

enum class Tab : int { Uninstall, Updates, Startup };

// The Apps page: the tab shown, the message line and the question, over three tabs that hold
// their own lists (installed applications and their removal, Homebrew updates, startup items).
class AppsView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(int tab READ tabIndex NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(tovel::views::apps::UninstallTabView* uninstall READ uninstall CONSTANT)
    Q_PROPERTY(tovel::views::apps::UpdatesTabView* updates READ updates CONSTANT)
    Q_PROPERTY(tovel::views::apps::StartupTabView* startup READ startup CONSTANT)

public:
    using Sources = AppsSources;

    explicit AppsView(QObject* parent = nullptr);
    AppsView(Sources sources, QObject* parent = nullptr);
    ~AppsView() override;

    int tabIndex() const { return int(tab_); }
    bool busy() const { return uninstall_->busy() || updates_->busy() || startup_->busy(); }
    UninstallTabView* uninstall() const { return uninstall_; }
    UpdatesTabView* updates() const { return updates_; }
    StartupTabView* startup() const { return startup_; }

    Q_INVOKABLE void setTab(int tab);
    Q_INVOKABLE void refreshPressed();

    // Starts the current tab's load unless it runs already.
    void refresh();

protected:
    // The first showing reads the list, just after the frame that shows the page.
    void first_shown() override;

private:
    void clear_error();

    Tab tab_ = Tab::Uninstall;
    UninstallTabView* uninstall_;
    UpdatesTabView* updates_;
    StartupTabView* startup_;
};

}  // namespace tovel::views::apps
