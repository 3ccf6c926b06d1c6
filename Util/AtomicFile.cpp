#include "Util/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The rename is durable only once the folder entry itself is on disk.
void SyncFolderOf(const QString& path) {
#ifndef Q_OS_WIN
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    const QString target = QString::fromStdString(path);
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        return false;  // the destructor discards the temporary file
    }
    if (!file.commit()) {
        return false;
    }
    SyncFolderOf(target);
    return true;
}
