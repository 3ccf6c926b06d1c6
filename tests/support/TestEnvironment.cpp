/*
 * Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR at subfolders of one temporary folder,
 * made once per process by the first Isolate call. Folder needs that call to have happened.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "Util/Platform.h"

namespace {
QTemporaryDir* folder = nullptr;
}

void TestEnvironment::Isolate() {
    if (folder != nullptr) {
        return;
    }
    // The system temp path is read here, before TMPDIR is replaced below.
    folder = new QTemporaryDir(QDir::tempPath() + "/tranzio-test-XXXXXX");
    const QByteArray root = folder->path().toUtf8();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
        const QByteArray value = root + "/" + QByteArray(name).toLower();
        QDir().mkpath(QString::fromUtf8(value));
        qputenv(name, value);
    }
    // The temporary folder, and everything the tests put in it, goes when the process exits
    // normally.
    std::atexit([] { delete folder; });
}

QString TestEnvironment::Folder() { return folder->path(); }

QString TestEnvironment::BuiltProgram(const QString& name) {
    return QString::fromStdString(Platform::ExecutableDir()) + "/" + name;
}
