#pragma once
#include <QImage>
#include <QString>

#include <expected>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QSystemTrayIcon;

// A status item in the menu bar (macOS) or the system tray (elsewhere): an icon, a title and a
// menu. Clicks are queued until the owner takes them.
namespace tovel::platform {

struct StatusMenuRow {
    QString text;  // empty: a separator
    bool enabled = true;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void set_title(const QString& title) = 0;
    virtual void set_row_text(int row, const QString& text) = 0;
    // The rows chosen since the last call, oldest first.
    virtual std::vector<int> take_clicks() = 0;
};

// The icon is a template image: macOS recolours it for the menu bar. The error says why the item
// could not be made.
std::expected<std::unique_ptr<StatusItem>, std::string> make_status_item(const QImage& icon, const QString& title,
                                                                        const QString& tool_tip,
                                                                        const std::vector<StatusMenuRow>& rows);

// Whether anything shows status items: on Linux, a tray host on the desktop.
bool status_items_shown();

#ifndef __APPLE__
// The Linux side: a tray icon whose tool tip carries the title on its second line.
class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem(const QImage& icon, const QString& title, const QString& tool_tip,
                   const std::vector<StatusMenuRow>& rows);
    ~TrayStatusItem() override;
    void set_title(const QString& title) override;
    void set_row_text(int row, const QString& text) override;
    std::vector<int> take_clicks() override;

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    QString tool_tip_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::vector<int> clicks_;
};
#endif

}  // namespace tovel::platform
