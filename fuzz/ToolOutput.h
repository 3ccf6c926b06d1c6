#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A tool's output cut into lines as the program's readers cut it: up to its first NUL, with
// "\n", "\r" and "\r\n" each ending a line. Lines come without their ends; empty ones are
// kept, and so is a last line without an end.
inline std::vector<std::string> ToolOutputLines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::string line;
    bool afterCarriageReturn = false;
    for (std::size_t i = 0; i < size && data[i] != '\0'; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' && afterCarriageReturn) {
            afterCarriageReturn = false;
            continue;
        }
        afterCarriageReturn = c == '\r';
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}
