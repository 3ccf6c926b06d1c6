/*
 * Reads numbers and verdicts out of the encoder's text lines. Each parser first strips every
 * blank, then finds a marker and reads either a fixed-width clock or a factor after it. ParseTime
 * and ParseSpeed take the last marker that still has enough characters behind it, and
 * ParseDuration takes the first. IsErrorLine rules out progress lines before it searches a
 * lower-cased copy for failure phrases.
 */
#include "job/FFmpegOutputParser.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "Util/MediaNumbers.h"
#include "Util/StringUtil.h"

namespace FFmpegOutputParser {
namespace {

// "HH:MM:SS.cc" read by position.
double ClockSeconds(const std::string& clock) {
    // The fields sit at offsets 0, 3, 6 and 9 of the eleven characters. For example, "01:02:03.45"
    // gives 3600 + 120 + 3 + 0.45 = 3723.45. Callers always pass a full eleven-character slice.
    const auto field = [&clock](std::size_t at) { return StringUtil::ToInt(clock.substr(at, 2)); };
    return field(0) * 3600.0 + field(3) * 60.0 + field(6) + field(9) / 100.0;
}

std::string WithoutBlanks(std::string line) {
    StringUtil::RemoveSpaces(line);
    return line;
}

// The last occurrence of key with at least minLength characters from it to the end.
std::string::size_type FindLast(const std::string& line, const std::string& key,
                                std::size_t minLength) {
    auto position = line.rfind(key);
    // An occurrence too close to the end is passed over and the search moves further back. For
    // example, in "time=00:00:01.00time=00" the second "time=" is dropped.
    while (position != std::string::npos && line.size() - position < minLength) {
        // At position 0 nothing earlier is left. position - 1 would wrap around to npos, so rfind
        // would search the whole line again and the loop would never end.
        position = position == 0 ? std::string::npos : line.rfind(key, position - 1);
    }
    return position;
}

}  // namespace

double ParseTime(const std::string& text) {
    const std::string line = WithoutBlanks(text);
    // 16 is five characters for "time=" plus eleven for "HH:MM:SS.cc", so the substr below always
    // receives a complete clock.
    const auto position = FindLast(line, "time=", 16);
    return position == std::string::npos ? -1 : ClockSeconds(line.substr(position + 5, 11));
}

double ParseSpeed(const std::string& text) {
    const std::string line = WithoutBlanks(text);
    // 8 is "speed=" plus room for at least one digit and the trailing 'x'.
    const auto position = FindLast(line, "speed=", 8);
    if (position == std::string::npos) {
        return -1;
    }
    // The 'x' is searched from the marker on. For example, "speed=1.5x" yields the text "1.5"
    // between offset position + 6 and the 'x'.
    const auto x = line.find('x', position);
    if (x == std::string::npos) {
        return -1;
    }
    // "3000000x" or "infx" would overflow every use; such a speed is no speed.
    const double speed = MediaNumbers::Speed(StringUtil::ToDouble(line.substr(position + 6, x - position - 6)));
    // A zero or negative result is reported as -1, the same as a missing speed.
    return speed > 0 ? speed : -1;
}

double ParseDuration(const std::string& text) {
    const std::string line = WithoutBlanks(text);
    auto position = line.find("Duration:");
    // Unlike time and speed, this scans forward. 20 is nine characters for "Duration:" plus the
    // eleven-character clock.
    while (position != std::string::npos && line.size() - position < 20) {
        position = line.find("Duration:", position + 1);
    }
    return position == std::string::npos ? -1 : ClockSeconds(line.substr(position + 9, 11));
}

bool IsProgressLine(const std::string& line) {
    return StringUtil::Contains(line, "frame=") && StringUtil::Contains(line, "time=");
}

bool IsErrorLine(const std::string& line) {
    static const char* const kMarks[] = {"error",          "no space left", "invalid",
                                         "permission denied", "no such file", "failed",
                                         "could not",      "cannot"};
    // A progress line is never an error, even when its text contains one of the marks.
    if (IsProgressLine(line)) {
        return false;
    }
    // The copy is lower-cased so the marks match in any case; "No space left" and "NO SPACE LEFT"
    // both hit "no space left".
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kMarks), std::end(kMarks), [&lower](const char* mark) {
        return lower.find(mark) != std::string::npos;
    });
}

}  // namespace FFmpegOutputParser
