/*
 * Checks a request's Token and CTime. Check first parses CTime as a UTC calendar time, with its
 * own digit and date validation. It then compares the Token with the hex MD5 of the access token
 * followed by the CTime text. Last, it tests the parsed time against now, shifted by every
 * quarter-hour zone offset. When several checks fail, the order decides the Verdict: a malformed
 * CTime wins over a wrong Token, and a wrong Token over a stale time.
 */
#include "backend/RequestCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <ctime>

namespace TranzioBackend {

namespace RequestCheck {

namespace {

constexpr std::int64_t kWestmostOffset = -12 * 3600;
constexpr std::int64_t kEastmostOffset = 14 * 3600;
// With 900-second steps from -43200 to +50400, the loop in CTimeFresh tries 105 offsets.
constexpr std::int64_t kOffsetStep = 15 * 60;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, which ParseCTime checks before calling. February has 29 days in 2024
    // and 2000, and 28 in 1900.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The number written in text[first, first + count), all digits; -1 otherwise.
int DigitsAt(const std::string& text, std::size_t first, std::size_t count) {
    int value = 0;
    // first + count must lie within text; ParseCTime ensures this by requiring exactly 15
    // characters.
    for (std::size_t i = first; i < first + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    // Each byte becomes two upper-case digits, high nibble first: 0x3A gives "3A", so a 16-byte
    // MD5 gives 32 characters.
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

bool TokenMatches(const std::string& accessToken, const std::string& ctime,
                  const std::string& token) {
    const std::string expected = Md5Hex(accessToken + ctime);
    // The length is no secret: every right token has 32 characters.
    return !expected.empty() && token.size() == expected.size() &&
           CRYPTO_memcmp(token.data(), expected.data(), expected.size()) == 0;
}

std::optional<std::int64_t> ParseCTime(const std::string& ctime) {
    // For example, "20240315_013005" has 15 characters with '_' at index 8 and gives year 2024,
    // month 3, day 15, 01:30:05.
    if (ctime.size() != 15 || ctime[8] != '_') {
        return std::nullopt;
    }
    const int year = DigitsAt(ctime, 0, 4);
    const int month = DigitsAt(ctime, 4, 2);
    const int day = DigitsAt(ctime, 6, 2);
    const int hour = DigitsAt(ctime, 9, 2);
    const int minute = DigitsAt(ctime, 11, 2);
    const int second = DigitsAt(ctime, 13, 2);
    // DigitsAt's -1 for a non-digit falls below every lower bound, so one test rejects both bad
    // digits and out-of-range values. The month tests come before DaysInMonth, so it never indexes
    // with a bad month.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC, not local time.
    return static_cast<std::int64_t>(timegm(&fields));
}

bool CTimeFresh(std::int64_t ctimeAsUtc, std::int64_t nowUtc, std::int64_t windowSeconds) {
    // A clock in the zone UTC+offset reads nowUtc + offset.
    for (std::int64_t offset = kWestmostOffset; offset <= kEastmostOffset; offset += kOffsetStep) {
        // Example with a 300-second window: a client at UTC+2 stamps 14:00:00 while UTC is
        // 12:01:00. The offset +7200 gives 14:01:00, which differs by 60 seconds, so the reading
        // is fresh.
        if (std::llabs(ctimeAsUtc - (nowUtc + offset)) <= windowSeconds) {
            return true;
        }
    }
    return false;
}

Verdict Check(const std::string& accessToken, const std::string& ctime, const std::string& token,
              std::int64_t nowUtc, std::int64_t windowSeconds) {
    const std::optional<std::int64_t> reading = ParseCTime(ctime);
    if (!reading) {
        return Verdict::BadCTime;
    }
    if (!TokenMatches(accessToken, ctime, token)) {
        return Verdict::TokenInvalid;
    }
    return CTimeFresh(*reading, nowUtc, windowSeconds) ? Verdict::Accepted : Verdict::CTimeStale;
}

}  // namespace RequestCheck

}  // namespace TranzioBackend
