/*
 * Splits incoming bytes at "\n" and "\r", and treats "\r\n" as one break by remembering across
 * calls whether the last break byte was "\r". Complete lines wait in lines_ and the unfinished one
 * grows in current_, up to kLongestLine bytes.
 */
#include "Util/LineSplitter.h"

#include <algorithm>

void LineSplitter::Feed(const char* data, std::size_t size) {
    const char* const end = data + size;
    while (data < end) {
        const char* stop = std::find_if(data, end, [](char c) { return c == '\n' || c == '\r'; });
        if (stop > data) {
            afterCarriageReturn_ = false;
            // room is 0 once current_ holds kLongestLine bytes, and the min keeps the subtraction
            // from wrapping.
            const std::size_t room = kLongestLine - std::min(kLongestLine, current_.size());
            current_.append(data, std::min(room, static_cast<std::size_t>(stop - data)));
        }
        if (stop == end) {
            break;
        }
        // The "\n" of a "\r\n" has ended its line already.
        if (*stop == '\r' || (*stop == '\n' && !afterCarriageReturn_)) {
            lines_.push_back(std::move(current_));
            current_.clear();
        }
        afterCarriageReturn_ = *stop == '\r';
        data = stop + 1;
    }
}

std::string LineSplitter::TakeLine() {
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

std::string LineSplitter::TakeRest() {
    std::string rest;
    rest.swap(current_);
    return rest;
}
