// tranzio-backend: its checks as pure functions, then the built server over HTTPS, the way
// the desktop program talks to it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "Util/AppInfo.h"
#include "Util/OSUtil.h"
#include "backend/BackendOptions.h"
#include "backend/ConfigFile.h"
#include "backend/RequestCheck.h"
#include "support/BackendProcess.h"
#include "support/TestEnvironment.h"

namespace {

using TranzioBackend::RequestCheck::CTimeFresh;
using TranzioBackend::RequestCheck::ParseCTime;
using TranzioBackend::RequestCheck::TokenMatches;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Zone offsets and clock skews below are built from it, e.g. 5 * kHour + 45 * 60 for a +05:45
// zone.
constexpr std::int64_t kHour = 3600;

// ---- Pure functions ----

TEST(BackendCheckTest, ParseCTimeTakesOnlyRealDateTimes) {
    // Each text is the CTime form: eight date digits, an underscore and six time digits, read as
    // UTC. seconds is the expected epoch value, or nullopt where ParseCTime must refuse. Besides
    // impossible days, months, hours, minutes and seconds, the cases refuse a reading before the
    // epoch, a wrong separator, a moved underscore, a digit too many or too few, a sign and the
    // empty string.
    const struct {
        std::string text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"20240315_093005", 1710495005},
        {"19700101_000000", 0},
        {"20240229_235959", 1709251199},  // leap year
        {"20000229_000000", 951782400},   // divisible by 400: leap
        {"20230229_000000", std::nullopt},
        {"21000229_000000", std::nullopt},  // divisible by 100 only: no leap
        {"20240431_000000", std::nullopt},
        {"20241301_000000", std::nullopt},
        {"20240001_000000", std::nullopt},
        {"20240100_000000", std::nullopt},
        {"20240315_240000", std::nullopt},
        {"20240315_236000", std::nullopt},
        {"20240315_235960", std::nullopt},
        {"19691231_235959", std::nullopt},
        {"20240315-093005", std::nullopt},
        {"20240315_09300a", std::nullopt},
        {"2024031_5093005", std::nullopt},
        {"20240315_0930051", std::nullopt},
        {"20240315_09300", std::nullopt},
        {"+0240315_093005", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming c.text names the failing case in the test output.
        EXPECT_EQ(ParseCTime(c.text), c.seconds) << c.text;
    }
}

// A fixed now keeps these cases independent of the wall clock.
TEST(BackendCheckTest, CTimeIsFreshNearNowInSomeQuarterHourZone) {
    // CTimeFresh takes the reading already parsed as if it were UTC seconds, so a client in a zone
    // ahead of UTC shows up as now plus its offset.
    const std::int64_t now = 1710495005;
    // The cases require a reading to be fresh when it lies within window seconds of now shifted by
    // a whole number of quarter-hours from -12:00 to +14:00. For example, 3 * kHour + 450 is 7.5
    // minutes from both +03:00 and +03:15, so a 300 s window refuses it and a 450 s window accepts
    // it. A day ahead is ten hours past the largest zone.
    const struct {
        const char* what;
        std::int64_t clockAhead;  // the client's reading minus UTC now
        std::int64_t window;
        bool fresh;
    } cases[] = {
        {"UTC", 0, 300, true},
        {"UTC, 300 s slow", -300, 300, true},
        {"UTC, 301 s slow", -301, 300, false},
        {"+08:00", 8 * kHour, 300, true},
        {"-05:00, 4 min fast", -5 * kHour + 240, 300, true},
        {"+05:45", 5 * kHour + 45 * 60, 0, true},
        {"+14:00", 14 * kHour, 0, true},
        {"+14:00 and 300 s", 14 * kHour + 300, 300, true},
        {"+14:00 and 301 s", 14 * kHour + 301, 300, false},
        {"-12:00", -12 * kHour, 0, true},
        {"-12:00 and 301 s", -12 * kHour - 301, 300, false},
        {"halfway between quarter-hours, 300 s window", 3 * kHour + 450, 300, false},
        {"halfway between quarter-hours, 450 s window", 3 * kHour + 450, 450, true},
        {"a day ahead", 24 * kHour, 300, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTimeFresh(now + c.clockAhead, now, c.window), c.fresh) << c.what;
    }
}

// The Token is the digest of the access token with the CTime text appended, as OSUtil produces it.
// The cases require that exact string, so hex case, length, the reading and the access token must
// all match.
TEST(BackendCheckTest, TokenIsTheUpperCaseDigestOfAccessTokenAndCTime) {
    const std::string access = "secret";
    const std::string ctime = "20240315_093005";
    const std::string right = OSUtil::GetStringMd5(access + ctime);
    // A lower-case copy of the right digest shows that the hex case matters.
    std::string lower = right;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const struct {
        const char* what;
        std::string token;
        bool matches;
    } cases[] = {
        {"the client's digest", right, true},
        {"lower case", lower, false},
        {"one character more", right + "0", false},
        {"one character less", right.substr(1), false},
        {"of another reading", OSUtil::GetStringMd5(access + "20240315_093006"), false},
        {"of another access token", OSUtil::GetStringMd5("secreT" + ctime), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenMatches(access, ctime, c.token), c.matches) << c.what;
    }
    // The same digest as the desktop program, for any text.
    for (const char* text : {"", "abc", "中文 \x01 \xff"}) {
        EXPECT_EQ(TranzioBackend::RequestCheck::Md5Hex(text), OSUtil::GetStringMd5(text));
    }
    // Pinning the upper-case hex of the empty input directly means the comparison above cannot
    // pass with both functions wrong in the same way.
    EXPECT_EQ(TranzioBackend::RequestCheck::Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(BackendCheckTest, ConfigValuesBecomeText) {
    std::string error;
    // ParseConfig turns each scalar member into text: strings as they are, true and false as
    // words, numbers in their JSON form. The code member is left out; getSSC answers with its own
    // code, as the server test below shows.
    const auto values = TranzioBackend::ParseConfig(
        R"({"login_site":"https://l","force":true,"md5":12,"ratio":1.5,"off":false,"code":"x"})",
        error);
    ASSERT_TRUE(values) << error;
    const TranzioBackend::ConfigValues expected = {{"login_site", "https://l"},
                                                   {"force", "true"},
                                                   {"md5", "12"},
                                                   {"ratio", "1.5"},
                                                   {"off", "false"}};
    EXPECT_EQ(*values, expected);

    // The refused inputs are: anything but an object, null values, array values, object values, a
    // repeated name, truncated text and invalid UTF-8. Each refusal must also fill error.
    for (const char* invalid :
         {"", "[]", "\"text\"", "{\"a\":null}", "{\"a\":[1]}", "{\"a\":{\"b\":\"c\"}}",
          "{\"a\":\"1\",\"a\":\"2\"}", "{\"a\":", "{\"a\":\"\xff\"}"}) {
        EXPECT_FALSE(TranzioBackend::ParseConfig(invalid, error)) << invalid;
        EXPECT_FALSE(error.empty()) << invalid;
    }
}

TEST(BackendCheckTest, CommandLine) {
    // The full line names every option the parser needs; every case below appends to it.
    const std::vector<std::string> full = {"--listen", "127.0.0.1:8443", "--cert",   "c.pem",
                                           "--key",    "k.pem",          "--config", "b.json",
                                           "--db",     "r.sqlite",       "--files",  "dir"};
    // arguments is taken by value, so the c_str pointers gathered in argv stay valid for the whole
    // call.
    const auto parse = [](std::vector<std::string> arguments, std::string& error) {
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        return TranzioBackend::ParseBackendOptions(static_cast<int>(argv.size()), argv.data(),
                                                   error);
    };
    std::string error;
    auto options = parse(full, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->host, "127.0.0.1");
    EXPECT_EQ(options->port, 8443);
    EXPECT_EQ(options->dbFile, "r.sqlite");
    // Without --ctime-window the window is 300 seconds.
    EXPECT_EQ(options->ctimeWindowSeconds, 300);

    std::vector<std::string> withWindow = full;
    // The repeated --listen overrides the first one. The IPv6 host is given in brackets, which
    // must not reach host, and port 0 is accepted.
    withWindow.insert(withWindow.end(), {"--ctime-window", "60", "--listen", "[::1]:0"});
    options = parse(withWindow, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->ctimeWindowSeconds, 60);
    EXPECT_EQ(options->host, "::1");
    EXPECT_EQ(options->port, 0);

    // 65536 is one past the largest port, and 86401 is one second past a day.
    const struct {
        const char* what;
        std::vector<std::string> extra;  // after the full line; later values win
    } refused[] = {
        {"port too large", {"--listen", "127.0.0.1:65536"}},
        {"no port", {"--listen", "127.0.0.1"}},
        {"port not a number", {"--listen", "127.0.0.1:80a"}},
        {"no host", {"--listen", ":80"}},
        {"negative window", {"--ctime-window", "-1"}},
        {"window not a number", {"--ctime-window", "5m"}},
        {"window beyond a day", {"--ctime-window", "86401"}},
        {"unknown option", {"--port", "1"}},
        {"value missing", {"--db"}},
        {"empty value", {"--db", ""}},
    };
    for (const auto& c : refused) {
        std::vector<std::string> arguments = full;
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        // error is cleared so that each case must produce its own message.
        error.clear();
        EXPECT_FALSE(parse(arguments, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Dropping the last four arguments removes both --db and --files; the message must still name
    // --db.
    const std::vector<std::string> withoutDb(full.begin(), full.end() - 4);
    EXPECT_FALSE(parse(withoutDb, error));
    EXPECT_NE(error.find("--db"), std::string::npos) << error;
}

// ---- The server ----

const char* const kConfig = R"({
    "login_site": "https://login.example.test",
    "login_appid": "101",
    "support_email": "help@example.test",
    "latest_version": "1.2",
    "download_url": "https://example.test/tranzio-1.2.run",
    "md5": 12345,
    "force": true,
    "code": "not this"
})";

// The client's clock reading when it runs clockAhead seconds ahead of UTC (its zone).
std::string CTimeAhead(std::int64_t clockAhead) {
    // Adding clockAhead to UTC now and formatting with gmtime_r gives the wall-clock reading of a
    // zone that far ahead; for example, 8 * kHour yields what a +08:00 client shows.
    const std::time_t reading = std::time(nullptr) + clockAhead;
    std::tm fields{};
    gmtime_r(&reading, &fields);
    char text[32] = {};
    // The format is the CTime form that ParseCTime takes; 32 bytes leave room for its 15
    // characters.
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &fields);
    return text;
}

std::string TokenOf(const std::string& ctime) {
    // This is the digest of Backend::Token() followed by the CTime, the form that TokenMatches
    // accepts.
    return OSUtil::GetStringMd5(Backend::Token() + ctime);
}

// A JSON object of string members, in order, escaped properly.
std::string JsonObject(const Fields& fields) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : fields) {
        writer.String(name.c_str());
        // The value is written with its length, so an embedded NUL byte is kept. Names go through
        // c_str and so must hold none.
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return buffer.GetString();
}

// deviceId is a parameter so that concurrent clients can tag each report with an id of their own.
Fields AppStartFields(const std::string& ctime, const std::string& deviceId = "66325070876919") {
    return {{"CTime", ctime},
            {"DeviceID", deviceId},
            {"UserID", "init"},
            {"Version", "1.1"},
            {"Arch", "x86_64"},
            {"OS", "Debian GNU/Linux 12 (bookworm)"},
            {"CPU", "Intel(R) Xeon(R)"},
            {"CPUCore", "2"},
            {"CPULogicCore", "2"},
            {"Token", TokenOf(ctime)}};
}

// message becomes the stored Message, so tests can send any bytes through it.
Fields AppLogsFields(const std::string& ctime, const std::string& message) {
    return {{"CTime", ctime},         {"DeviceID", "66325070876919"},
            {"UserID", "init"},       {"Version", "1.1"},
            {"LogType", "info"},      {"Message", message},
            {"Token", TokenOf(ctime)}};
}

// Every field of that name is removed, to build reports that lack one member.
Fields Without(Fields fields, const std::string& name) {
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&name](const auto& field) { return field.first == name; }),
                 fields.end());
    return fields;
}

// Every field of that name gets the new value; a name that is not present adds nothing.
Fields With(Fields fields, const std::string& name, const std::string& value) {
    for (auto& field : fields) {
        if (field.first == name) {
            field.second = value;
        }
    }
    return fields;
}

std::string Code(const httplib::Result& result) {
    rapidjson::Document answer;
    // result must hold a response, so callers check it first. A body without a string code member
    // yields a text quoting the body, so a failed comparison shows what came back.
    answer.Parse(result->body.c_str());
    return answer.IsObject() && answer.HasMember("code") && answer["code"].IsString()
               ? answer["code"].GetString()
               : "(no code in " + result->body + ")";
}

class BackendServerTest : public ::testing::Test {
protected:
    // Each test starts its own backend with kConfig; the ASSERT skips the test body if it did not
    // start.
    void SetUp() override {
        backend_ = StartBackend(kConfig);
        ASSERT_TRUE(backend_->Started());
    }

    // Every server stops cleanly on SIGTERM; a sanitizer's finding shows here too.
    static void ExpectCleanStop(BackendProcess& backend) {
        EXPECT_EQ(backend.Stop(), 0) << backend.Log();
        EXPECT_EQ(backend.Log().find("runtime error"), std::string::npos) << backend.Log();
    }

    // Only backend_ is stopped here; a test that starts another server stops that one itself.
    void TearDown() override { ExpectCleanStop(*backend_); }

    std::unique_ptr<BackendProcess> StartBackend(const std::string& config, int window = 300) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins the test's name with a per-fixture counter, so a second server in
        // the same test, such as the wide-window one, gets a folder of its own.
        auto backend =
            std::make_unique<BackendProcess>(TestEnvironment::Folder().toStdString() + "/" +
                                                 test->name() + "-" + std::to_string(++started_),
                                             config, window);
        // This is EXPECT rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value; the log explains a failed start.
        EXPECT_TRUE(backend->Started()) << backend->Log();
        return backend;
    }

    // A client that verifies the server against the test authority, as the program does.
    static std::unique_ptr<httplib::SSLClient> ClientOf(const BackendProcess& backend) {
        // A new client on each call means each request goes over a connection of its own to the
        // loopback port.
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", backend.Port());
        client->set_ca_cert_path(backend.CaFile().c_str());
        // With verification against CaFile, a certificate that does not chain to it makes the
        // request fail, leaving result empty.
        client->enable_server_certificate_verification(true);
        client->set_connection_timeout(30);
        client->set_read_timeout(60);
        return client;
    }

    httplib::Result GetSsc(const std::string& query) {
        return ClientOf(*backend_)->Get(("/TranzioBackend/v1/getSSC?" + query).c_str());
    }

    httplib::Result GetSscAt(const std::string& ctime) {
        // Only CTime, Token and DeviceID are sent, the three parameters whose absence
        // GetSscChecksItsParameters shows is refused.
        return GetSsc("CTime=" + ctime + "&Token=" + TokenOf(ctime) + "&DeviceID=66325070876919");
    }

    httplib::Result Post(const std::string& endpoint, const std::string& body) {
        return ClientOf(*backend_)->Post(("/TranzioBackend/v1/" + endpoint).c_str(), body,
                                         "application/json");
    }

    int Rows(const std::string& table) {
        const auto rows = backend_->Query("SELECT count(*) FROM " + table);
        // A query that does not return exactly one row gives -1, so a failing query cannot pass as
        // a count of 0.
        return rows.size() == 1 ? std::stoi(rows[0][0]) : -1;
    }

    std::map<std::string, std::string> SscAnswer() {
        // The request uses UTC now; on a transport failure the empty map is returned, which no
        // expected answer equals.
        const auto result = GetSscAt(CTimeAhead(0));
        EXPECT_TRUE(result);
        std::map<std::string, std::string> members;
        if (!result) {
            return members;
        }
        EXPECT_EQ(result->status, 200) << result->body;
        rapidjson::Document answer;
        answer.Parse(result->body.c_str());
        EXPECT_TRUE(answer.IsObject()) << result->body;
        // Every member must be a string; any other value is flagged and left out of the map.
        for (const auto& member : answer.GetObject()) {
            EXPECT_TRUE(member.value.IsString()) << member.name.GetString();
            if (member.value.IsString()) {
                members[member.name.GetString()] = member.value.GetString();
            }
        }
        return members;
    }

    std::unique_ptr<BackendProcess> backend_;
    int started_ = 0;
};

// md5 12345 and force true arrive as text, and kConfig's own code member is replaced by success.
TEST_F(BackendServerTest, GetSscAnswersTheConfigurationAsStrings) {
    const std::map<std::string, std::string> expected = {
        {"code", "success"},       {"login_site", "https://login.example.test"},
        {"login_appid", "101"},    {"support_email", "help@example.test"},
        {"latest_version", "1.2"}, {"download_url", "https://example.test/tranzio-1.2.run"},
        {"md5", "12345"},          {"force", "true"}};
    EXPECT_EQ(SscAnswer(), expected);
}

TEST_F(BackendServerTest, ConfigurationChangesApplyWithoutRestart) {
    // The file is replaced whole, and the answer holds only its members: nothing of kConfig is
    // merged in.
    backend_->WriteConfig(R"({"latest_version": "1.3", "force": false})");
    const std::map<std::string, std::string> changed = {
        {"code", "success"}, {"latest_version", "1.3"}, {"force", "false"}};
    EXPECT_EQ(SscAnswer(), changed);

    // An invalid file leaves the last good configuration, and says so once.
    for (const char* invalid : {"{\"latest_version\": ", "{\"latest_version\": [\"1.4\"]}"}) {
        // The first text is truncated, and the second is valid JSON with an array value. Each is
        // asked for twice.
        backend_->WriteConfig(invalid);
        EXPECT_EQ(SscAnswer(), changed) << invalid;
        EXPECT_EQ(SscAnswer(), changed) << invalid;
    }
    // The warning must appear twice in all, once per bad file rather than once per request.
    const std::string log = backend_->Log();
    std::size_t kept = 0;
    for (std::size_t at = log.find("keeping the previous"); at != std::string::npos;
         at = log.find("keeping the previous", at + 1)) {
        ++kept;
    }
    EXPECT_EQ(kept, 2u) << log;

    // A good file written after bad ones is picked up again.
    backend_->WriteConfig(R"({"latest_version": "1.5"})");
    EXPECT_EQ(SscAnswer()["latest_version"], "1.5");
}

TEST_F(BackendServerTest, ReportsAreStoredExactly) {
    const std::string ctime = CTimeAhead(0);
    auto result = Post("p_app_start", JsonObject(AppStartFields(ctime)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(Code(result), "success");
    // peer is the client's address; the other columns hold the fields as sent, all as text.
    const std::vector<std::vector<std::string>> starts = {
        {"127.0.0.1", ctime, "66325070876919", "init", "1.1", "x86_64",
         "Debian GNU/Linux 12 (bookworm)", "Intel(R) Xeon(R)", "2", "2"}};
    EXPECT_EQ(backend_->Query("SELECT peer, ctime, device_id, user_id, version, arch, os, cpu, "
                              "cpu_core, cpu_logic_core FROM app_start"),
              starts);

    // The message has quotes, backslashes, multi-byte UTF-8, control bytes and an embedded NUL,
    // all of which must survive JSON escaping and storage.
    const std::string message = std::string("say \"hi\" C:\\temp\\ 中文日志 \x01\t\r\n\x1f\x7f ") +
                                std::string(1, '\0') + " end";
    result = Post("p_app_logs", JsonObject(AppLogsFields(ctime, message)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    // length(CAST(message AS BLOB)) counts bytes, so comparing it with message.size() shows that
    // nothing was cut at the NUL or re-encoded.
    const auto logs = backend_->Query(
        "SELECT log_type, message, length(CAST(message AS BLOB)), "
        "received_utc FROM app_logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0][0], "info");
    EXPECT_EQ(logs[0][1], message);
    EXPECT_EQ(logs[0][2], std::to_string(message.size()));
    // received_utc is UTC to the second, in the date-T-time-Z form.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(logs[0][3]))
                    .hasMatch())
        << logs[0][3];
    // The database must be in write-ahead logging mode.
    EXPECT_EQ(backend_->Query("PRAGMA journal_mode"),
              (std::vector<std::vector<std::string>>{{"wal"}}));

    // Each request logged on one line, the Token never.
    const std::string log = backend_->Log();
    EXPECT_NE(log.find("POST /TranzioBackend/v1/p_app_logs 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(TokenOf(ctime)), std::string::npos) << log;
}

TEST_F(BackendServerTest, ClockReadingsOfOtherTimeZonesAreAccepted) {
    // The zones are +08:00, -05:00 and +05:45, the last one off the whole hour.
    for (const std::int64_t zone : {8 * kHour, -5 * kHour, 5 * kHour + 45 * 60}) {
        const std::string ctime = CTimeAhead(zone);
        const auto result = Post("p_app_start", JsonObject(AppStartFields(ctime)));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << zone << " " << result->body;
        // The same reading is used again for getSSC and must still be accepted.
        const auto ssc = GetSscAt(ctime);
        ASSERT_TRUE(ssc);
        EXPECT_EQ(ssc->status, 200) << zone << " " << ssc->body;
    }
    // There must be three rows, one per POST; the getSSC requests store nothing in app_start.
    EXPECT_EQ(Rows("app_start"), 3);
}

TEST_F(BackendServerTest, RefusedReportsStoreNothing) {
    const std::string now = CTimeAhead(0);
    // 15 hours ahead is an hour past +14:00, outside every zone the window allows.
    const std::string stale = CTimeAhead(15 * kHour);
    const Fields start = AppStartFields(now);
    std::string lowerToken = TokenOf(now);
    for (char& c : lowerToken) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Shape and field errors answer 400 bad_request, a Token that does not match answers 403
    // token_invalid, a real date outside every zone answers 403 ctime_stale, and a body over the
    // bound answers 413 payload_too_large. The number and null cases splice a member in front by
    // dropping JsonObject's opening brace. CTime no date carries a Token that matches it, so the
    // refusal comes from the date alone.
    const struct {
        const char* what;
        const char* endpoint;
        std::string body;
        int status;
        std::string code;
    } cases[] = {
        {"malformed JSON", "p_app_start", "{\"CTime\": \"" + now + "\",", 400, "bad_request"},
        {"empty body", "p_app_start", "", 400, "bad_request"},
        {"an array", "p_app_start", "[" + JsonObject(start) + "]", 400, "bad_request"},
        {"a string", "p_app_logs", "\"report\"", 400, "bad_request"},
        {"text after the object", "p_app_start", JsonObject(start) + " x", 400, "bad_request"},
        {"missing field", "p_app_start", JsonObject(Without(start, "CPU")), 400, "bad_request"},
        {"missing Token", "p_app_start", JsonObject(Without(start, "Token")), 400, "bad_request"},
        {"missing Message", "p_app_logs", JsonObject(Without(AppLogsFields(now, "m"), "Message")),
         400, "bad_request"},
        {"number field", "p_app_start",
         "{\"CPUCore\":2," + JsonObject(Without(start, "CPUCore")).substr(1), 400, "bad_request"},
        {"null field", "p_app_start",
         "{\"UserID\":null," + JsonObject(Without(start, "UserID")).substr(1), 400, "bad_request"},
        {"field too long", "p_app_start",
         JsonObject(With(start, "DeviceID", std::string(4097, 'd'))), 400, "bad_request"},
        {"invalid UTF-8", "p_app_start", JsonObject(With(start, "OS", "Linux \xC3\x28")), 400,
         "bad_request"},
        {"nested thirty thousand deep", "p_app_start",
         std::string(30000, '[') + std::string(30000, ']'), 400, "bad_request"},
        {"CTime no date", "p_app_start",
         JsonObject(
             With(With(start, "CTime", "20241345_000000"), "Token", TokenOf("20241345_000000"))),
         400, "bad_request"},
        {"wrong Token", "p_app_start", JsonObject(With(start, "Token", TokenOf(stale))), 403,
         "token_invalid"},
        {"lower-case Token", "p_app_logs",
         JsonObject(With(AppLogsFields(now, "m"), "Token", lowerToken)), 403, "token_invalid"},
        {"digest of the CTime alone", "p_app_start",
         JsonObject(With(start, "Token", OSUtil::GetStringMd5(now))), 403, "token_invalid"},
        {"CTime 15 h ahead", "p_app_start", JsonObject(AppStartFields(stale)), 403, "ctime_stale"},
        {"CTime 13 h behind", "p_app_logs", JsonObject(AppLogsFields(CTimeAhead(-13 * kHour), "m")),
         403, "ctime_stale"},
        {"oversized body", "p_app_logs",
         JsonObject(AppLogsFields(now, std::string(70 * 1024, 'x'))), 413, "payload_too_large"},
    };
    for (const auto& c : cases) {
        const auto result = Post(c.endpoint, c.body);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
        EXPECT_EQ(Code(result), c.code) << c.what;
    }
    // No refused report may leave a row.
    EXPECT_EQ(Rows("app_start"), 0);
    EXPECT_EQ(Rows("app_logs"), 0);

    // The largest message the body bound leaves room for is stored whole.
    const std::string longMessage(60 * 1024, 'm');
    // 60 KiB of message fits under the bound that refused 70 KiB above.
    const auto result = Post("p_app_logs", JsonObject(AppLogsFields(now, longMessage)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(backend_->Query("SELECT message FROM app_logs"),
              (std::vector<std::vector<std::string>>{{longMessage}}));
}

TEST_F(BackendServerTest, GetSscChecksItsParameters) {
    const std::string now = CTimeAhead(0);
    // 13 hours behind is an hour past -12:00.
    const std::string stale = CTimeAhead(-13 * kHour);
    const std::string token = TokenOf(now);
    // CTime=now carries a Token that matches it, so its 400 comes from the reading not being a
    // date.
    const struct {
        const char* what;
        std::string query;
        int status;
        std::string code;
    } cases[] = {
        {"no CTime", "Token=" + token + "&DeviceID=1", 400, "bad_request"},
        {"no Token", "CTime=" + now + "&DeviceID=1", 400, "bad_request"},
        {"no DeviceID", "CTime=" + now + "&Token=" + token, 400, "bad_request"},
        {"CTime no date", "CTime=now&Token=" + TokenOf("now") + "&DeviceID=1", 400, "bad_request"},
        {"wrong Token", "CTime=" + now + "&Token=" + TokenOf(stale) + "&DeviceID=1", 403,
         "token_invalid"},
        {"stale CTime", "CTime=" + stale + "&Token=" + TokenOf(stale) + "&DeviceID=1", 403,
         "ctime_stale"},
        {"all right", "CTime=" + now + "&Token=" + token + "&DeviceID=1", 200, "success"},
    };
    for (const auto& c : cases) {
        const auto result = GetSsc(c.query);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
        EXPECT_EQ(Code(result), c.code) << c.what;
    }
}

TEST_F(BackendServerTest, TheWindowBoundsClockReadingsBetweenZones) {
    // 7.5 minutes from the nearest quarter-hour zone.
    const std::string between = CTimeAhead(kHour + 450);
    // 1 hour and 450 s ahead is 7.5 minutes from both +01:00 and +01:15, past the default 300 s
    // window; a server with a 600 s window must accept the same reading.
    EXPECT_EQ(GetSscAt(between)->status, 403);
    const auto wide = StartBackend(kConfig, 600);
    const auto result = ClientOf(*wide)->Get(("/TranzioBackend/v1/getSSC?CTime=" + between +
                                              "&Token=" + TokenOf(between) + "&DeviceID=1")
                                                 .c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    // wide is not backend_, so TearDown would not stop it.
    ExpectCleanStop(*wide);
}

TEST_F(BackendServerTest, FilesAreServedFromTheirFolderAlone) {
    // The content is 3 MiB plus 17 bytes of pseudo-random bytes from a fixed seed, so each run
    // compares the download byte for byte with the same content.
    std::string installer(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 random(7);
    for (char& c : installer) {
        // Each char keeps the low byte of the generator's 32-bit output.
        c = static_cast<char>(random());
    }
    QFile file(QString::fromStdString(backend_->FilesDir() + "/tranzio-1.2.run"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(installer.data(), static_cast<qint64>(installer.size())),
              static_cast<qint64>(installer.size()));
    file.close();
    // A subfolder and a dot file are made so that both can be requested and must be refused.
    QDir().mkpath(QString::fromStdString(backend_->FilesDir() + "/sub"));
    QFile hidden(QString::fromStdString(backend_->FilesDir() + "/.hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();

    const auto client = ClientOf(*backend_);
    const auto download = client->Get("/TranzioBackend/v1/files/tranzio-1.2.run");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_TRUE(download->body == installer) << download->body.size();

    // Parent references (raw, percent-encoded in either case), a folder, a dot file, an encoded
    // NUL, an empty name and a missing file must all answer 404 not_found.
    for (const char* path :
         {"/TranzioBackend/v1/files/../reports.sqlite",
          "/TranzioBackend/v1/files/..%2Freports.sqlite",
          "/TranzioBackend/v1/files/%2e%2e/reports.sqlite",
          "/TranzioBackend/v1/files/%2E%2E%2Fbackend.json", "/TranzioBackend/v1/files/..",
          "/TranzioBackend/v1/files/sub", "/TranzioBackend/v1/files/.hidden",
          "/TranzioBackend/v1/files/tranzio-1.2.run%00.txt", "/TranzioBackend/v1/files/",
          "/TranzioBackend/v1/files/missing.run"}) {
        const auto result = client->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(Code(result), "not_found") << path;
    }
}

TEST_F(BackendServerTest, ConcurrentReportsAreAllStored) {
    constexpr int kClients = 20;
    constexpr int kReportsEach = 10;
    // answered is atomic because every client thread increments it.
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        // Each thread uses its own client; even-numbered requests post app_start and odd ones post
        // app_logs.
        clients.emplace_back([this, t, &answered] {
            const auto client = ClientOf(*backend_);
            for (int i = 0; i < kReportsEach; ++i) {
                // t-i is unique across all 200 reports and is stored as device_id or message.
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                const auto result =
                    i % 2 == 0 ? client->Post("/TranzioBackend/v1/p_app_start",
                                              JsonObject(AppStartFields(CTimeAhead(0), id)),
                                              "application/json")
                               : client->Post("/TranzioBackend/v1/p_app_logs",
                                              JsonObject(AppLogsFields(CTimeAhead(0), id)),
                                              "application/json");
                if (result && result->status == 200) {
                    ++answered;
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(answered.load(), kClients * kReportsEach);
    const auto starts = backend_->Query("SELECT device_id FROM app_start");
    const auto logs = backend_->Query("SELECT message FROM app_logs");
    // The row count must equal the answers, and the set below must hold every id once, so no
    // accepted report is lost or stored twice.
    EXPECT_EQ(static_cast<int>(starts.size() + logs.size()), answered.load());
    std::set<std::string> ids;
    for (const auto* rows : {&starts, &logs}) {
        for (const auto& row : *rows) {
            ids.insert(row[0]);
        }
    }
    EXPECT_EQ(static_cast<int>(ids.size()), kClients * kReportsEach);
}

// Each refusal to start, with the reason on standard error and exit code 2.
TEST(BackendStartTest, BadStartsExitWithTwo) {
    // Every case shares a certificate and key that do not exist, so each reason is checked only by
    // its text appearing on standard error.
    const QString folder = TestEnvironment::Folder() + "/bad-starts";
    QDir().mkpath(folder + "/files");
    QFile good(folder + "/good.json");
    ASSERT_TRUE(good.open(QIODevice::WriteOnly) && good.write("{}") == 2);
    good.close();
    QFile bad(folder + "/bad.json");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write("{\"a\":") == 5);
    bad.close();
    const QStringList common = {"--listen", "127.0.0.1:0",        "--cert", folder + "/none.pem",
                                "--key",    folder + "/none.key", "--db",   folder + "/r.sqlite"};
    const struct {
        const char* what;
        const char* token;  // nullptr: unset
        QStringList arguments;
        QString said;
    } cases[] = {
        {"no token", nullptr,
         common + QStringList{"--config", folder + "/good.json", "--files", folder + "/files"},
         "TRANZIO_BACKEND_TOKEN"},
        {"empty token", "",
         common + QStringList{"--config", folder + "/good.json", "--files", folder + "/files"},
         "TRANZIO_BACKEND_TOKEN"},
        {"invalid config", "t",
         common + QStringList{"--config", folder + "/bad.json", "--files", folder + "/files"},
         "bad.json"},
        {"missing config", "t",
         common + QStringList{"--config", folder + "/none.json", "--files", folder + "/files"},
         "none.json"},
        {"no files folder", "t",
         common + QStringList{"--config", folder + "/good.json", "--files", folder + "/none"},
         "--files"},
        {"no certificate", "t",
         common + QStringList{"--config", folder + "/good.json", "--files", folder + "/files"},
         "certificate"},
        {"missing --files", "t", common + QStringList{"--config", folder + "/good.json"},
         "--files"},
        {"unknown option", "t", QStringList{"--verbose"}, "--verbose"},
    };
    for (const auto& c : cases) {
        QProcess backend;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The token is removed first so that the test's own environment cannot leak into the cases
        // that need it unset.
        environment.remove("TRANZIO_BACKEND_TOKEN");
        if (c.token != nullptr) {
            environment.insert("TRANZIO_BACKEND_TOKEN", c.token);
        }
        backend.setProcessEnvironment(environment);
        backend.start(TestEnvironment::BuiltProgram("tranzio-backend"), c.arguments);
        // Each run gets 30 s to exit; a server that started instead of refusing fails here.
        ASSERT_TRUE(backend.waitForFinished(30000)) << c.what;
        // The exit must be a normal one, not a crash, with code 2.
        EXPECT_EQ(backend.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(backend.exitCode(), 2) << c.what;
        const QString said = QString::fromUtf8(backend.readAllStandardError());
        EXPECT_TRUE(said.contains(c.said)) << c.what << ": " << said.toStdString();
    }

    // --help must exit 0 and print a usage on standard output that names every option and the
    // token variable.
    QProcess help;
    help.start(TestEnvironment::BuiltProgram("tranzio-backend"), {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString usage = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* mentioned : {"--listen", "--cert", "--key", "--config", "--db", "--files",
                                  "--ctime-window", "TRANZIO_BACKEND_TOKEN"}) {
        EXPECT_TRUE(usage.contains(mentioned)) << mentioned;
    }
}

}  // namespace
