#include "backend/FileDownloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace TranzioBackend {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

// Closes the descriptor when the last piece of the answer that reads it is gone.
class OpenFile final {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return fd_; }

private:
    const int fd_;
};

}  // namespace

bool ServableName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool ServeFile(const std::string& folder, const std::string& name, httplib::Response& response) {
    if (!ServableName(name)) {
        return false;
    }
    // Non-blocking: opening a FIFO placed in the folder must not hang the worker.
    const int fd =
        ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    auto file = std::make_shared<OpenFile>(fd);
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return false;
    }
    response.set_content_provider(
        static_cast<std::size_t>(facts.st_size), "application/octet-stream",
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char piece[kPieceBytes];
            const ssize_t got = ::pread(file->Fd(), piece, std::min(length, sizeof piece),
                                        static_cast<off_t>(offset));
            // A file cut short while it was sent ends the connection.
            return got > 0 && sink.write(piece, static_cast<std::size_t>(got));
        });
    return true;
}

}  // namespace TranzioBackend
