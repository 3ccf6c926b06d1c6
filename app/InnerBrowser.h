#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The web view a dialog embeds: it is navigated, reports the address it shows, and its widget
// is placed, enabled and shown by the dialog. The browser owns its widget.
class InnerBrowser {
public:
    virtual ~InnerBrowser() = default;
    virtual QWidget* View() = 0;
    virtual void Navigate(const QString& url) = 0;
    virtual QString CurrentUrl() const = 0;  // the address shown now, "" before any
};

// Makes the browser for a dialog (the view's parent); tests put a scripted one in its place.
using InnerBrowserMaker = std::function<std::unique_ptr<InnerBrowser>(QWidget* parent)>;
std::unique_ptr<InnerBrowser> MakeInnerBrowser(QWidget* parent);
// An empty maker brings the real browser back.
void SetInnerBrowserMaker(InnerBrowserMaker maker);
