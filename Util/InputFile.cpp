/*
 * Sorts a path by its file status into missing, folder, pipe, device, other or regular, and tests
 * a regular file further by opening it for reading, so a file that exists but cannot be read is
 * told apart. InputFileProblem turns each kind into a short English reason, empty for a readable
 * file.
 */
#include "Util/InputFile.h"

#include <filesystem>
#include <fstream>

#include "Util/Platform.h"

InputFileKind KindOfInputFile(const std::string& path) {
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing; a status that
    // cannot be read falls to the default case, where a set error gives Unreadable rather than
    // Other.
    const std::filesystem::file_status status = std::filesystem::status(Platform::FsPath(path), error);
    switch (status.type()) {
        case std::filesystem::file_type::not_found:
            return InputFileKind::Missing;
        case std::filesystem::file_type::regular:
            break;
        case std::filesystem::file_type::directory:
            return InputFileKind::Folder;
        case std::filesystem::file_type::fifo:
        case std::filesystem::file_type::socket:
            return InputFileKind::Pipe;
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character:
            return InputFileKind::Device;
        default:
            return error ? InputFileKind::Unreadable : InputFileKind::Other;
    }
    // Opening is the readability test: a regular file that exists but cannot be opened, for
    // example for lack of permission, counts as Unreadable.
    const std::ifstream file(Platform::FsPath(path), std::ios::binary);
    return file.is_open() ? InputFileKind::Readable : InputFileKind::Unreadable;
}

std::string InputFileProblem(const std::string& path) {
    switch (KindOfInputFile(path)) {
        case InputFileKind::Readable:
            return "";
        case InputFileKind::Missing:
            return "no such file";
        case InputFileKind::Folder:
            return "is a folder, not a file";
        case InputFileKind::Pipe:
            return "is a pipe, not a file";
        case InputFileKind::Device:
            return "is a device, not a file";
        case InputFileKind::Unreadable:
            return "cannot be read (permission denied)";
        case InputFileKind::Other:
            break;
    }
    return "is not a file";
}
