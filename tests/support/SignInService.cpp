/*
 * Serves the sign-in flow from an HTTPS StandInServer. act=login hands out the QR page address,
 * the QR page's script moves on to return.php after the scan delay, return.php redirects with the
 * code, and act=callback trades that code for the user and picture address. Each route first
 * records the request, then answers from state under mutex_, which setters may change while
 * requests run. The current Failure bends one of those answers.
 */
#include "support/SignInService.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <utility>

#include "server/CaiHongLogin.h"

namespace {

// The state value both in the QR page address and in the address its script moves on to.
const char* const kState = "tz-test-state";
const char* const kErrorPage = "<html><body><h1>502 Bad Gateway</h1></body></html>";

// A 96 x 96 picture as a real service serves one, made by ffmpeg; "" when that failed.
std::string MakePicture(const QString& folder) {
    // The picture goes into this service's own temporary folder; ffmpeg's error output is
    // forwarded to the test's output.
    const QString path = folder + "/face.jpg";
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=orange:s=96x96",
                            "-frames:v", "1", path});
    // Waits at most 30 s; a timeout or a non-zero exit leaves the picture empty, and Start() then
    // returns false.
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) {
        return "";
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
}

void AnswerJson(httplib::Response& response, const QJsonObject& object, int status = 200) {
    response.status = status;
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The page the phone's scan moves on: a QR-code look-alike, then the service's return page.
std::string QrPageHtml(long long delayMs) {
    // After delayMs milliseconds the script replaces the page with return.php?state=kState; for
    // example, a delay of 1000 becomes setTimeout(..., 1000).
    return R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>扫码登录</title>
<style>
body { margin: 0; font-family: sans-serif; text-align: center; background: #fff; }
.qr { width: 150px; height: 150px; margin: 20px auto 10px; border: 1px solid #ccc;
      background: repeating-conic-gradient(#222 0 25%, #fff 0 50%) 0 0 / 30px 30px; }
</style></head><body><div class="qr"></div><p>微信扫一扫, 即可登录</p>
<script>setTimeout(function () { location.replace("/return.php?state=)" +
           std::string(kState) + R"("); }, )" + std::to_string(delayMs) +
           R"();</script></body></html>)";
}

}  // namespace

std::string SignInService::Received::Param(const std::string& name) const {
    const auto found = params.find(name);
    return found != params.end() ? found->second : "";
}

// folder_ is declared before picture_, so the folder exists when MakePicture runs; the routes are
// only registered here, and nothing listens until Start().
SignInService::SignInService() : picture_(MakePicture(folder_.path())) {
    using Page = void (SignInService::*)(const httplib::Request&, httplib::Response&);
    // Patterns are regular expressions, so each dot is escaped to match only a literal dot.
    const std::pair<const char*, Page> routes[] = {
        {"/connect\\.php", &SignInService::Connect},  {"/qrcode\\.html", &SignInService::QrPage},
        {"/return\\.php", &SignInService::Return},    {"/face\\.jpg", &SignInService::Picture},
        {"/landing\\.html", &SignInService::Landing},
    };
    for (const auto& [pattern, page] : routes) {
        // Each route's lambda keeps its own member pointer and records the request before the page
        // answers, so Requests() also lists answers that fail on purpose.
        server_.Get(pattern, [this, page = page](const httplib::Request& request,
                                                 httplib::Response& response) {
            Record(request);
            (this->*page)(request, response);
        });
    }
}

SignInService::~SignInService() {
    // mutex_ and the state it guards are declared after server_ and are destroyed first; stopping
    // here keeps handler threads from reaching them.
    server_.Stop();
}

bool SignInService::Start() {
    // An empty picture fails start-up before any port is bound.
    return !picture_.empty() && server_.Start();
}

void SignInService::SetFailure(Failure failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
}

void SignInService::SetUser(const std::string& uid, const std::string& nickname) {
    std::lock_guard<std::mutex> lock(mutex_);
    uid_ = uid;
    nickname_ = nickname;
}

void SignInService::SetCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    code_ = code;
}

void SignInService::SetRedirectUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    redirectUrl_ = url;
}

void SignInService::SetScanDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    scanDelay_ = delay;
}

std::string SignInService::LoginSite() const {
    return server_.Url("");
}

std::string SignInService::CaFile() const {
    return server_.CaFile();
}

std::string SignInService::QrPageUrl() const {
    return server_.Url("/qrcode.html?state=" + std::string(kState));
}

std::string SignInService::ReturnUrl() const {
    return server_.Url("/return.php?state=" + std::string(kState));
}

std::string SignInService::PictureUrl() const {
    return server_.Url("/face.jpg");
}

std::string SignInService::LandingUrl() const {
    return server_.Url("/landing.html");
}

std::string SignInService::Code() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return code_;
}

std::string SignInService::Uid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // UidWithPath and EmptyUid override the set uid; any other failure leaves it as set.
    switch (failure_) {
        case Failure::UidWithPath:
            return kPathUid;
        case Failure::EmptyUid:
            return "";
        default:
            return uid_;
    }
}

std::string SignInService::Nickname() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_ == Failure::MarkupNickname ? kMarkupNickname : nickname_;
}

std::vector<SignInService::Received> SignInService::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void SignInService::Record(const httplib::Request& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps only the path and the decoded query parameters.
    requests_.push_back({request.path, request.params});
}

SignInService::Failure SignInService::CurrentFailure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void SignInService::Connect(const httplib::Request& request, httplib::Response& response) {
    // The failure is read once, so one answer follows a single setting even if SetFailure runs
    // meanwhile.
    const Failure failure = CurrentFailure();
    const std::string act = request.get_param_value("act");
    // The checks run in order: HTML page, status 500, refusal, then the normal answers; an act
    // other than login or callback gets status 400.
    const bool notJson = (act == "login" && failure == Failure::LoginNotJson) ||
                         (act == "callback" && failure == Failure::CallbackNotJson);
    if (notJson) {
        response.set_content(std::string(kErrorPage), "text/html");
    } else if ((act == "login" && failure == Failure::LoginStatus500) ||
               (act == "callback" && failure == Failure::CallbackStatus500)) {
        AnswerJson(response, {{"code", -1}, {"msg", "internal error"}}, 500);
    } else if (act == "login" && failure == Failure::LoginRefused) {
        AnswerJson(response, {{"code", 1}, {"msg", "appid is invalid"}});
    } else if (act == "login") {
        AnswerJson(response,
                   {{"code", 0}, {"msg", "succ"}, {"type", "wx"}, {"qrcode", Q(QrPageUrl())}});
    } else if (act == "callback" && request.get_param_value("code") == Code()) {
        AnswerJson(response, {{"code", 0},
                              {"msg", "succ"},
                              {"type", "wx"},
                              {"social_uid", Q(Uid())},
                              {"nickname", Q(Nickname())},
                              {"faceimg", Q(PictureUrl())},
                              {"gender", "男"}});
    } else if (act == "callback") {
        AnswerJson(response, {{"code", 2}, {"msg", "code is invalid"}});
    } else {
        AnswerJson(response, {{"code", -1}, {"msg", "unknown act"}}, 400);
    }
}

void SignInService::QrPage(const httplib::Request&, httplib::Response& response) {
    // The delay is copied under the lock and the page is built after it is released.
    long long delayMs = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delayMs = scanDelay_.count();
    }
    response.set_content(QrPageHtml(delayMs), "text/html");
}

void SignInService::Return(const httplib::Request&, httplib::Response& response) {
    std::string target;
    bool withCode = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = redirectUrl_;
        // Only NoCodeOnReturn drops the code; the redirect itself still happens.
        withCode = failure_ != Failure::NoCodeOnReturn;
    }
    if (target.empty()) {
        target = CaiHongLogin::GetLoginRedirectUrl();
    }
    if (withCode) {
        // For example, /cb becomes /cb?code=7C1E5A9B2D4F6081, and /cb?x=1 becomes
        // /cb?x=1&code=7C1E5A9B2D4F6081; the code is appended as it stands.
        target += (target.find('?') == std::string::npos ? "?code=" : "&code=") + Code();
    }
    response.set_redirect(target, 302);
}

void SignInService::Picture(const httplib::Request&, httplib::Response& response) {
    switch (CurrentFailure()) {
        case Failure::PictureMissing:
            // A 404 with a text body, so a client has to check the status before using the bytes.
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            break;
        case Failure::PictureNotImage:
            // Announced as a picture, so only its bytes tell.
            response.set_content("this is not a picture", "image/jpeg");
            break;
        default:
            // The JPEG made by ffmpeg at construction.
            response.set_content(picture_, "image/jpeg");
            break;
    }
}

void SignInService::Landing(const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<html><head><meta charset=\"utf-8\"></head><body>登录已确认</body></html>", "text/html");
}
