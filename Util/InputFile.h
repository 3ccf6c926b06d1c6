#pragma once

#include <string>

// What a path leads to, before anything is read from it: only a readable regular file is
// probed or converted (a pipe that nobody writes to would block the probe for good).
enum class InputFileKind { Readable, Missing, Folder, Pipe, Device, Unreadable, Other };

InputFileKind KindOfInputFile(const std::string& path);
// Why the path cannot be an input, in English for terminals and logs; "" when it can.
std::string InputFileProblem(const std::string& path);
