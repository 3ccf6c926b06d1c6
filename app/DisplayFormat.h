#pragma once

#include <string>

// The texts the job tables show for a job's time left and progress.
namespace DisplayFormat {

// Seconds: "计算中" when negative, "59 秒" under a minute, else "01:02:05"; text that is
// not a number ("排队中", "stopped", "转码失败") is shown as it is.
std::string FormatLeftTime(const std::string& text);
// A fraction: "初始化" when negative, else "12.35%"; text that is not a number as it is.
std::string FormatProgress(const std::string& text);

}  // namespace DisplayFormat
