#pragma once

#include <QPointer>

#include "app/InnerBrowser.h"

class QWebEngineView;

// The real browser: a Chromium view without scroll bars or script message boxes, trusting
// the system's authorities and those of TRANZIO_CA_FILE, as the HTTP client does.
class WebEngineBrowser final : public InnerBrowser {
public:
    explicit WebEngineBrowser(QWidget* parent);
    ~WebEngineBrowser() override;
    WebEngineBrowser(const WebEngineBrowser&) = delete;
    WebEngineBrowser& operator=(const WebEngineBrowser&) = delete;

    QWidget* View() override;
    void Navigate(const QString& url) override;
    QString CurrentUrl() const override;

private:
    QPointer<QWebEngineView> view_;  // its parent may delete it first
};
