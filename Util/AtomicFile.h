#pragma once

#include <string>

// Replaces the file at path with bytes: a temporary file in the same folder is written,
// flushed to disk and renamed over the target. Returns false (and leaves the target as it
// was) when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
