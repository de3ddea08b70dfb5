#pragma once
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/home/junk.hpp"
#include "pages/home/solar.hpp"

class QQuickWindow;

namespace tovel::views::home {

// What a draw reads of the world; tests replace it to fix the clocks and the window.
struct HomeSeam {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<double()> unix_time;  // seconds since 1970, 0 before it
    std::function<bool()> window_active;
    std::function<QSizeF()> content_size;
};

// The home page: a night sky whose solar system opens the tools, and the Earth's water card.
// It has no timer: every frame of its animation is one draw, which also starts the disk reading
// and decides when the animations pause.
class HomeView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(int hovered READ hovered NOTIFY changed)
    Q_PROPERTY(QVariantList bodies READ bodies NOTIFY changed)
    Q_PROPERTY(QString figure READ figure NOTIFY changed)
    Q_PROPERTY(QString freeLine READ freeLine NOTIFY changed)
    Q_PROPERTY(QString waterMessage READ water_message NOTIFY changed)
    Q_PROPERTY(bool legend READ legend NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(qreal after READ after NOTIFY changed)
    Q_PROPERTY(qreal level READ level NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(QVariantList tools READ tools CONSTANT)
    // Where the bodies stand in this frame.
    Q_PROPERTY(qreal systemSize READ systemSize NOTIFY frame)
    Q_PROPERTY(QList<qreal> layout READ layout NOTIFY frame)

public:
    explicit HomeView(QObject* parent = nullptr);

    int hovered() const { return hovered_.value_or(-1); }
    QVariantList bodies() const;
    QString figure() const { return QString::fromStdString(card_.figure); }
    QString freeLine() const { return QString::fromStdString(card_.free_line); }
    QString water_message() const { return QString::fromStdString(card_.message); }
    bool legend() const { return card_.legend; }
    QString button() const { return QString::fromStdString(card_.button); }
    qreal after() const { return card_.after; }
    qreal level() const { return card_.level; }
    QString footer() const { return QString::fromStdString(footer_); }
    QVariantList tools() const;
    qreal systemSize() const { return system_size_; }
    // x, y and drawn size of each body by its index (planets 0 to 7, the Sun, the Moon).
    QList<qreal> layout() const { return layout_; }

    // The page root saw the pointer move.
    Q_INVOKABLE void mouseMoved();
    Q_INVOKABLE void enterBody(int body);
    Q_INVOKABLE void leaveBody(int body);
    Q_INVOKABLE void openBody(int body);
    Q_INVOKABLE void openTool(int page);
    Q_INVOKABLE void saveWater();

    // One frame: entrance, disk reading, pausing, then where everything stands.
    void draw();
    // Replaces the seam; the view then counts as made at the seam's now.
    void set_seam(HomeSeam seam);
    // The window the default seam reads.
    void set_window(QQuickWindow* window);
    // Where the last clean scan's figure is read; none shows "scan for junk".
    void set_junk(Junk* junk) { junk_ = junk; }

    // For tests.
    float progress() const { return p_; }
    const std::optional<Disk>& disk() const { return disk_; }
    bool reading_disk() const { return disk_job_.running(); }
    double picture_jd() const { return jd_; }

signals:
    // The bodies moved.
    void frame();
    // Asks the window for a frame.
    void redrawRequested();
    // Saturn was clicked: offer its tools.
    void toolsRequested();

private:
    using Instant = std::chrono::steady_clock::time_point;
    void refresh_disk();
    // The card, the footer and the Earth's name from what is known now; true when one changed.
    bool refresh_texts();
    void hover_changed();
    void lay_out(double unix_time);

    QPointer<Junk> junk_;
    HomeSeam seam_;
    QPointer<QQuickWindow> window_;

    std::optional<Disk> disk_;
    std::optional<std::string> disk_failure_;  // why the last reading failed
    std::optional<int> hovered_;
    Instant intro_start_;
    Instant last_frame_;
    Instant last_move_;
    std::optional<Instant> disk_at_;

    // What the last draw derived.
    float p_ = 0;
    std::optional<double> picture_time_;  // the wall time the picture shows
    double jd_ = 0;
    WaterCard card_;
    std::string footer_;
    std::string earth_name_ = "Earth";
    qreal system_size_ = 360;
    QList<qreal> layout_;

    kit::Job<Disk> disk_job_{this};
};

// Drives the home page's draws: one per frame of the window, and frames only while the
// animations run.
class HomeFrames : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeFrames)
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)
public:
    explicit HomeFrames(QQuickItem* parent = nullptr);
    QObject* view() const { return view_; }
    void setView(QObject* view);

signals:
    void viewChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void attach();
    void onFrameSwapped();

    QPointer<HomeView> view_;
    QList<QMetaObject::Connection> connections_;
};

}  // namespace tovel::views::home
