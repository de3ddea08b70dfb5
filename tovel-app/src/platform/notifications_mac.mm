// The macOS side of notifications: the user notification centre, which serves only an app run
// from its bundle.
#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>
#include <mach-o/dyld.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <string>

#include "platform/notifications.hpp"

namespace {
tovel::platform::NotificationResponse RESPONSE;
}

@interface TidyvaneNotificationDelegate : NSObject <UNUserNotificationCenterDelegate>
@end

@implementation TidyvaneNotificationDelegate
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    didReceiveNotificationResponse:(UNNotificationResponse*)response
             withCompletionHandler:(void (^)(void))completionHandler {
    const QString id = QString::fromNSString(response.notification.request.identifier);
    const QString action = QString::fromNSString(response.actionIdentifier);
    // Answered on the UI thread.
    QMetaObject::invokeMethod(
        qApp, [id, action] { if (RESPONSE) RESPONSE(id, action); }, Qt::QueuedConnection);
    completionHandler();
}
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
    completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionSound);
}
@end

namespace tovel::platform {
namespace {

bool in_app_bundle() {
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) return false;
    return QString::fromUtf8(path.c_str()).contains(QStringLiteral(".app/Contents/MacOS/"));
}

TidyvaneNotificationDelegate* delegate() {
    static TidyvaneNotificationDelegate* d = [[TidyvaneNotificationDelegate alloc] init];
    return d;
}

}  // namespace

void set_notification_response(NotificationResponse response) {
    RESPONSE = std::move(response);
    if (!in_app_bundle()) return;
    UNUserNotificationCenter* center = [UNUserNotificationCenter currentNotificationCenter];
    center.delegate = delegate();
    [center requestAuthorizationWithOptions:(UNAuthorizationOptionAlert | UNAuthorizationOptionSound)
                          completionHandler:^(BOOL, NSError*) {
                          }];
}

void show_notification(const Notification& n, std::function<void()> unavailable) {
    if (!in_app_bundle()) {
        if (unavailable) unavailable();
        return;
    }
    UNUserNotificationCenter* center = [UNUserNotificationCenter currentNotificationCenter];
    UNNotificationAction* action = [UNNotificationAction actionWithIdentifier:n.action_id.toNSString()
                                                                        title:n.action_title.toNSString()
                                                                      options:UNNotificationActionOptionForeground];
    UNNotificationCategory* category = [UNNotificationCategory categoryWithIdentifier:n.id.toNSString()
                                                                              actions:@[ action ]
                                                                    intentIdentifiers:@[]
                                                                              options:UNNotificationCategoryOptionNone];
    [center setNotificationCategories:[NSSet setWithObject:category]];
    UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
    content.title = n.title.toNSString();
    content.body = n.body.toNSString();
    content.categoryIdentifier = n.id.toNSString();
    UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:n.id.toNSString()
                                                                          content:content
                                                                          trigger:nil];
    [center addNotificationRequest:request withCompletionHandler:nil];
}

}  // namespace tovel::platform
