#pragma once

#include <QString>

// Tells the user of something that happened while the window may be out of sight: a job
// ended, the queue is done. The window uses the desktop's notices (DesktopNotifier); tests
// give it their own.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Notify(const QString& summary, const QString& body) = 0;
};
