/*
 * Sends notifications over the freedesktop Notifications D-Bus interface. One
 * FreedesktopNotifications on the session bus is created on first use and reached by both
 * set_notification_response and show_notification. It sends Notify asynchronously and records the
 * number the service returns against the caller's id. Later ActionInvoked signals are mapped back
 * through that record to the response callback.
 */
#ifndef __APPLE__
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/notifications.hpp"

namespace tovel::platform {
namespace {

constexpr auto SERVICE = "org.freedesktop.Notifications";
constexpr auto PATH = "/org/freedesktop/Notifications";
constexpr auto INTERFACE = "org.freedesktop.Notifications";

FreedesktopNotifications& session() {
    // Parented to qApp so that Qt deletes it with the application; it lives from the first call
    // on.
    static auto* notifications = new FreedesktopNotifications(QDBusConnection::sessionBus(), qApp);
    return *notifications;
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // The subscription catches ActionInvoked for every notification the service shows;
    // action_invoked keeps only the numbers this object recorded.
    bus_.connect(QString::fromLatin1(SERVICE), QString::fromLatin1(PATH), QString::fromLatin1(INTERFACE),
                 QStringLiteral("ActionInvoked"), this, SLOT(action_invoked(uint, QString)));
}

void FreedesktopNotifications::show(const Notification& n, std::function<void()> unavailable) {
    // A call on a bus that is not connected never finishes, so it would never fall back.
    if (!bus_.isConnected()) {
        if (unavailable) unavailable();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(SERVICE), QString::fromLatin1(PATH),
                                                       QString::fromLatin1(INTERFACE), QStringLiteral("Notify"));
    // "default" is a click on the notification itself.
    const QStringList actions{n.action_id, n.action_title, QStringLiteral("default"), n.action_title};
    // Notify's arguments in order: app name, replaces id 0 for a new notification, no icon,
    // summary, body, actions, no hints, and expiry -1 for the service's default.
    call << QStringLiteral("Tidyvane") << uint(0) << QString() << n.title << n.body << actions << QVariantMap()
         << int(-1);
    // A reply that does not come within the bound is an error like any other.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, int(NOTIFY_BOUND.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id = n.id, unavailable = std::move(unavailable)](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<uint> reply = *w;
                // Deletion is deferred because the watcher is still emitting finished.
                w->deleteLater();
                if (reply.isError()) {
                    if (unavailable) unavailable();
                    return;
                }
                // The number is known only from here on, so an action invoked before the reply
                // arrives is ignored.
                ids_.insert(reply.value(), id);
            });
}

void FreedesktopNotifications::action_invoked(uint number, const QString& action) {
    const auto it = ids_.constFind(number);
    // Numbers not recorded here, and calls made before a response is set, are dropped.
    if (it == ids_.constEnd() || !response_) return;
    response_(*it, action);
}

void set_notification_response(NotificationResponse response) { session().set_response(std::move(response)); }

void show_notification(const Notification& notification, std::function<void()> unavailable) {
    session().show(notification, std::move(unavailable));
}

}  // namespace tovel::platform
#endif
