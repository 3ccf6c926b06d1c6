/*
 * Keeps the machine and display awake for the object's lifetime. On Windows it sets the thread
 * execution state. Elsewhere it calls Inhibit on the session bus screen-saver service and keeps
 * the returned cookie, which the destructor hands back to UnInhibit. active_ records whether the
 * request took hold, so the destructor undoes only what the constructor achieved.
 */
#include "app/KeepAwake.h"

#include "Util/LogUtil.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

#ifndef Q_OS_WIN
namespace {
const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
}  // namespace
#endif

KeepAwake::KeepAwake() {
#ifdef Q_OS_WIN
    // ES_CONTINUOUS keeps these requirements in force until a later call replaces them.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    active_ = true;
#else
    QDBusInterface screenSaver(kService, kPath, kService, QDBusConnection::sessionBus());
    if (!screenSaver.isValid()) {
        LogUtil::Info("KeepAwake, no screen-saver inhibit service, the machine may sleep.");
        return;
    }
    const QDBusReply<quint32> reply =
        screenSaver.call("Inhibit", QStringLiteral("Tranzio"), QStringLiteral("转码中"));
    if (!reply.isValid()) {
        LogUtil::Info("KeepAwake, inhibit refused: " + reply.error().message().toStdString());
        return;
    }
    // The cookie is the only handle UnInhibit accepts for releasing this inhibition.
    cookie_ = reply.value();
    active_ = true;
#endif
}

KeepAwake::~KeepAwake() {
    if (!active_) {
        return;
    }
#ifdef Q_OS_WIN
    // ES_CONTINUOUS alone clears the system and display requirements set in the constructor.
    SetThreadExecutionState(ES_CONTINUOUS);
#else
    QDBusInterface screenSaver(kService, kPath, kService, QDBusConnection::sessionBus());
    screenSaver.call("UnInhibit", cookie_);
#endif
}
