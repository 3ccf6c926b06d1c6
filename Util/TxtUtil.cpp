/*
 * Reads and writes whole text files: the UTF-8 byte-order mark is added on write and removed on
 * read, and writes go through WriteFileAtomically.
 */
#include "Util/TxtUtil.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Util/AtomicFile.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const std::size_t kByteOrderMarkSize = 3;

std::string UpToFirstNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string TxtUtil::ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return "";
    }
    // Read in binary mode, so line endings and the mark arrive byte for byte.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Files written here start with the mark; files edited elsewhere may not.
    if (content.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0) {
        content.erase(0, kByteOrderMarkSize);
    }
    // Text is cut at the first NUL both here and in WriteAll, so a write followed by a read gives
    // back the same string.
    return UpToFirstNul(content);
}

bool TxtUtil::WriteAll(const std::string& path, const std::string& text) {
    return WriteFileAtomically(path, kByteOrderMark + UpToFirstNul(text));
}

void TxtUtil::CreateLineFile(const std::string& path) {
    // A failure is only printed; the caller gets no result.
    if (!WriteFileAtomically(path, "\n")) {
        std::cout << "Open file failed:" << path << std::endl;
    }
}
