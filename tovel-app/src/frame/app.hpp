#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "kit/paint.hpp"
#include "kit/page_view.hpp"
#include "kit/view.hpp"
#include "pages/page.hpp"

namespace tovel::app {

using views::Page;
using views::PAGE_COUNT;

struct PageInfo {
    Page page;
    std::string_view name;  // display name
    std::string_view id;    // element id
    views::ui::Hsla top;  // opaque
    views::ui::Hsla bottom;
    std::string_view qml;  // the page's QML component
    views::PageView* (*make)(QObject* parent);  // the page's view
};

const std::array<PageInfo, PAGE_COUNT>& pages();
const PageInfo& info(Page page);
// The pages with a pill in the title bar, in order.
inline constexpr std::array<Page, 6> PILL_PAGES{Page::Home, Page::Clean, Page::Apps,
                                                Page::Optimize, Page::Analyze, Page::Status};

// The first page for a TOVEL_GUI_PAGE value (raw bytes; none when unset).
Page first_page(const std::optional<std::string_view>& value);
Page first_page_from_env();

// The model behind the window's body: the current page, each visited page's view, and keep-awake.
class TovelApp : public tovel::views::View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(int currentPage READ current_page_index NOTIFY changed)
    Q_PROPERTY(QString pageId READ page_id NOTIFY changed)
    Q_PROPERTY(QUrl pageSource READ page_source NOTIFY changed)
    Q_PROPERTY(QColor backdropTop READ backdrop_top NOTIFY changed)
    Q_PROPERTY(QColor backdropBottom READ backdrop_bottom NOTIFY changed)
    Q_PROPERTY(QObject* currentView READ current_view NOTIFY changed)
    Q_PROPERTY(bool keepAwake READ keep_awake NOTIFY changed)
    Q_PROPERTY(QVariantList pillPages READ pill_pages CONSTANT)
    Q_PROPERTY(QVariantMap asking READ asking NOTIFY askingChanged)

public:
    explicit TovelApp(QObject* parent = nullptr);
    TovelApp(Page first, QObject* parent);
    ~TovelApp() override;

    Page current_page() const { return current_; }
    // The page-change rule: the current page again changes nothing; any other page becomes
    // current, resumes ambient animations and redraws.
    void set_page(Page page);
    Q_INVOKABLE void setPage(int page);

    // The current page's view, created on its first showing and kept from then on.
    QObject* current_view();
    // A page's view slot, without creating it.
    QObject* view_slot(Page page) const;

    // The question a page asks now (id, title, body, ok, destructive, note); empty when none.
    QVariantMap asking() const { return asking_; }
    // The one dialog's answer, passed to the page that asked.
    Q_INVOKABLE void answer(bool yes);
    // The shell shows the current page's QML; its view learns it was shown.
    Q_INVOKABLE void pageShown();

    bool keep_awake();
    Q_INVOKABLE void toggleKeepAwake();

    int current_page_index() const { return static_cast<int>(current_); }
    QString page_id() const;
    QUrl page_source() const;
    QColor backdrop_top() const;
    QColor backdrop_bottom() const;
    QVariantList pill_pages() const;

signals:
    void askingChanged();

private:
    QObject* create_view(Page page);
    void release_keep_awake();

    Page current_;
    std::array<QObject*, PAGE_COUNT> views_{};  // children of this object
    QProcess* keep_awake_ = nullptr;
    QVariantMap asking_;
    QPointer<views::PageView> asker_;
};

}  // namespace tovel::app
