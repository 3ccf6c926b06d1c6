#pragma once

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

// Takes what the code under test writes to std::cout while it lives, from any thread, so
// that the engine's console lines neither flood the test log nor swallow the test's own
// failure messages (which GoogleTest prints with printf, untouched by this).
class ConsoleCapture final : private std::streambuf {
public:
    ConsoleCapture() : saved_(std::cout.rdbuf(this)) {}
    ~ConsoleCapture() override { std::cout.rdbuf(saved_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.clear();
    }

private:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            std::lock_guard<std::mutex> lock(mutex_);
            text_.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }

    mutable std::mutex mutex_;  // guards text_
    std::string text_;
    std::streambuf* saved_;
};
