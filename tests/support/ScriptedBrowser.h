#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/InnerBrowser.h"

// A browser for dialog tests: a plain widget, with navigation played by the test. Install it
// with SetInnerBrowserMaker, keeping a pointer to the one the dialog makes.
class ScriptedBrowser final : public InnerBrowser {
public:
    explicit ScriptedBrowser(QWidget* parent);
    ~ScriptedBrowser() override;
    ScriptedBrowser(const ScriptedBrowser&) = delete;
    ScriptedBrowser& operator=(const ScriptedBrowser&) = delete;

    QWidget* View() override;
    // Records the address; the page then shows onNavigate(url), or the address itself.
    void Navigate(const QString& url) override;
    QString CurrentUrl() const override;

    // The page moving on by itself, as the QR-code page does once scanned.
    void MoveTo(const QString& url);
    // Every address the browser was told to open, in order.
    QStringList Navigations() const;

    std::function<QString(const QString& url)> onNavigate;

private:
    QPointer<QWidget> view_;  // its parent may delete it first
    QString current_;
    QStringList navigations_;
};
