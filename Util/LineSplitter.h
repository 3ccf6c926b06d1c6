#pragma once

#include <cstddef>
#include <deque>
#include <string>

// Cuts a tool's output into lines as it arrives, in time linear in its length and in
// memory bounded by one chunk's lines: "\n", "\r" and "\r\n" each end a line (progress
// reports end with "\r"), and a line longer than kLongestLine keeps its beginning; the rest
// of it is dropped.
class LineSplitter final {
public:
    static constexpr std::size_t kLongestLine = 64 * 1024;

    void Feed(const char* data, std::size_t size);
    bool HasLine() const { return !lines_.empty(); }
    // The oldest complete line, without its end.
    std::string TakeLine();
    // The line begun but not ended yet (the last one of an output that ends without a
    // line break).
    std::string TakeRest();

private:
    std::deque<std::string> lines_;
    std::string current_;
    bool afterCarriageReturn_ = false;
};
