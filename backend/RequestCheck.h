#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace TranzioBackend {

// The checks every report and configuration request passes: the Token proves that the sender
// knows the access token, and the client's clock reading (CTime) bounds replays in time.
namespace RequestCheck {

// Upper-case hex MD5 of the text; empty when OpenSSL fails.
std::string Md5Hex(const std::string& text);

// Whether token is the upper-case hex MD5 of accessToken + ctime, compared in constant time.
bool TokenMatches(const std::string& accessToken, const std::string& ctime,
                  const std::string& token);

// Seconds since the epoch of a "%Y%m%d_%H%M%S" reading taken as UTC; nullopt unless the text
// is exactly that form and names a real date and time.
std::optional<std::int64_t> ParseCTime(const std::string& ctime);

// The client's time zone is unknown: a reading is fresh when it lies within windowSeconds of
// now in some zone, zones being whole quarter-hours from -12:00 to +14:00.
bool CTimeFresh(std::int64_t ctimeAsUtc, std::int64_t nowUtc, std::int64_t windowSeconds);

enum class Verdict { Accepted, BadCTime, TokenInvalid, CTimeStale };

// The three checks in order: CTime well formed, Token right, CTime fresh.
Verdict Check(const std::string& accessToken, const std::string& ctime, const std::string& token,
              std::int64_t nowUtc, std::int64_t windowSeconds);

}  // namespace RequestCheck

}  // namespace TranzioBackend
