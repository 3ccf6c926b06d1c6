#include "app/WebEngineBrowser.h"

#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/ExtraAuthorities.h"

namespace {

// A page's script boxes are never shown: it goes on as if each had been dismissed. Servers
// that the system's authorities vouch for never reach certificateError.
class QuietPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }

    bool certificateError(const QWebEngineCertificateError& error) override {
        // An unknown authority is the one error the extra authorities can answer for; dates,
        // names and the rest are checked again on the chain itself.
        return error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
               error.isOverridable() &&
               IsTrustedByExtraAuthorities(error.certificateChain(),
                                           error.url().host(QUrl::FullyEncoded));
    }
};

InnerBrowserMaker& CustomMaker() {
    static InnerBrowserMaker maker;
    return maker;
}

}  // namespace

WebEngineBrowser::WebEngineBrowser(QWidget* parent) : view_(new QWebEngineView(parent)) {
    auto* page = new QuietPage(view_);
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
}

WebEngineBrowser::~WebEngineBrowser() {
    delete view_.data();
}

QWidget* WebEngineBrowser::View() {
    return view_;
}

void WebEngineBrowser::Navigate(const QString& url) {
    if (view_) {
        view_->setUrl(QUrl(url));
    }
}

QString WebEngineBrowser::CurrentUrl() const {
    // Encoded, as the address bar's text would be sent on.
    return view_ ? view_->url().toString(QUrl::FullyEncoded) : QString();
}

std::unique_ptr<InnerBrowser> MakeInnerBrowser(QWidget* parent) {
    if (CustomMaker()) {
        return CustomMaker()(parent);
    }
    return std::make_unique<WebEngineBrowser>(parent);
}

void SetInnerBrowserMaker(InnerBrowserMaker maker) {
    CustomMaker() = std::move(maker);
}
