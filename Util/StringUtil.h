#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Operations on UTF-8 byte strings. "Space" is the character 0x20 only; "white space" is
// the C library's classification.
class StringUtil final {
public:
    // "true"/"false" exactly; anything else throws std::string
    // "StringUtil::str_to_bool,invalid str,only support {true,false}!".
    static bool str_to_bool(const std::string& text);
    static std::string BoolToStr(bool value);

    static bool Contains(const std::string& text, const std::string& part);
    static bool StartsWith(const std::string& text, const std::string& prefix);

    static void ReplaceFirst(std::string& text, const std::string& from, const std::string& to);
    static void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
    static std::string ReplaceAllCopy(std::string text, const std::string& from,
                                      const std::string& to);

    static void ToLower(std::string& text);
    static void ToUpper(std::string& text);

    static std::string Trim(const std::string& text);
    static void TrimInPlace(std::string& text);
    static void TrimWhiteSpace(std::string& text);
    static void RemoveSpaces(std::string& text);
    // Control characters (line breaks, escape sequences, the C1 controls) written as "\n",
    // "\r", "\t" or "\xNN", so that a file name cannot forge a log line or command a
    // terminal. Bytes that are not UTF-8 are written as "\xNN" too: "a\xff" and "a\ufffd"
    // print differently, as the files they name are different.
    static std::string EscapeControls(const std::string& text);

    // File names on Linux are bytes; these tell and mend names that are not UTF-8.
    static bool IsValidUtf8(const std::string& text);
    // Every byte that is not part of a UTF-8 sequence becomes U+FFFD, as file managers show it.
    static std::string ToValidUtf8(const std::string& text);

    // Empty pieces are dropped: "a||b" gives "a" and "b".
    static std::vector<std::string> Split(const std::string& text, char separator);

    static int ToInt(const std::string& text);
    static std::int64_t ToInt64(const std::string& text);
    static double ToDouble(const std::string& text);
    static bool IsNumber(const std::string& text);

    static std::string ToFixed(double value, int decimals);
    // Cuts (does not round) the value as written to two decimals: 1.239 gives "1.23".
    static std::string Truncate2(double value);

    // Two or three groups of at most nine digits joined by dots ("1.2", "1.10.3").
    static bool IsValidVersion(const std::string& version);
    // 1 when first > second, -1 when smaller, 0 when the first three pieces are equal.
    static int CompareVersion(const std::string& first, const std::string& second);
};
