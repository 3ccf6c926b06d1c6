/*
 * Stands in for the inner browser with an empty widget: Navigate logs each address and sets the
 * current one, which MoveTo can later change as the page itself would.
 */
#include "support/ScriptedBrowser.h"

ScriptedBrowser::ScriptedBrowser(QWidget* parent) : view_(new QWidget(parent)) {}

ScriptedBrowser::~ScriptedBrowser() {
    delete view_.data();
}

QWidget* ScriptedBrowser::View() {
    return view_;
}

void ScriptedBrowser::Navigate(const QString& url) {
    navigations_.append(url);
    current_ = onNavigate ? onNavigate(url) : url;
}

QString ScriptedBrowser::CurrentUrl() const {
    return current_;
}

void ScriptedBrowser::MoveTo(const QString& url) {
    current_ = url;
}

QStringList ScriptedBrowser::Navigations() const {
    return navigations_;
}
