#pragma once

#include <httplib.h>

#include <QTemporaryDir>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "support/StandInServer.h"

// A sign-in aggregation service on 127.0.0.1 (HTTPS, its own test authority), speaking the
// protocol the program's sign-in client expects:
//   /connect.php?act=login      {"code":0,"qrcode":QrPageUrl()}
//   /qrcode.html                a QR-code page that "is scanned": after the scan delay it
//                               moves itself on to ReturnUrl()
//   /return.php                 302 to the redirect address + "code=" + Code()
//   /connect.php?act=callback   with the right code: {"code":0,"social_uid","nickname",
//                               "faceimg":PictureUrl()}; with another: {"code":2,"msg"}
//   /face.jpg                   a small JPEG
//   /landing.html               a page to use as the redirect address
// Every setter may be called at any time, also while a sign-in runs.
class SignInService final {
public:
    // One answer of the service goes wrong.
    enum class Failure {
        None,
        LoginNotJson,       // act=login answers an HTML error page
        LoginStatus500,     // act=login answers status 500
        LoginRefused,       // act=login answers JSON without "qrcode" (an unknown app id)
        NoCodeOnReturn,     // return.php redirects without "code="
        PictureMissing,     // face.jpg answers 404
        PictureNotImage,    // face.jpg answers text
        CallbackNotJson,    // act=callback answers an HTML error page
        CallbackStatus500,  // act=callback answers status 500
        UidWithPath,        // act=callback gives the social_uid kPathUid
        EmptyUid,           // act=callback gives an empty social_uid
        MarkupNickname,     // act=callback gives the nickname kMarkupNickname
    };

    static constexpr const char* kPathUid = "../x";
    static constexpr const char* kMarkupNickname = "<b>x</b>\a";

    // What the service was asked: the path and the query's parameters, decoded.
    struct Received {
        std::string path;
        httplib::Params params;

        std::string Param(const std::string& name) const;  // "" when missing
    };

    // Makes the picture (with ffmpeg) and the routes; Start() then listens.
    SignInService();
    ~SignInService();  // ends the server before the state its handlers read
    SignInService(const SignInService&) = delete;
    SignInService& operator=(const SignInService&) = delete;

    // False when the picture, the certificates or the socket could not be made.
    bool Start();

    void SetFailure(Failure failure);
    void SetUser(const std::string& uid, const std::string& nickname);
    void SetCode(const std::string& code);
    // Where return.php sends the page; "" (the start value) means the program's redirect
    // address (CaiHongLogin::GetLoginRedirectUrl) at the time of the request.
    void SetRedirectUrl(const std::string& url);
    void SetScanDelay(std::chrono::milliseconds delay);

    std::string LoginSite() const;  // "https://127.0.0.1:PORT"
    std::string CaFile() const;
    std::string QrPageUrl() const;
    std::string ReturnUrl() const;
    std::string PictureUrl() const;
    std::string LandingUrl() const;
    std::string Code() const;
    std::string Uid() const;
    std::string Nickname() const;
    std::string PictureBytes() const { return picture_; }

    std::vector<Received> Requests() const;  // in the order they arrived

private:
    void Record(const httplib::Request& request);
    void Connect(const httplib::Request& request, httplib::Response& response);
    void QrPage(const httplib::Request& request, httplib::Response& response);
    void Return(const httplib::Request& request, httplib::Response& response);
    void Picture(const httplib::Request& request, httplib::Response& response);
    void Landing(const httplib::Request& request, httplib::Response& response);
    Failure CurrentFailure() const;

    QTemporaryDir folder_;
    std::string picture_;
    StandInServer server_;

    mutable std::mutex mutex_;  // guards everything below
    Failure failure_ = Failure::None;
    std::string uid_ = "oTz3_test_uid_0001";
    std::string nickname_ = "测试用户";
    std::string code_ = "7C1E5A9B2D4F6081";
    std::string redirectUrl_;
    std::chrono::milliseconds scanDelay_{1000};
    std::vector<Received> requests_;
};
