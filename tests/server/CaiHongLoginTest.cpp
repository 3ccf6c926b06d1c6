// The sign-in service client against a service of the test's own on 127.0.0.1, and the
// files that keep a sign-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/TxtUtil.h"
#include "Util/Workspace.h"
#include "server/CaiHongLogin.h"
#include "server/HttpClient.h"
#include "server/SignInFiles.h"
#include "support/ConsoleCapture.h"
#include "support/LogWatch.h"
#include "support/FileBytes.h"
#include "support/SignInService.h"
#include "support/StandInServer.h"

namespace {

using Failure = SignInService::Failure;
using Members = std::map<std::string, std::string>;

// One service for the whole program; each test starts from its normal answers and this
// program's sign-in settings pointing at it.
class CaiHongLoginTest : public testing::Test {
protected:
    // One SignInService serves the whole suite. Its start result is kept in started_ so that each
    // test's SetUp fails with a message instead of the suite setup failing silently.
    static void SetUpTestSuite() {
        service_ = std::make_unique<SignInService>();
        started_ = service_->Start();
    }
    static void TearDownTestSuite() { service_.reset(); }

    // Every test resets the failure mode and redirect address, points the login site and redirect
    // at the service, and sets TRANZIO_CA_FILE to the service's CA file. Tests that change these
    // settings need not put them back.
    void SetUp() override {
        ASSERT_TRUE(started_) << "the sign-in service did not start";
        service_->SetFailure(Failure::None);
        service_->SetRedirectUrl("");
        CaiHongLogin::SetLoginSite(service_->LoginSite());
        CaiHongLogin::SetLoginRedirectUrl(service_->LandingUrl());
        setenv("TRANZIO_CA_FILE", service_->CaFile().c_str(), 1);
    }

    // Puts back the app id and key captured when the fixture was built, and empties
    // TRANZIO_BACKEND_URL set by the address test; the site is not restored here because SetUp
    // sets it again for every test.
    void TearDown() override {
        CaiHongLogin::SetLoginAppId(appId_);
        CaiHongLogin::SetLoginAppKey(appKey_);
        setenv("TRANZIO_BACKEND_URL", "", 1);
    }

    static SignInService& Service() { return *service_; }

    static std::unique_ptr<SignInService> service_;
    static bool started_;
    ConsoleCapture console_;  // the HTTP client's console lines

private:
    // Captured by member initialisers, so before SetUp and before any test has changed them.
    const std::string appId_ = CaiHongLogin::GetLoginAppId();
    const std::string appKey_ = CaiHongLogin::GetLoginAppKey();
};

// Definitions of the suite's static members.
std::unique_ptr<SignInService> CaiHongLoginTest::service_;
bool CaiHongLoginTest::started_ = false;

TEST_F(CaiHongLoginTest, ConnectAddressCarriesTheSettings) {
    struct Case {
        std::string site, appId, appKey, redirect, backend, kind, expected;
    };
    const std::vector<Case> cases = {
        {"https://login.example.test", "101", "k1", "https://tranzio.test/back", "", "wx",
         "https://login.example.test/connect.php?act=login&appid=101&appkey=k1&type=wx"
         "&redirect_uri=https://tranzio.test/back"},
        // A redirect address that is not one lies under the backend's base address.
        {"https://login.example.test", "7", "key", "o_back", "https://api.test/v1", "qq",
         "https://login.example.test/connect.php?act=login&appid=7&appkey=key&type=qq"
         "&redirect_uri=https://api.test/v1/o_back"},
        {"http://127.0.0.1:8", "", "", "http://plain.test/r?x=1", "https://api.test", "wx",
         "http://127.0.0.1:8/connect.php?act=login&appid=&appkey=&type=wx"
         "&redirect_uri=http://plain.test/r?x=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CaiHongLogin::SetLoginSite(c.site);
        CaiHongLogin::SetLoginAppId(c.appId);
        CaiHongLogin::SetLoginAppKey(c.appKey);
        CaiHongLogin::SetLoginRedirectUrl(c.redirect);
        setenv("TRANZIO_BACKEND_URL", c.backend.c_str(), 1);
        EXPECT_EQ(CaiHongLogin::Get_connect_url_step1(c.kind), c.expected);
    }
}

// With normal answers the login answer yields the QR page address and logs status 200. A 500
// status, a non-JSON body or an answer without a qrcode each yield "" and log the status followed
// by the matching failure line.
TEST_F(CaiHongLoginTest, QrCodePageComesFromTheLoginAnswer) {
    const std::string status = "CaiHongLogin::Get_jump_url_step2, ret_curl_code:0,ret_http_code:";
    const std::string failed = "CaiHongLogin::Get_jump_url_step2, ";
    struct Case {
        Failure failure;
        std::string expected;
        std::vector<std::string> logLines;
    };
    const std::vector<Case> cases = {
        {Failure::None, Service().QrPageUrl(), {status + "200"}},
        {Failure::LoginStatus500,
         "",
         {status + "500", failed + "curl_code is not 0 or http_code is not 200, "
                                   "Get_jump_url_step2 failed!"}},
        {Failure::LoginNotJson,
         "",
         {status + "200", failed + "http response is not json format, Get_jump_url_step2 failed!"}},
        {Failure::LoginRefused,
         "",
         {status + "200", failed + "http response has no qrcode, Get_jump_url_step2 failed!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        Service().SetFailure(c.failure);
        const LogWatch log;
        EXPECT_EQ(CaiHongLogin::Get_jump_url_step2(CaiHongLogin::Get_connect_url_step1("wx")),
                  c.expected);
        for (const std::string& line : c.logLines) {
            EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
        }
    }

    // After the loop the last request is the one from the LoginRefused case; its query must carry
    // act, appid, type and the redirect address.
    const SignInService::Received asked = Service().Requests().back();
    EXPECT_EQ(asked.path, "/connect.php");
    EXPECT_EQ(asked.Param("act"), "login");
    EXPECT_EQ(asked.Param("appid"), CaiHongLogin::GetLoginAppId());
    EXPECT_EQ(asked.Param("type"), "wx");
    EXPECT_EQ(asked.Param("redirect_uri"), Service().LandingUrl());
}

// A qrcode that is a number, an object, or only an array element gives "". An empty address gives
// "" without sending any request, so the request count stays unchanged.
TEST_F(CaiHongLoginTest, QrCodeMemberThatIsNoTextGivesNothing) {
    StandInServer odd;
    odd.Answer("/number", 200, R"({"code":0,"qrcode":5})");
    odd.Answer("/object", 200, R"({"qrcode":{"url":"https://x.test/"}})");
    odd.Answer("/array", 200, R"(["qrcode","https://x.test/"])");
    ASSERT_TRUE(odd.Start());
    setenv("TRANZIO_CA_FILE", odd.CaFile().c_str(), 1);

    for (const char* path : {"/number", "/object", "/array"}) {
        EXPECT_EQ(CaiHongLogin::Get_jump_url_step2(odd.Url(path)), "") << path;
    }
    const std::size_t asked = odd.Requests().size();
    EXPECT_EQ(CaiHongLogin::Get_jump_url_step2(""), "");
    EXPECT_EQ(odd.Requests().size(), asked);
}

// The return page resolves to the landing address plus "?code=" and the code. When the redirect
// already carries "?from=service", the code is joined with "&". An unreachable port 1 gives "" and
// logs the failure.
TEST_F(CaiHongLoginTest, ReturnPageLeadsToTheRedirectAddressWithTheCode) {
    EXPECT_EQ(CaiHongLogin::Get_jump_url_effective_step2(Service().ReturnUrl()),
              Service().LandingUrl() + "?code=" + Service().Code());

    // Only the address counts, even when the page there is missing.
    const std::string missing = Service().LoginSite() + "/o_back?from=service";
    Service().SetRedirectUrl(missing);
    EXPECT_EQ(CaiHongLogin::Get_jump_url_effective_step2(Service().ReturnUrl()),
              missing + "&code=" + Service().Code());

    const LogWatch log;
    EXPECT_EQ(CaiHongLogin::Get_jump_url_effective_step2("https://127.0.0.1:1/return.php"), "");
    EXPECT_TRUE(
        log.Has("CaiHongLogin::Get_jump_url_effective_step2, curl_code is not 0 or "
                "http_code is not 200, Get_jump_url_effective_step2 failed!"))
        << log.Text();
}

// The code is the text after the first "code=" up to the next "&". "xcode=Y" matches as well, a
// repeated code gives the first, and an empty value gives "".
TEST(CaiHongLoginCode, FirstCodeParameterUpToTheNextOne) {
    const std::map<std::string, std::string> cases = {
        {"https://r.test/back?code=X&b=1", "X"},
        {"https://r.test/back?state=s&code=ABC", "ABC"},
        {"https://r.test/back?xcode=Y", "Y"},  // inside a longer name too, as the service expects
        {"https://r.test/back?code=1&code=2", "1"},
        {"https://r.test/back?no code", ""},
        {"https://r.test/back?code=", ""},
        {"https://r.test/back?code=&b=1", ""},
        {"", ""},
    };
    for (const auto& [url, code] : cases) {
        EXPECT_EQ(CaiHongLogin::ExtractAuthCode(url), code) << url;
    }
}

// Keeps every string member of the callback answer except "code". The second server writes "code"
// as the text "0" and sends a number and a boolean, so only social_uid and nickname remain.
TEST_F(CaiHongLoginTest, UserInfoIsEveryTextMemberButCode) {
    const Members info = CaiHongLogin::Get_Wx_UserInfo_step4(Service().Code());
    EXPECT_EQ(info, (Members{{"msg", "succ"},
                             {"type", "wx"},
                             {"social_uid", Service().Uid()},
                             {"nickname", Service().Nickname()},
                             {"faceimg", Service().PictureUrl()},
                             {"gender", "男"}}));
    const SignInService::Received asked = Service().Requests().back();
    EXPECT_EQ(asked.Param("act"), "callback");
    EXPECT_EQ(asked.Param("appkey"), CaiHongLogin::GetLoginAppKey());
    EXPECT_EQ(asked.Param("type"), "wx");

    // A service that writes "code" as text, and members that are not text.
    StandInServer odd;
    odd.Answer("/connect\\.php", 200,
               R"({"code":"0","social_uid":"u1","level":3,"vip":true,"nickname":"n"})");
    ASSERT_TRUE(odd.Start());
    setenv("TRANZIO_CA_FILE", odd.CaFile().c_str(), 1);
    CaiHongLogin::SetLoginSite(odd.Url(""));
    EXPECT_EQ(CaiHongLogin::Get_Wx_UserInfo_step4("c"),
              (Members{{"social_uid", "u1"}, {"nickname", "n"}}));
}

// The code comes from a browser address: whatever it holds stays one parameter.
TEST_F(CaiHongLoginTest, CodeCannotAddParameters) {
    // The issued code is put back right after the call, before any assertion can return early, so
    // later tests get the normal code.
    const std::string issued = Service().Code();
    const std::string code = "A1&type=qq&appid=9#frag";
    Service().SetCode(code);
    const Members info = CaiHongLogin::Get_Wx_UserInfo_step4(code);
    Service().SetCode(issued);

    // The code's "&type=qq&appid=9#frag" must reach the service inside the single code parameter,
    // leaving type "wx" and appid each sent exactly once.
    EXPECT_EQ(info.count("social_uid"), 1u);
    const SignInService::Received asked = Service().Requests().back();
    EXPECT_EQ(asked.Param("code"), code);
    EXPECT_EQ(asked.params.count("type"), 1u);
    EXPECT_EQ(asked.Param("type"), "wx");
    EXPECT_EQ(asked.params.count("appid"), 1u);
}

// A 500 status or a non-JSON body gives an empty map and logs the status and the failure line.
TEST_F(CaiHongLoginTest, UserInfoFailuresGiveNothing) {
    const std::string status =
        "CaiHongLogin::Get_Wx_UserInfo_step4, ret_curl_code:0,ret_http_code:";
    const std::string failed = "CaiHongLogin::Get_Wx_UserInfo_step4, ";
    struct Case {
        Failure failure;
        std::vector<std::string> logLines;
    };
    const std::vector<Case> cases = {
        {Failure::CallbackStatus500,
         {status + "500", failed + "curl_code is not 0 or http_code is not 200, "
                                   "Get_Wx_UserInfo_step4 failed!"}},
        {Failure::CallbackNotJson,
         {status + "200",
          failed + "http response is not json format, Get_Wx_UserInfo_step4 failed!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        Service().SetFailure(c.failure);
        const LogWatch log;
        EXPECT_TRUE(CaiHongLogin::Get_Wx_UserInfo_step4(Service().Code()).empty());
        for (const std::string& line : c.logLines) {
            EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
        }
    }

    // An unknown code is the service's refusal: no user id in the answer.
    Service().SetFailure(Failure::None);
    // An unknown code is answered, but without social_uid; the map need not be empty.
    EXPECT_EQ(CaiHongLogin::Get_Wx_UserInfo_step4("wrong").count("social_uid"), 0u);
}

TEST_F(CaiHongLoginTest, WholeExchangeLogsNoAddressesOrValues) {
    const LogWatch log;
    const std::string page =
        CaiHongLogin::Get_jump_url_step2(CaiHongLogin::Get_connect_url_step1("wx"));
    EXPECT_EQ(page, Service().QrPageUrl());
    const std::string back = CaiHongLogin::Get_jump_url_effective_step2(Service().ReturnUrl());
    const Members info = CaiHongLogin::Get_Wx_UserInfo_step4(CaiHongLogin::ExtractAuthCode(back));
    EXPECT_EQ(info.at("social_uid"), Service().Uid());

    const std::string text = log.Text();
    for (const char* line :
         {"CaiHongLogin::Get_jump_url_step2, ret_curl_code:0,ret_http_code:200",
          "CaiHongLogin::Get_jump_url_effective_step2, ret_curl_code:0,ret_http_code:200,"
          "effective_url:",
          "CaiHongLogin::Get_Wx_UserInfo_step4,connect_url:",
          "CaiHongLogin::Get_Wx_UserInfo_step4, ret_curl_code:0,ret_http_code:200"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    if (AppInfo::DebugMode()) {
        EXPECT_NE(text.find("CaiHongLogin::Get_connect_url_step1, connect_url:https://"),
                  std::string::npos);
        return;
    }
    EXPECT_NE(text.find("CaiHongLogin::Get_connect_url_step1, connect_url generated."),
              std::string::npos);
    for (const std::string& secret :
         {Service().LoginSite(), std::string("127.0.0.1"), CaiHongLogin::GetLoginAppKey(),
          Service().Code(), Service().Uid(), std::string("qrcode")}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    }
}

// The default site, or its host without the scheme, gives the deployment's brand. Another https
// site gives its host with any port, and an http site gives the whole address, scheme included.
TEST_F(CaiHongLoginTest, BrandNamesTheDefaultServiceOrTheHost) {
    const std::string defaultSite = Deployment::LoginSite();
    const std::string defaultHost = defaultSite.substr(defaultSite.find("://") + 3);
    const std::map<std::string, std::string> cases = {
        {defaultSite, Deployment::LoginBrand()},
        {defaultHost, Deployment::LoginBrand()},
        {"https://login.other.test", "login.other.test"},
        {"https://127.0.0.1:8443", "127.0.0.1:8443"},
        {"http://login.other.test", "http://login.other.test"},
    };
    for (const auto& [site, brand] : cases) {
        CaiHongLogin::SetLoginSite(site);
        EXPECT_EQ(CaiHongLogin::BrandText(), brand) << site;
    }
    EXPECT_EQ(CaiHongLogin::WechatAuthHost(), Deployment::WechatAuthHost());
}

// Downloads to AvatarPath() plus ".test" so any real avatar stays untouched. A good answer starts
// with the JPEG bytes FF D8, a missing picture reports 404, and a non-image still reports 200 but
// lacks those bytes.
TEST_F(CaiHongLoginTest, ServicePictureAndItsFailures) {
    const std::string path = SignInFiles::AvatarPath() + ".test";
    int curlCode = -2;
    int httpCode = -2;
    HttpDownloadFile(Service().PictureUrl(), path, curlCode, httpCode);
    EXPECT_EQ(httpCode, 200);
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ReadBytes(path), Service().PictureBytes());

    Service().SetFailure(Failure::PictureMissing);
    HttpDownloadFile(Service().PictureUrl(), path, curlCode, httpCode);
    EXPECT_EQ(httpCode, 404);
    Service().SetFailure(Failure::PictureNotImage);
    HttpDownloadFile(Service().PictureUrl(), path, curlCode, httpCode);
    EXPECT_EQ(httpCode, 200);
    EXPECT_NE(ReadBytes(path).substr(0, 2), "\xFF\xD8");
    OSUtil::RemoveFile(path);
}

// Letters, digits, "_", "-", "." and non-ASCII text such as "用户" are accepted. An empty id has its
// own message. Slashes, backslashes, line breaks, a NUL byte and a lone 0xFF byte are refused as
// not a valid id.
TEST(SignInFiles, UserIdRefusals) {
    const std::map<std::string, std::string> cases = {
        {"oTz3_abc-DEF.123", ""},
        {"用户", ""},
        {"", "wx_info is empty"},
        {"../x", "social_uid is not a valid id"},
        {"a\\b", "social_uid is not a valid id"},
        {"a\nb", "social_uid is not a valid id"},
        {"ab\r", "social_uid is not a valid id"},
        {std::string("a\0b", 3), "social_uid is not a valid id"},
        {"a\xff", "social_uid is not a valid id"},
    };
    for (const auto& [uid, refusal] : cases) {
        EXPECT_EQ(SignInFiles::UserIdRefusal(uid), refusal) << uid;
    }
}

// Every test starts and ends with no sign-in files; WriteAvatar writes three bytes that begin the
// way a JPEG does.
class SignInFilesTest : public testing::Test {
protected:
    void SetUp() override { SignInFiles::RemoveAll(); }
    void TearDown() override { SignInFiles::RemoveAll(); }

    static void WriteAvatar() { WriteBytes(SignInFiles::AvatarPath(), "\xFF\xD8\xFF"); }
};

// Save trims the user id ("  u-1 " becomes "u-1") and writes the markup nickname as it is. Load
// gives nothing until the avatar exists too, and nothing again once the nickname file is gone.
TEST_F(SignInFilesTest, SavedSignInNeedsAllThreeFiles) {
    const std::string nickname = SignInService::kMarkupNickname;
    ASSERT_TRUE(SignInFiles::Save("  u-1 ", nickname));
    EXPECT_EQ(OSUtil::GetFileName(SignInFiles::UserIdPath()), "uid.dat");
    EXPECT_EQ(OSUtil::GetFileName(SignInFiles::NicknamePath()), "nickname.dat");
    EXPECT_EQ(OSUtil::GetFileName(SignInFiles::AvatarPath()), "faceimg.jpg");
    EXPECT_EQ(OSUtil::GetParentDir(SignInFiles::AvatarPath()), Workspace::AppDataDir());
    EXPECT_EQ(TxtUtil::ReadAll(SignInFiles::NicknamePath()), nickname);
    EXPECT_FALSE(SignInFiles::Load().has_value());

    WriteAvatar();
    const auto saved = SignInFiles::Load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->uid, "u-1");
    EXPECT_EQ(saved->nickname, nickname);

    OSUtil::RemoveFile(SignInFiles::NicknamePath());
    EXPECT_FALSE(SignInFiles::Load().has_value());
}

TEST_F(SignInFilesTest, RemoveAllLeavesNothing) {
    ASSERT_TRUE(SignInFiles::Save("u-1", "n"));
    WriteAvatar();
    SignInFiles::RemoveAll();
    for (const std::string& path :
         {SignInFiles::UserIdPath(), SignInFiles::NicknamePath(), SignInFiles::AvatarPath()}) {
        EXPECT_FALSE(OSUtil::FileExists(path)) << path;
    }
    // A second RemoveAll with no files left must not fail.
    SignInFiles::RemoveAll();  // nothing to delete is no fault
}

// A refused id writes neither file. A user id file edited by hand to blanks, a slash or a line
// break makes Load give nothing even when all three files exist.
TEST_F(SignInFilesTest, RefusedUserIdIsNeitherSavedNorLoaded) {
    EXPECT_FALSE(SignInFiles::Save("../x", "n"));
    EXPECT_FALSE(OSUtil::FileExists(SignInFiles::UserIdPath()));
    EXPECT_FALSE(OSUtil::FileExists(SignInFiles::NicknamePath()));

    // A file changed by hand.
    for (const std::string& uid : {std::string("  "), std::string("a/b"), std::string("a\nb")}) {
        ASSERT_TRUE(SignInFiles::Save("u-1", "n"));
        WriteAvatar();
        ASSERT_TRUE(TxtUtil::WriteAll(SignInFiles::UserIdPath(), uid));
        EXPECT_FALSE(SignInFiles::Load().has_value()) << uid;
    }
}

}  // namespace
