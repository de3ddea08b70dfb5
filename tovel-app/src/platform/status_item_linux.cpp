/*
 * Puts the status item in the system tray through Qt: a tray icon with a context menu built from
 * the given rows. Each row with text becomes an action that carries its row index. Triggering the
 * action appends that index to a queue, which take_clicks hands over and empties. The title is
 * shown as the tool tip's second line, and make_status_item here never returns an error.
 */
#ifndef __APPLE__
#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/status_item.hpp"

namespace tovel::platform {

TrayStatusItem::TrayStatusItem(const QImage& icon, const QString& title, const QString& tool_tip,
                               const std::vector<StatusMenuRow>& rows)
    : tool_tip_(tool_tip), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    // Separators take an index too, so indices match the caller's rows: for rows {A, separator,
    // B}, clicking B gives 2.
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[i].text.isEmpty()) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(rows[i].text);
        action->setEnabled(rows[i].enabled);
        action->setData(i);
        // The menu is the connection's context, so the connection ends when the item's menu goes.
        QObject::connect(action, &QAction::triggered, menu_.get(), [this, i] { clicks_.push_back(i); });
    }
    icon_->setIcon(QIcon(QPixmap::fromImage(icon)));
    icon_->setContextMenu(menu_.get());
    set_title(title);
    // Without a tray host nothing shows, and that is no failure.
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon_->show();
}

TrayStatusItem::~TrayStatusItem() {
    icon_->hide();
    icon_.reset();  // before the menu it points at
}

void TrayStatusItem::set_title(const QString& title) { icon_->setToolTip(tool_tip_ + QLatin1Char('\n') + title); }

void TrayStatusItem::set_row_text(int row, const QString& text) {
    // Finds the row by its stored index; a separator's index or one out of range changes nothing.
    for (QAction* action : menu_->actions())
        if (!action->isSeparator() && action->data().toInt() == row) action->setText(text);
}

// Leaves the queue empty, so each click is reported once.
std::vector<int> TrayStatusItem::take_clicks() { return std::exchange(clicks_, {}); }

std::expected<std::unique_ptr<StatusItem>, std::string> make_status_item(const QImage& icon, const QString& title,
                                                                        const QString& tool_tip,
                                                                        const std::vector<StatusMenuRow>& rows) {
    return std::make_unique<TrayStatusItem>(icon, title, tool_tip, rows);
}

bool status_items_shown() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace tovel::platform
#endif
