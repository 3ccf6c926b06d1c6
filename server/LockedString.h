#pragma once

#include <mutex>
#include <string>
#include <utility>

// A text that one thread may replace while others read it.
class LockedString final {
public:
    explicit LockedString(std::string text) : text_(std::move(text)) {}
    LockedString(const LockedString&) = delete;
    LockedString& operator=(const LockedString&) = delete;

    std::string Get() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void Set(std::string text) {
        const std::lock_guard<std::mutex> lock(mutex_);
        text_ = std::move(text);
    }

private:
    mutable std::mutex mutex_;  // guards text_
    std::string text_;
};
