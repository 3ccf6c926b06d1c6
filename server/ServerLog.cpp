/*
 * Reports to the backend from a start-up job. The job fetches the server-side configuration,
 * stores its sign-in and support values, posts an app-start record, reports a crash of the
 * previous run, tries the latest download and prunes old logs. ApplySSC and Try_Download_Latest
 * both work on the one answer GetSSC returned. Each request is skipped with one log line when no
 * backend address is set, and addresses, bodies and settings appear in log lines only in a debug
 * build. AppLogs sends one typed message, and AppLogs_new_thread runs it on a Qt pool thread.
 */
#include "server/ServerLog.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include "Util/AppInfo.h"
#include "Util/DeviceId.h"
#include "Util/LogUtil.h"
#include "Util/MachineFacts.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "server/BackendRequest.h"
#include "server/CaiHongLogin.h"
#include "server/HttpClient.h"
#include "server/JsonRequest.h"
#include "server/LoginState.h"

namespace {

void Info(const std::string& text) { LogUtil::Info(text); }

// Appended to a log line only in a debug build: addresses, bodies and configuration
// values stay out of users' logs.
std::string DebugOnly(const std::string& text) { return AppInfo::DebugMode() ? text : ""; }

// A response as a log line takes it: control characters escaped, at most a few lines long.
std::string ForLog(const std::string& response) {
    // The cut comes before escaping: a 2500-character answer logs its first 2000 characters plus
    // "...", and escaping may lengthen that.
    const std::size_t kMaxLogged = 2000;
    const bool cut = response.size() > kMaxLogged;
    return StringUtil::EscapeControls(cut ? response.substr(0, kMaxLogged) : response) +
           (cut ? "..." : "");
}

// True (after one log line) when this program talks to no backend.
bool NoBackend(const std::string& who) {
    // An empty base URL means no backend; each report function checks this before it sends
    // anything.
    if (!Backend::BaseUrl().empty()) {
        return false;
    }
    Info(who + ", no backend address, nothing is sent.");
    return true;
}

using Setter = void (*)(const std::string&);

// Ties a member name in the configuration answer to the CaiHongLogin setter that stores its value.
struct ConfiguredSetting {
    const char* member;
    Setter store;
};

// Only these members are applied. Others in the answer are ignored, and a missing one leaves its
// setting as it was.
const ConfiguredSetting kSettings[] = {
    {"login_site", &CaiHongLogin::SetLoginSite},
    {"login_appid", &CaiHongLogin::SetLoginAppId},
    {"login_appkey", &CaiHongLogin::SetLoginAppKey},
    {"login_redirect_url", &CaiHongLogin::SetLoginRedirectUrl},
    {"support_email", &CaiHongLogin::SetSupportEmail},
    {"support_QQ", &CaiHongLogin::SetSupportQQ},
    {"support_wechat", &CaiHongLogin::SetSupportWechat},
};

// Sends one report; who names the caller in the log lines.
void Post(const std::string& who, const std::string& url, const std::string& body) {
    // The body is logged only in a debug build, but the response is always logged, cut and escaped
    // by ForLog.
    Info(who + ",json_data:" + DebugOnly(body));
    int curlCode = -2;
    int httpCode = -2;
    std::string response;
    HttpPostJson(url, body, curlCode, httpCode, response);
    Info(who + ",ret_curl_code:" + std::to_string(curlCode) + ",ret_http_code:" +
         std::to_string(httpCode) + ",response:" + ForLog(response));
}

// The marker a crash of an earlier run left, set aside so that a crash of this run, which
// writes a new marker while this one is being reported, is kept for the next start.
std::string PreviousCrashPath() { return LogUtil::CrashMarkerPath() + ".previous"; }

// An old .previous file is removed first so that the rename has a free target. If the rename still
// fails, the marker stays where it is and is not reported during this run.
void TakePreviousCrashMarker() {
    const QString marker = QString::fromStdString(LogUtil::CrashMarkerPath());
    if (!QFile::exists(marker)) {
        return;
    }
    const QString taken = QString::fromStdString(PreviousCrashPath());
    QFile::remove(taken);
    if (!QFile::rename(marker, taken)) {
        Info("ServerLog, could not set the crash marker aside:" + marker.toStdString());
    }
}

// Reports only the set-aside marker, through a blocking AppLogs call, then deletes it whatever
// happened to the post, since AppLogs returns no result; with no backend it is deleted unreported.
void ReportPreviousCrash() {
    const std::string taken = PreviousCrashPath();
    if (!OSUtil::FileExists(taken)) {
        return;
    }
    ServerLog::AppLogs("info", "App crashed in previous start.");
    OSUtil::RemoveFile(taken);
}

// Runs the start-up steps in order on the calling thread, and each request blocks until its
// transfer ends.
void RunBackgroundOperation() {
    Info("ServerLog::background_operation, begin.");
    GetDeviceID();
    // The configuration is fetched once and used both by ApplySSC and by Try_Download_Latest.
    const ServerLog::Config config = ServerLog::GetSSC();
    ServerLog::ApplySSC(config);
    ServerLog::AppStart();
    ReportPreviousCrash();
    ServerLog::Try_Download_Latest(config);
    LogUtil::DeleteExpiredLogs();
    Info("ServerLog::background_operation, end.");
}

}  // namespace

// Returns at once with the future of the pool job, which the caller may wait on or drop.
QFuture<void> ServerLog::background_operation_new_thread() {
    Info("ServerLog::background_operation_new_thread, begin.");
    // Here, before this run can have crashed, not on the pool thread.
    TakePreviousCrashMarker();
    QFuture<void> future = QtConcurrent::run(&RunBackgroundOperation);
    Info("ServerLog::background_operation_new_thread, end.");
    return future;
}

// The same steps on the calling thread, which blocks until the last request has ended.
void ServerLog::background_operation() {
    TakePreviousCrashMarker();
    RunBackgroundOperation();
}

ServerLog::Config ServerLog::GetSSC() {
    // The endpoint is built before the backend check. With no backend, the result is an empty
    // Config, which ApplySSC then skips.
    const std::string endpoint = BackendRequest::EndpointUrl(Backend::EndpointGetSSC());
    if (NoBackend("ServerLog::GetSSC")) {
        return {};
    }
    const RequestStamp stamp = BackendRequest::StampNow();
    const std::string url = endpoint + "?CTime=" + stamp.ctime + "&Token=" + stamp.token +
                            "&DeviceID=" + GetDeviceID();
    Info("ServerLog::GetSSC, full_url:" + DebugOnly(url));
    // A failed transfer or an answer that is not JSON also becomes an empty Config.
    return GetJsonMembers("ServerLog::GetSSC", url).value_or(Config{});
}

void ServerLog::ApplySSC(Config config) {
    if (config.empty()) {
        Info("ServerLog::ApplySSC, ssc is empty, exit ApplySSC.");
        return;
    }
    // The answer is applied only when its "code" member equals "success"; every other case logs
    // once and changes no setting.
    if (config.count("code") == 0) {
        Info("ServerLog::ApplySSC, no code field in ssc, exit ApplySSC.");
        return;
    }
    if (config["code"] != "success") {
        Info("ServerLog::ApplySSC, ssc get failed with error:" + config["msg"]);
        return;
    }
    for (const ConfiguredSetting& setting : kSettings) {
        const auto found = config.find(setting.member);
        if (found == config.end()) {
            continue;
        }
        // Values are trimmed before they are stored, so " abc \n" is stored as "abc", and the log
        // shows the stored value.
        const std::string value = StringUtil::Trim(found->second);
        setting.store(value);
        Info(std::string("ServerLog::ApplySSC, ") + setting.member + ":" + DebugOnly(value));
    }
}

void ServerLog::AppStart() {
    const std::string url = BackendRequest::EndpointUrl(Backend::EndpointAppStart());
    if (NoBackend("ServerLog::AppStart")) {
        return;
    }
    Info("ServerLog::AppStart, begin,url:" + DebugOnly(url));
    // The user id is whatever LoginState holds at this moment: "init" when no sign-in has happened
    // yet in this run.
    const std::string deviceId = GetDeviceID();
    const std::string userId = LoginState::GetUserID();
    const std::string version = AppInfo::Version();
    const std::string arch = OSUtil::GetCpuArch();
    const std::string os = OSUtil::GetOSName();
    const std::string cpu = GetCpuName();
    const std::string cores = GetCpuCoreCount();
    const std::string logicalCores = GetCpuLogicalCoreCount();
    const RequestStamp stamp = BackendRequest::StampNow();
    // CTime and Token come from one stamp, taken just before the body is built, as in GetSSC.
    const std::string body = BackendRequest::JsonBody({{"CTime", stamp.ctime},
                                                       {"DeviceID", deviceId},
                                                       {"UserID", userId},
                                                       {"Version", version},
                                                       {"Arch", arch},
                                                       {"OS", os},
                                                       {"CPU", cpu},
                                                       {"CPUCore", cores},
                                                       {"CPULogicCore", logicalCores},
                                                       {"Token", stamp.token}});
    Post("ServerLog::AppStart", url, body);
}

void ServerLog::AppLogs(const std::string& logType, const std::string& message) {
    const std::string url = BackendRequest::EndpointUrl(Backend::EndpointAppLogs());
    if (NoBackend("ServerLog::AppLogs")) {
        return;
    }
    // The message is logged, cut and escaped, even outside a debug build, while the address is
    // logged only in one.
    Info("ServerLog::AppLogs, begin,log_type:" + logType + ",message:" + ForLog(message) +
         ",url:" + DebugOnly(url));
    const std::string deviceId = GetDeviceID();
    const std::string userId = LoginState::GetUserID();
    const RequestStamp stamp = BackendRequest::StampNow();
    const std::string body = BackendRequest::JsonBody({{"CTime", stamp.ctime},
                                                       {"DeviceID", deviceId},
                                                       {"UserID", userId},
                                                       {"Version", AppInfo::Version()},
                                                       {"LogType", logType},
                                                       {"Message", message},
                                                       {"Token", stamp.token}});
    Post("ServerLog::AppLogs", url, body);
}

QFuture<void> ServerLog::AppLogs_new_thread(const std::string& logType,
                                            const std::string& message) {
    Info("ServerLog::AppLogs_new_thread, begin.");
    // QtConcurrent::run copies the arguments into the job, so the caller's strings may go away
    // before it runs.
    QFuture<void> future = QtConcurrent::run(&ServerLog::AppLogs, logType, message);
    Info("ServerLog::AppLogs_new_thread, end.");
    return future;
}
