#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "kit/paint.hpp"
#include "kit/view.hpp"

namespace tovel::app {

enum class Page : std::uint8_t {
    Home,
    Clean,
    Apps,
    Optimize,
    Analyze,
    Status,
    Network,
    AiTools,
    Doctor,
    Settings,
    Purge,
    Duplicates,
    Homebrew,
    Leftovers,
    Services,
    Developer,
};
inline constexpr std::size_t PAGE_COUNT = 16;

struct PageInfo {
    Page page;
    std::string_view name;  // display name
    std::string_view id;    // element id
    views::ui::Hsla top;  // opaque
    views::ui::Hsla bottom;
    std::string_view qml;  // the page's QML component
    views::View* (*make)(QObject* parent);  // the page's view; none: a bare view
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
class TovelApp : public views::View {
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

    bool keep_awake();
    Q_INVOKABLE void toggleKeepAwake();

    int current_page_index() const { return static_cast<int>(current_); }
    QString page_id() const;
    QUrl page_source() const;
    QColor backdrop_top() const;
    QColor backdrop_bottom() const;
    QVariantList pill_pages() const;

private:
    QObject* create_view(Page page);
    void release_keep_awake();

    Page current_;
    std::array<QObject*, PAGE_COUNT> views_{};  // children of this object
    QProcess* keep_awake_ = nullptr;
};

}  // namespace tovel::app
