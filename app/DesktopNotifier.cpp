/*
 * Sends desktop notices to the freedesktop Notifications service on the session bus and does not
 * wait for the reply. A missing bus or an error reply is logged once per process through one
 * shared flag. Later failures stay silent.
 */
#include "app/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <atomic>

#include "Util/LogUtil.h"

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
// -1 lets the notification server choose how long a notice stays.
const int kServerDecidesTimeout = -1;

void LogNoServiceOnce(const QString& why) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
        LogUtil::Info("DesktopNotifier, no desktop notification service, notices are not shown: " +
                      why.toStdString());
    }
}

}  // namespace

DesktopNotifier& DesktopNotifier::Instance() {
    static DesktopNotifier notifier;
    return notifier;
}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LogNoServiceOnce("no session bus (" + bus.lastError().message() + ")");
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    // The arguments follow the Notify signature: app name, a replaces-id of 0 for a new notice,
    // icon name, summary, body, no actions, no hints, and the timeout.
    call << QString("Tranzio") << 0u << QString("tranzio") << summary << body << QStringList()
         << QVariantMap() << kServerDecidesTimeout;
    // Not waited for: a service that is slow to start must not stop the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<unsigned> reply = *done;
            if (reply.isError()) {
                LogNoServiceOnce(reply.error().name() + ": " + reply.error().message());
            }
            // The watcher has no parent, so it deletes itself once the reply has been handled.
            done->deleteLater();
        });
}
