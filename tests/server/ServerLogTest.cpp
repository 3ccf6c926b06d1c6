/*
 * Drives ServerLog's start-up work against a real tranzio-backend started once per suite, and
 * against a StandInServer that gives the configuration request a chosen status and body. Each test
 * points the code under test at a backend through two environment variables and writes the
 * backend's configuration. It then runs one ServerLog step and checks three things: the rows the
 * backend stored in its SQLite tables, the settings CaiHongLogin holds afterwards, and the lines a
 * LogWatch finds in the log since it was made. UpdateDownloadTest adds an installer served from
 * the backend's files folder to check download, digest check and record. BackendRequestTest checks
 * request signing and JSON bodies on their own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Util/AppInfo.h"
#include "Util/DeviceId.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/TxtUtil.h"
#include "Util/Workspace.h"
#include "server/BackendRequest.h"
#include "server/CaiHongLogin.h"
#include "server/HttpClient.h"
#include "server/InstallerFiles.h"
#include "server/ServerLog.h"
#include "support/BackendProcess.h"
#include "support/ConsoleCapture.h"
#include "support/LogWatch.h"
#include "support/StandInServer.h"
#include "support/TestEnvironment.h"

namespace {

const char* const kBackendPath = "/TranzioBackend/v1";

// The last argument 1 overwrites any earlier value, so each test's choice replaces the last one;
// WithoutABackendAddressNothingIsSent passes empty strings here and expects nothing to be sent.
void SetBackend(const std::string& baseUrl, const std::string& caFile) {
    setenv("TRANZIO_BACKEND_URL", baseUrl.c_str(), 1);
    setenv("TRANZIO_CA_FILE", caFile.c_str(), 1);
}

// Gives the first column of the first row, or "<no row>" when the query returns nothing, as Query
// does after an SQLite error. That keeps a comparison failing visibly rather than indexing an
// empty vector; for a count(*) query it is the count as text, e.g. "1".
std::string Field(const BackendProcess& backend, const std::string& sql) {
    const auto rows = backend.Query(sql);
    return rows.empty() || rows.front().empty() ? "<no row>" : rows.front().front();
}

// One real backend for the whole program; each test writes the configuration it needs.
class ServerLogTest : public testing::Test {
protected:
    // GoogleTest runs this before the first test of each suite built on this fixture,
    // UpdateDownloadTest included, and TearDownTestSuite after the last, always in the same
    // folder. Rows left by earlier tests can stay, which is why most tests compare counts with a
    // value read before they act.
    static void SetUpTestSuite() {
        const std::string folder = TestEnvironment::Folder().toStdString() + "/backend";
        QDir().mkpath(QString::fromStdString(folder));
        backend_ = std::make_unique<BackendProcess>(folder, "{}");
    }
    static void TearDownTestSuite() { backend_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(backend_->Started()) << backend_->Log();
        SetBackend(backend_->BaseUrl(), backend_->CaFile());
    }

    static std::unique_ptr<BackendProcess> backend_;
    ConsoleCapture console_;  // the device id's first lines
};

std::unique_ptr<BackendProcess> ServerLogTest::backend_;

TEST_F(ServerLogTest, StartUpReportsTheMachineAndAppliesTheConfiguration) {
    // The padded support_wechat value checks that applied values are trimmed. latest_version 1.1
    // is the version reported in app_start below, so the download step must find nothing newer.
    backend_->WriteConfig(R"({"support_wechat": "  wx_configured  ",
        "login_site": "https://login.configured.test", "latest_version": "1.1"})");
    // A crash marker left from before the run must be reported once to app_logs and then removed.
    TxtUtil::WriteAll(LogUtil::CrashMarkerPath(), "*** SIGSEGV received");
    // Made after the marker is written and before the run, so Text() holds only what this run
    // logged.
    const LogWatch log;

    ServerLog::background_operation();

    EXPECT_EQ(CaiHongLogin::GetSupportWechat(), "wx_configured");
    EXPECT_EQ(CaiHongLogin::GetLoginSite(), "https://login.configured.test");
    const auto rows = backend_->Query(
        "SELECT device_id, user_id, version, arch, os, cpu_logic_core FROM app_start");
    ASSERT_EQ(rows.size(), 1u);
    // The user id is "init" and the version "1.1"; arch, OS and core count must be the values this
    // machine reports.
    EXPECT_EQ(rows[0], (std::vector<std::string>{GetDeviceID(), "init", "1.1",
                                                 OSUtil::GetCpuArch(), OSUtil::GetOSName(),
                                                 std::to_string(QThread::idealThreadCount())}));
    EXPECT_EQ(Field(*backend_, "SELECT count(*) FROM app_logs WHERE message = "
                               "'App crashed in previous start.'"),
              "1");
    EXPECT_FALSE(OSUtil::FileExists(LogUtil::CrashMarkerPath()));

    const std::string text = log.Text();
    // Each line is searched for anywhere in the text, so their order in the log is not checked.
    for (const char* line :
         {"ServerLog::background_operation, begin.", "ServerLog::GetSSC, full_url:\n",
          "ServerLog::GetSSC, ret_curl_code:0,ret_http_code:200\n",
          "ServerLog::ApplySSC, support_wechat:\n", "ServerLog::AppStart,json_data:\n",
          "ServerLog::AppStart,ret_curl_code:0,ret_http_code:200,response:",
          "ServerLog::Try_Download_Latest, no new updates found, end.",
          "ServerLog::background_operation, end."}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // A release build keeps addresses, bodies and configured values out of the log.
    if (!AppInfo::DebugMode()) {
        // In a release build none of these may appear: the backend address, the configured values,
        // and the DeviceID key of a request body.
        for (const std::string& secret :
             {backend_->BaseUrl(), std::string("wx_configured"), std::string("login.configured"),
              std::string("\"DeviceID\"")}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        }
    }
}

// The marker of an earlier crash is reported; one this run leaves while that goes on is kept
// for the next start.
TEST_F(ServerLogTest, ACrashOfThisRunIsKeptForTheNextStart) {
    // An empty configuration, so nothing is announced or applied and only the crash report
    // matters.
    backend_->WriteConfig("{}");
    TxtUtil::WriteAll(LogUtil::CrashMarkerPath(), "*** SIGSEGV received (earlier run)");
    const std::string before =
        Field(*backend_, "SELECT count(*) FROM app_logs WHERE message = 'App crashed in previous start.'");
    // Runs on another thread so the marker can be rewritten while it works. The count must rise by
    // exactly one, for the earlier marker, and the marker written during the run must survive with
    // its own text.
    QFuture<void> operation = ServerLog::background_operation_new_thread();
    TxtUtil::WriteAll(LogUtil::CrashMarkerPath(), "*** SIGSEGV received (this run)");
    operation.waitForFinished();
    EXPECT_EQ(TxtUtil::ReadAll(LogUtil::CrashMarkerPath()), "*** SIGSEGV received (this run)");
    EXPECT_EQ(std::stoi(Field(*backend_, "SELECT count(*) FROM app_logs WHERE message = "
                                         "'App crashed in previous start.'")),
              std::stoi(before) + 1);
    // Removed so later tests do not report this marker as a crash.
    OSUtil::RemoveFile(LogUtil::CrashMarkerPath());
}

TEST_F(ServerLogTest, AnUnreachableBackendIsOnlyLogged) {
    // Nothing listens on port 1 of the local host, so every request fails to connect.
    SetBackend("https://127.0.0.1:1/TranzioBackend/v1", backend_->CaFile());
    // Read before the run so the check below proves a failed fetch changed nothing.
    const std::string site = CaiHongLogin::GetLoginSite();
    const LogWatch log;

    ServerLog::background_operation();

    EXPECT_EQ(CaiHongLogin::GetLoginSite(), site);
    const std::string text = log.Text();
    // curl code 7 is libcurl's could-not-connect code, and HTTP code -1 shows no answer arrived;
    // the steps after GetSSC each stop at the empty configuration.
    for (const char* line :
         {"ServerLog::GetSSC, curl_code is not 0 or http_code is not 200, GetSSC failed!",
          "ServerLog::ApplySSC, ssc is empty, exit ApplySSC.",
          "ServerLog::AppStart,ret_curl_code:7,ret_http_code:-1,response:curl_easy_perform() "
          "failed:",
          "ServerLog::Try_Download_Latest, ssc is empty, exit Try_Download_Latest.",
          "ServerLog::background_operation, end."}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(ServerLogTest, WithoutABackendAddressNothingIsSent) {
    // No URL and no CA file: the code under test must not try any request.
    SetBackend("", "");
    TxtUtil::WriteAll(LogUtil::CrashMarkerPath(), "*** SIGSEGV received");
    // Counted before any step, so the comparison below holds whatever earlier tests stored.
    const std::string before = Field(*backend_, "SELECT count(*) FROM app_logs");
    const LogWatch log;

    ServerLog::background_operation();
    // Waited on so its effect, or lack of one, is visible to the count below.
    ServerLog::AppLogs_new_thread("info", "start login").waitForFinished();

    EXPECT_EQ(Field(*backend_, "SELECT count(*) FROM app_logs"), before);
    // The crash marker is still consumed even though no report can be sent.
    EXPECT_FALSE(OSUtil::FileExists(LogUtil::CrashMarkerPath()));
    EXPECT_TRUE(log.Has("ServerLog::GetSSC, no backend address, nothing is sent."));
    EXPECT_TRUE(log.Has("ServerLog::AppLogs, no backend address, nothing is sent."));
    EXPECT_TRUE(log.Has("ServerLog::background_operation, end."));
}

TEST_F(ServerLogTest, AStaleOrForgedRequestIsRefusedAndNotApplied) {
    // The backend refuses a request signed with another token: the answer is not 200.
    const std::string site = CaiHongLogin::GetLoginSite();
    backend_->WriteConfig(R"({"login_site": "https://never.applied.test"})");
    int curlCode = 0;
    int httpCode = 0;
    std::string response;
    // The token is the MD5 of a prefix other than Backend::Token() followed by the CTime, the same
    // form StampAt uses, so only the secret differs.
    HttpGet(backend_->BaseUrl() + "/getSSC?CTime=20240315_093005&Token=" +
                OSUtil::GetStringMd5("guess20240315_093005") + "&DeviceID=1",
            curlCode, httpCode, response);
    // 403 is the refusal the backend must give; the response is printed when it does not.
    EXPECT_EQ(httpCode, 403) << response;
    EXPECT_EQ(CaiHongLogin::GetLoginSite(), site);
}

// The backend announces version 1.2 with the digest given; its installer is served from the
// backend's files folder.
class UpdateDownloadTest : public ServerLogTest {
protected:
    // Removes the record and any installer an earlier test left, then writes the installer on the
    // backend side. Its digest is kept in md5_ as the correct one to announce.
    void SetUp() override {
        ServerLogTest::SetUp();
        OSUtil::RemoveFile(InstallerFiles::RecordPath());
        OSUtil::RemoveFile(InstallerFiles::InstallerPath("1.2"));
        TxtUtil::WriteAll(backend_->FilesDir() + "/installer_1.2.run", "echo installed");
        md5_ = OSUtil::GetFileMd5(backend_->FilesDir() + "/installer_1.2.run");
    }

    // Writes a configuration announcing version with download_url pointing at file under the
    // backend's files route. A file name that is not in the files folder gives the missing-file
    // case.
    void Announce(const std::string& version, const std::string& md5,
                  const std::string& file = "installer_1.2.run") {
        backend_->WriteConfig(R"({"latest_version": ")" + version + R"(", "download_url": ")" +
                              backend_->BaseUrl() + "/files/" + file + R"(", "md5": ")" + md5 +
                              R"(", "force": "true"})");
    }

    // LIKE with a trailing % counts messages that begin with the text, since these messages carry
    // details after it. The text is pasted into the SQL as it is, so it must hold no single quote.
    static int Events(const std::string& message) {
        return std::stoi(Field(*backend_, "SELECT count(*) FROM app_logs WHERE message LIKE '" +
                                              message + "%'"));
    }

    std::string md5_;
};

TEST_F(UpdateDownloadTest, AVerifiedInstallerIsKeptOnceAndRecorded) {
    Announce("1.2", md5_);
    const int started = Events("Start download installer from:");
    const LogWatch log;

    // GetSSC fetches the announcement; Try_Download_Latest compares versions, downloads, checks
    // the digest and writes the record.
    ServerLog::Try_Download_Latest(ServerLog::GetSSC());

    const std::string installer = InstallerFiles::InstallerPath("1.2");
    ASSERT_TRUE(OSUtil::FileExists(installer)) << log.Text();
    // The kept installer must be executable, with no .part file left beside it, and the record
    // must read "1.2,true".
    EXPECT_TRUE(QFileInfo(QString::fromStdString(installer)).isExecutable());
    EXPECT_FALSE(OSUtil::FileExists(installer + ".part"));
    EXPECT_EQ(TxtUtil::ReadAll(InstallerFiles::RecordPath()), "1.2,true");
    EXPECT_EQ(Events("download installer successful!"), 1);
    EXPECT_EQ(Events("Start download installer from:"), started + 1);

    // The next start finds the record and downloads nothing.
    const LogWatch again;
    // A second run with the record and file in place must log the match and send no new download
    // event.
    ServerLog::Try_Download_Latest(ServerLog::GetSSC());
    EXPECT_TRUE(again.Has("already downloaded latest installer,success_version:1.2,"
                          "latest_version:1.2"));
    EXPECT_EQ(Events("Start download installer from:"), started + 1);

    // An installer deleted by hand is fetched again rather than offered from its record.
    OSUtil::RemoveFile(installer);
    // With the file gone, the record alone is not enough and the download runs again, so the event
    // count rises to started + 2.
    ServerLog::Try_Download_Latest(ServerLog::GetSSC());
    EXPECT_TRUE(OSUtil::FileExists(installer));
    EXPECT_EQ(Events("Start download installer from:"), started + 2);
}

TEST_F(UpdateDownloadTest, WhatDoesNotMatchItsDigestLeavesNothing) {
    struct Case {
        const char* name;
        std::string version;
        std::string md5;
        std::string file;
        const char* logged;
    };
    // The announced digest differs from md5_ only in letter case, and the test expects it to be
    // rejected.
    std::string lower = md5_;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const Case cases[] = {
        {"lower-case digest", "1.2", lower, "installer_1.2.run", "localMd5 is not equal"},
        {"missing file", "1.2", md5_, "installer_9.9.run", "localMd5 is not equal"},
        {"path in the version", "../../x", md5_, "installer_1.2.run",
         "Invalid version format:../../x"},
        {"running version", "1.1", md5_, "installer_1.2.run", "no new updates found, end."},
    };
    // The cases run in order against the same backend; each announces its own values and then
    // checks its own log.
    for (const Case& c : cases) {
        Announce(c.version, c.md5, c.file);
        const LogWatch log;
        ServerLog::Try_Download_Latest(ServerLog::GetSSC());
        EXPECT_TRUE(log.Has(c.logged)) << c.name << "\n" << log.Text();
        // After each case no file starting with "installer" may remain in the app data folder:
        // neither a partial nor a rejected download.
        const QDir data(QString::fromStdString(Workspace::AppDataDir()));
        EXPECT_TRUE(data.entryList({"installer*"}, QDir::Files).isEmpty())
            << c.name << ": " << data.entryList().join(",").toStdString();
    }
    // At least the lower-case and missing-file cases must have reported a digest mismatch to the
    // backend.
    EXPECT_GE(Events("download installer failed,local_md5:"), 2);
}

// One canned answer to getSSC: the HTTP status, the body, a line the log must then hold, and the
// support_wechat value expected afterwards.
struct ConfigAnswer {
    const char* name;
    int status;
    const char* body;
    const char* logged;
    const char* wechatAfter;  // nullptr: unchanged
};

class ServerConfigurationTest : public testing::TestWithParam<ConfigAnswer> {};

TEST_P(ServerConfigurationTest, OnlyAnAcceptedConfigurationIsApplied) {
    const ConfigAnswer& answer = GetParam();
    StandInServer standIn;
    standIn.Answer(std::string(kBackendPath) + "/getSSC", answer.status, answer.body);
    ASSERT_TRUE(standIn.Start());
    SetBackend(standIn.Url(kBackendPath), standIn.CaFile());
    // A known value set first, so any change made by ApplySSC is visible.
    CaiHongLogin::SetSupportWechat("before");
    const std::string site = CaiHongLogin::GetLoginSite();
    ConsoleCapture console;
    const LogWatch log;

    ServerLog::ApplySSC(ServerLog::GetSSC());

    EXPECT_TRUE(log.Has(answer.logged)) << log.Text();
    EXPECT_EQ(CaiHongLogin::GetSupportWechat(), answer.wechatAfter ? answer.wechatAfter : "before");
    // No case includes a login site, so it must stay as it was.
    EXPECT_EQ(CaiHongLogin::GetLoginSite(), site);
    // Exactly one request: GetSSC sends once and does not retry after a refusal.
    ASSERT_EQ(standIn.Requests().size(), 1u);
}

// Five answers: a server error, a non-JSON body, a refusal carrying an error message, a body
// without a code field, and an accepted body whose value is trimmed. The lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Answers, ServerConfigurationTest,
    testing::Values(
        ConfigAnswer{"status500", 500, R"({"code":"success","support_wechat":"x"})",
                     "GetSSC, curl_code is not 0 or http_code is not 200, GetSSC failed!", nullptr},
        ConfigAnswer{"notJson", 200, "<html>busy</html>",
                     "http response is not json format, GetSSC failed!", nullptr},
        ConfigAnswer{"refused", 200, R"({"code":"over","msg":"quota_x"})",
                     "ServerLog::ApplySSC, ssc get failed with error:quota_x\n", nullptr},
        ConfigAnswer{"noCode", 200, R"({"support_wechat":"x"})",
                     "ServerLog::ApplySSC, no code field in ssc, exit ApplySSC.", nullptr},
        ConfigAnswer{"partial", 200, R"({"code":"success","support_wechat":" wx_trimmed "})",
                     "ServerLog::ApplySSC, support_wechat:", "wx_trimmed"}),
    [](const testing::TestParamInfo<ConfigAnswer>& info) { return info.param.name; });

// The same CTime gives the same token, and a different second gives a different one. The token is
// the MD5 of Backend::Token() followed by the CTime, 32 hexadecimal characters long.
TEST(BackendRequestTest, OneSecondGivesOneSignature) {
    const RequestStamp first = BackendRequest::StampAt("20240315_093005");
    const RequestStamp second = BackendRequest::StampAt("20240315_093005");
    EXPECT_EQ(first.token, second.token);
    EXPECT_EQ(first.token, OSUtil::GetStringMd5(Backend::Token() + "20240315_093005"));
    EXPECT_NE(first.token, BackendRequest::StampAt("20240315_093006").token);
    EXPECT_EQ(first.token.size(), 32u);
}

TEST(BackendRequestTest, BodiesAreValidJsonWhateverTheValuesHold) {
    // Pairs come out in the order given, with ": " after each key and a bare comma between pairs.
    EXPECT_EQ(BackendRequest::JsonBody({{"CTime", "20240315_093005"}, {"UserID", "init"}}),
              R"({"CTime": "20240315_093005","UserID": "init"})");
    // A quote, a backslash, a newline, a tab, a control byte, a valid multibyte sequence and one
    // invalid byte.
    const std::string hostile = "a\"b\\c\nd\te\x01 \xe4\xb8\xad \xff";
    const std::string body = BackendRequest::JsonBody({{"Message", hostile}, {"OS", "x"}});
    ASSERT_TRUE(SimpleJson::IsValid(body)) << body;
    const auto map = SimpleJson::ToMap(body);
    // After parsing, every value comes back as it was, except the invalid byte, which becomes the
    // UTF-8 replacement character.
    EXPECT_EQ(map.at("Message"), "a\"b\\c\nd\te\x01 \xe4\xb8\xad \xef\xbf\xbd");
    EXPECT_EQ(map.at("OS"), "x");
}

}  // namespace
