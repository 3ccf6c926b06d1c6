/*
 * Checks that NowStamp and TodayStamp give yyyyMMdd_HHmmss and yyyyMMdd text in local time. It
 * forces a zone eight hours east of UTC and bounds the stamps between UTC plus eight hours read
 * just before and just after the calls.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "Util/TimeUtil.h"

// The stamps are local time: in a zone eight hours east of UTC they read eight hours ahead.
TEST(TimeUtilTest, StampsAreLocalTimeInTheirFormats) {
    setenv("TZ", "CST-8", 1);
    tzset();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
    const std::string now = TimeUtil::NowStamp();
    const std::string today = TimeUtil::TodayStamp();
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
    // TZ is removed and tzset called again, so later tests run in the default zone.
    unsetenv("TZ");
    tzset();

    ASSERT_TRUE(std::regex_match(now, std::regex(R"(\d{8}_\d{6})"))) << now;
    ASSERT_TRUE(std::regex_match(today, std::regex(R"(\d{8})"))) << today;
    const std::string earliest = before.toString("yyyyMMdd_HHmmss").toStdString();
    const std::string latest = after.toString("yyyyMMdd_HHmmss").toStdString();
    // Both stamps have the same fixed width, so string comparison orders them like times.
    EXPECT_GE(now, earliest);
    EXPECT_LE(now, latest);
    // Either date is accepted because midnight may pass between the two readings.
    EXPECT_TRUE(today == earliest.substr(0, 8) || today == latest.substr(0, 8)) << today;
}
