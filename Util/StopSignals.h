#pragma once

#include <functional>

// Termination requests (Ctrl-C, SIGTERM at log-out or power-off, SIGHUP when the terminal
// closes) are taken by a thread of their own, so that the program can stop its jobs in
// order and flush its log instead of dying with encoders running.
namespace StopSignals {

// Blocks the requests in the calling thread and in every thread it starts later. Call it
// first thing in main, before any other thread exists.
void Block();

// Starts the watching thread. The first request calls onFirst (on the watching thread); a
// second one calls onSecond there and ends the program at once with exitCode.
void Watch(std::function<void()> onFirst, std::function<void()> onSecond, int exitCode);

}  // namespace StopSignals
