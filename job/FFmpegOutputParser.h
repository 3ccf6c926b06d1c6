#pragma once

#include <string>

// Reads the encoder's progress output. Each function first drops every blank of the line.
namespace FFmpegOutputParser {

// Seconds from the last "time=HH:MM:SS.cc"; -1 when there is none.
double ParseTime(const std::string& line);
// The factor of the last "speed=<factor>x"; -1 when there is none or it is no sane speed
// (not finite, not above 0, above 10^4).
double ParseSpeed(const std::string& line);
// Seconds from the first "Duration:HH:MM:SS.cc"; -1 when there is none.
double ParseDuration(const std::string& line);

bool IsProgressLine(const std::string& line);  // holds "frame=" and "time="
// A line in which the encoder says why it cannot go on ("No space left on device",
// "Invalid data found when processing input", "... Error ...").
bool IsErrorLine(const std::string& line);

}  // namespace FFmpegOutputParser
