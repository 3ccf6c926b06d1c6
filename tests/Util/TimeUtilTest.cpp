#include <gtest/gtest.h>

#include <QDateTime>
#include <regex>

#include "Util/TimeUtil.h"

TEST(TimeUtilTest, StampsAreLocalTimeInTheirFormats) {
    const QDateTime before = QDateTime::currentDateTime();
    const std::string now = TimeUtil::NowStamp();
    const std::string today = TimeUtil::TodayStamp();
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_TRUE(std::regex_match(now, std::regex(R"(\d{8}_\d{6})"))) << now;
    ASSERT_TRUE(std::regex_match(today, std::regex(R"(\d{8})"))) << today;
    const QDateTime parsed =
        QDateTime::fromString(QString::fromStdString(now), "yyyyMMdd_HHmmss");
    EXPECT_GE(parsed, before.addSecs(-1));
    EXPECT_LE(parsed, after);
    EXPECT_TRUE(today == before.toString("yyyyMMdd").toStdString() ||
                today == after.toString("yyyyMMdd").toStdString());
}
