#pragma once

#include "app/Notifier.h"

// The desktop's notification service on the session bus. Where there is none, notices are
// dropped and the log says so once per run.
class DesktopNotifier final : public Notifier {
public:
    static DesktopNotifier& Instance();
    void Notify(const QString& summary, const QString& body) override;
};
