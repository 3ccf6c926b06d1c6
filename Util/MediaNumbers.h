#pragma once

#include <cstdint>
#include <string>

// Numbers that tools, job files and settings report about media, read whole and kept to the
// range where they mean something. Anything else (no number, trailing text, out of range,
// not finite) reads as 0, "unknown", and the rules for unknown values apply: arithmetic on
// what these return cannot overflow.
namespace MediaNumbers {

int Size(const std::string& text);              // pixels, 1 to 16384
std::int64_t Bitrate(const std::string& text);  // bits per second, 1 to 10^10
double Framerate(const std::string& text);      // frames per second, above 0.5, at most 1000
double Duration(const std::string& text);       // seconds, above 0, at most a week
double Speed(double factor);                    // times real time, above 0, at most 10^4

}  // namespace MediaNumbers
