#include "Util/StringUtil.h"

#include <cstdio>

#include <algorithm>
#include <cctype>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

bool StringUtil::str_to_bool(const std::string& text) {
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    throw std::string("StringUtil::str_to_bool,invalid str,only support {true,false}!");
}

std::string StringUtil::BoolToStr(bool value) { return value ? "true" : "false"; }

bool StringUtil::Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool StringUtil::StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

void StringUtil::ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    const auto position = text.find(from);
    if (position != std::string::npos) {
        text.replace(position, from.size(), to);
    }
}

void StringUtil::ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    // Both ways build the result in one pass: replacing inside the text moves its whole
    // rest for every match, which hostile input turns into minutes.
    std::string result;
    result.reserve(text.size());
    if (Contains(to, from)) {
        // Searching the replacement again would never end; one left-to-right pass instead.
        std::string::size_type position = 0;
        for (std::string::size_type found; (found = text.find(from, position)) != std::string::npos;
             position = found + from.size()) {
            result.append(text, position, found - position).append(to);
        }
        text = result.append(text, position, std::string::npos);
        return;
    }
    // Also removes patterns that a replacement forms with its neighbours ("aab" with "ab" ->
    // "b" gives "b"): the result never holds the pattern, so a new match can only end at
    // the character just added, and a replacement is scanned again before the rest.
    std::string again;  // characters to scan before the rest of text, the next one last
    for (std::string::size_type next = 0; next < text.size() || !again.empty();) {
        if (again.empty()) {
            result += text[next++];
        } else {
            result += again.back();
            again.pop_back();
        }
        if (result.size() >= from.size() &&
            result.compare(result.size() - from.size(), from.size(), from) == 0) {
            result.resize(result.size() - from.size());
            again.append(to.rbegin(), to.rend());
        }
    }
    text.swap(result);
}

std::string StringUtil::ReplaceAllCopy(std::string text, const std::string& from,
                                       const std::string& to) {
    ReplaceAll(text, from, to);
    return text;
}

void StringUtil::ToLower(std::string& text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
}

void StringUtil::ToUpper(std::string& text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

std::string StringUtil::Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void StringUtil::TrimInPlace(std::string& text) { text = Trim(text); }

void StringUtil::TrimWhiteSpace(std::string& text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    text = first < last ? std::string(first, last) : std::string();
}

void StringUtil::RemoveSpaces(std::string& text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
}

std::vector<std::string> StringUtil::Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// As the C runtime reads them, but defined for every text: numbers beyond the type's range
// give its limit.
int StringUtil::ToInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::int64_t StringUtil::ToInt64(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

double StringUtil::ToDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool StringUtil::IsNumber(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

std::string StringUtil::ToFixed(double value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

std::string StringUtil::Truncate2(double value) {
    if (!std::isfinite(value)) {
        return ToFixed(value, 2);
    }
    // Cut the shortest decimal text that reads back as the value, so that binary
    // representation error cannot turn 0.29 into 0.28 (as value * 100 would).
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    auto dot = text.find('.');
    if (dot == std::string::npos) {
        dot = text.size();
        text += '.';
    }
    text.resize(dot + 3, '0');
    return text;
}

bool StringUtil::IsValidVersion(const std::string& version) {
    // Two or three groups of digits joined by dots and nothing else: a version becomes part
    // of a file name, so "../x" or "1. 2" must not pass.
    const std::size_t kLongestGroup = 9;
    std::size_t groups = 1;
    std::size_t groupLength = 0;
    for (const char c : version) {
        if (c == '.') {
            if (groupLength == 0) {
                return false;
            }
            ++groups;
            groupLength = 0;
        } else if (c >= '0' && c <= '9' && groupLength < kLongestGroup) {
            ++groupLength;
        } else {
            return false;
        }
    }
    return groupLength > 0 && (groups == 2 || groups == 3);
}

int StringUtil::CompareVersion(const std::string& first, const std::string& second) {
    const auto left = Split(first + ".0", '.');
    const auto right = Split(second + ".0", '.');
    for (std::size_t i = 0; i < 3; ++i) {
        // A missing piece counts as 0, so malformed texts compare instead of failing.
        const int a = i < left.size() ? ToInt(left[i]) : 0;
        const int b = i < right.size() ? ToInt(right[i]) : 0;
        if (a != b) {
            return a > b ? 1 : -1;
        }
    }
    return 0;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[at] (no overlong forms, no surrogates,
// nothing above U+10FFFF); 0 when the byte there starts none.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const auto continuation = [&byte](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(at + 1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3)
                   ? 4
                   : 0;
    }
    return 0;
}

void AppendByteCode(std::string& text, unsigned char byte) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02x", byte);
    text += code;
}

}  // namespace

std::string StringUtil::EscapeControls(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are C1 controls (0x9b starts a terminal sequence on its own).
        const bool c1Control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (length > 1 && !c1Control) {
            escaped.append(text, i, length);
            i += length;
            continue;
        }
        if (length == 1 && byte >= 0x20 && byte != 0x7f) {
            escaped += text[i];
        } else if (byte == '\n') {
            escaped += "\\n";
        } else if (byte == '\r') {
            escaped += "\\r";
        } else if (byte == '\t') {
            escaped += "\\t";
        } else {
            AppendByteCode(escaped, byte);
        }
        ++i;
    }
    return escaped;
}

bool StringUtil::IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string StringUtil::ToValidUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text, i, length);
            i += length;
        }
    }
    return valid;
}
