#pragma once

#include <functional>

// Termination requests (Ctrl-C, SIGTERM at log-out or power-off, SIGHUP when the terminal
// closes) are taken by a thread of their own, so that the program can stop its jobs in
// order and flush its log instead of dying with encoders running. The signals are caught,
// not blocked: programs started later (the encoder, a file manager) begin with the
// default handling of every signal.
namespace StopSignals {

// Starts watching. The first request calls onFirst (on the watching thread); a second one
// calls onSecond there and ends the program at once with exitCode. Call once per process.
void Watch(std::function<void()> onFirst, std::function<void()> onSecond, int exitCode);

}  // namespace StopSignals
