#pragma once

#include <string>

// Whole-file text reading and writing. Files are UTF-8 with a byte-order mark.
class TxtUtil final {
public:
    // The text after the byte-order mark (when the file has one) up to the first NUL byte;
    // "" for a missing file.
    static std::string ReadAll(const std::string& path);

    // Byte-order mark, then the text up to its first NUL byte. The file is replaced
    // atomically: a crash or power cut leaves either the old or the new content, never a
    // truncated file. A file that cannot be written is left alone.
    static bool WriteAll(const std::string& path, const std::string& text);

    // One empty line; prints "Open file failed:<path>" when the file cannot be written.
    static void CreateLineFile(const std::string& path);
};
