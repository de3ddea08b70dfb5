#pragma once
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

#ifndef __APPLE__
#include <QDBusConnection>
#include <QHash>
#endif

// System notifications with one action. On macOS the notification centre, which serves only an
// app run from its bundle; elsewhere the freedesktop notification service on the session bus.
namespace tovel::platform {

struct Notification {
    QString id;
    QString title;
    QString body;
    QString action_id;
    QString action_title;
};

// Gets the notification's id and the chosen action for every response (a click on the
// notification itself included).
using NotificationResponse = std::function<void(const QString& id, const QString& action)>;
void set_notification_response(NotificationResponse response);

// Shows the notification; `unavailable` runs instead (maybe later) when nothing can show it.
void show_notification(const Notification& notification, std::function<void()> unavailable);

#ifndef __APPLE__
// How long the notification service has to take a notification before the fallback runs.
inline constexpr std::chrono::milliseconds NOTIFY_BOUND{5000};

class FreedesktopNotifications final : public QObject {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);
    // `unavailable` runs when the bus is not connected, the service refuses the notification, or
    // it has not taken it within NOTIFY_BOUND.
    void set_response(NotificationResponse response) { response_ = std::move(response); }
    void show(const Notification& notification, std::function<void()> unavailable);

private slots:
    void action_invoked(uint id, const QString& action);

private:
    QDBusConnection bus_;
    NotificationResponse response_;
    QHash<uint, QString> ids_;  // the service's number -> our identifier
};
#endif

}  // namespace tovel::platform
