#pragma once

#include <QDialog>
#include <memory>
#include <string>

class InnerBrowser;
class QLabel;
class QPushButton;
class QTimer;

// The sign-in dialog: the service's QR-code page in an embedded browser, whose address is
// watched every 500 ms until the service sends it on to the redirect address with the
// authorisation code. Success leaves the three sign-in files; any failure leaves none.
class WxLoginWindow final : public QDialog {
    Q_OBJECT

public:
    WxLoginWindow(QWidget* parent, const std::string& pageUrl);
    ~WxLoginWindow() override;

    bool IsLoginSuccess() const { return success_; }
    // "success", or why the sign-in failed or ended.
    std::string GetLoginError() const { return error_; }

private slots:
    void on_btnCancel_clicked();
    void on_timer_tick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowBrowser();
    // The browser has reached the redirect address: the code, the user's data, the files.
    // "" on success, otherwise the failure text.
    std::string CompleteSignIn(const std::string& address);
    void Fail(const std::string& text);
    void Succeed();

    std::unique_ptr<InnerBrowser> browser_;
    QLabel* lbInfo_;
    QLabel* lbLoading_;
    QPushButton* btnCancel_;
    QTimer* timer_;
    bool success_ = false;
    std::string error_;
};
