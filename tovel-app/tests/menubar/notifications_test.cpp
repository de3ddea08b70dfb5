/*
 * Checks the freedesktop notification path end to end on every platform but Apple's. A
 * FreedesktopNotifications object is built over a given D-Bus connection and asked to show a
 * Notification. The notification either reaches a service registered as
 * org.freedesktop.Notifications or runs the fallback passed to show. FakeService records what it
 * is sent and answers with id 41, which the second test reuses in ActionInvoked signals.
 * SilentService leaves each call pending, so the client must give up on its own. PrivateBus gives
 * a test its own dbus-daemon, and named connections are dropped at each test's end so a later
 * connectToBus with the same name makes a fresh one.
 */
#ifndef __APPLE__
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "platform/notifications.hpp"

using tovel::testing::wait_until;

namespace {

// Stands in for the desktop's notification service.
class FakeService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Application name, title and body from the last Notify call, in that order; it stays empty
    // until a call arrives, which the test waits on.
    QStringList summary;
    // The flat action list exactly as sent: key, label, key, label.
    QStringList actions;
public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& title, const QString& body,
                const QStringList& acts, const QVariantMap&, int) {
        summary = {app, title, body};
        actions = acts;
        // The notification id handed back to the caller; ActionInvoked signals carrying any other
        // id are expected to be ignored.
        return 41;
    }
};

// A notification service that takes every call and never answers it.
class SilentService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Counts Notify calls so the test can tell that the call did reach the service before the
    // fallback ran.
    int calls = 0;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int) {
        ++calls;
        // Marks the reply as delayed and never sends one, so the caller gets no answer and the
        // returned 0 is never delivered.
        setDelayedReply(true);
        return 0;
    }
};

// A private session bus for one test, ended with it.
struct PrivateBus {
    QProcess daemon;
    QString address;
    PrivateBus() {
        // --print-address=1 writes the bus address to standard output as the first line, and
        // --nofork keeps the daemon as this child so kill reaches it.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        // If the daemon does not start, or prints nothing before wait_until gives up, address
        // stays empty and each test stops at its ASSERT.
        if (daemon.waitForStarted() && wait_until([&] { return daemon.canReadLine(); }))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    // Kills and reaps the daemon so no bus outlives the test, even after a failed assertion.
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished();
    }
};

}  // namespace

// Without a bus to reach, or with a service that never takes the call, the notification falls
// back: nothing is lost without a word.
TEST(Notifications, FallBackWhenNothingTakesThem) {
    const tovel::platform::Notification n{"tidyvane-low-space", "Low", "Only 5.0 GB free.", "clean", "Clean Up"};
    {
        SCOPED_TRACE("no bus at all");
        // A connection looked up by a name that was never registered is not connected, so show has
        // no bus at all to try.
        tovel::platform::FreedesktopNotifications notifications(QDBusConnection(QStringLiteral("tidyvane-never-made")));
        int unavailable = 0;
        notifications.show(n, [&] { ++unavailable; });
        EXPECT_TRUE(wait_until([&] { return unavailable == 1; }));
    }
    {
        SCOPED_TRACE("a bus that cannot be reached");
        const QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                      QStringLiteral("tidyvane-nowhere"));
        ASSERT_FALSE(nowhere.isConnected());
        tovel::platform::FreedesktopNotifications notifications(nowhere);
        int unavailable = 0;
        notifications.show(n, [&] { ++unavailable; });
        EXPECT_TRUE(wait_until([&] { return unavailable == 1; }));
    }
    // Qt hands back the existing connection for a name already in use; dropping it here keeps this
    // name from carrying over into later tests.
    QDBusConnection::disconnectFromBus(QStringLiteral("tidyvane-nowhere"));

    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon is needed";
    {
        SCOPED_TRACE("a service that never answers");
        QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("tidyvane-silent"));
        SilentService service;
        // ExportAllSlots exposes Notify as a D-Bus method on the standard object path.
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // A separate connection for the client, so the call travels through the daemon to the
        // service's connection.
        QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("tidyvane-client"));
        tovel::platform::FreedesktopNotifications notifications(client);
        int unavailable = 0;
        notifications.show(n, [&] { ++unavailable; });
        EXPECT_TRUE(wait_until([&] { return unavailable == 1; }));
        // Exactly one call reached the service and the fallback still ran once, so an unanswered
        // call counts as not shown.
        EXPECT_EQ(service.calls, 1);
    }
    // Both names are dropped while the private bus still runs; the bus itself ends when the
    // function returns.
    QDBusConnection::disconnectFromBus(QStringLiteral("tidyvane-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tidyvane-silent"));
}

// One private session bus: no service at first, then a stand-in that answers and is clicked.
TEST(Notifications, GoThroughTheSessionBusServiceOrFallBack) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon is needed";
    const QString& address = bus.address;
    {
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("tidyvane-client"));
        ASSERT_TRUE(client.isConnected());
        tovel::platform::FreedesktopNotifications notifications(client);
        std::vector<std::pair<QString, QString>> responses;
        notifications.set_response([&](const QString& id, const QString& action) { responses.emplace_back(id, action); });
        const tovel::platform::Notification n{"tidyvane-low-space", "Low", "Only 5.0 GB free.", "clean", "Clean Up"};

        int unavailable = 0;
        // No one owns the service name yet, so this first show must fall back.
        notifications.show(n, [&] { ++unavailable; });
        EXPECT_TRUE(wait_until([&] { return unavailable == 1; }));

        QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("tidyvane-server"));
        FakeService service;
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // The same notification again, now with FakeService owning the name; the fallback counter
        // should stay at 1.
        notifications.show(n, [&] { ++unavailable; });
        ASSERT_TRUE(wait_until([&] { return !service.summary.isEmpty(); }));
        // "Tidyvane" is supplied by the notifications object itself, since n carries no
        // application name.
        EXPECT_EQ(service.summary, (QStringList{"Tidyvane", "Low", "Only 5.0 GB free."}));
        EXPECT_EQ(service.actions.mid(0, 2), (QStringList{"clean", "Clean Up"}));
        // Besides the notification's own action, a "default" action is offered, which the loop
        // below also answers.
        EXPECT_TRUE(service.actions.contains(QStringLiteral("default")));

        // For each action the loop sends one signal with a foreign id and one with 41, the id
        // FakeService returned; only the second of each pair should reach the set_response
        // callback.
        for (const char* action : {"clean", "default"}) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"),
                                                             QStringLiteral("ActionInvoked"));
            signal << uint(7) << QString::fromLatin1(action);  // not ours: ignored
            server.send(signal);
            // The same signal is reused with its arguments swapped for id 41.
            signal.setArguments({uint(41), QString::fromLatin1(action)});
            server.send(signal);
        }
        // Two responses, one per action, each mapped back from id 41 to the notification's own id
        // string.
        ASSERT_TRUE(wait_until([&] { return responses.size() == 2; }));
        EXPECT_EQ(responses[0], std::make_pair(QStringLiteral("tidyvane-low-space"), QStringLiteral("clean")));
        EXPECT_EQ(responses[1], std::make_pair(QStringLiteral("tidyvane-low-space"), QStringLiteral("default")));
        // The second show reached the service, so it made no second fallback call.
        EXPECT_EQ(unavailable, 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tidyvane-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tidyvane-server"));
}

#include "notifications_test.moc"
#endif
