/*
 * Makes small test media on demand by running the bundled encoder on lavfi test sources, one
 * recipe per file name. Each path made is cached for the rest of the program, so repeated requests
 * reuse the file. Make holds one mutex for the whole lookup and build, so threads asking for any
 * file wait in turn. CopyAs builds the source first and then copies it under another name.
 */
#include "support/MediaFactory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Util/Platform.h"
#include "support/TestEnvironment.h"

namespace {

using Steps = std::vector<QStringList>;

QString Folder() {
    const QString folder = TestEnvironment::Folder() + "/media";
    QDir().mkpath(folder);
    return folder;
}

// The encoder program sits in a bin folder beside the test executable.
QString Encoder() {
    return QString::fromStdString(Platform::ExecutableDir()) + "/bin/encoder";
}

// Prints only errors and overwrites an output that exists.
const QStringList kQuiet = {"-v", "error", "-y"};

QStringList Lavfi(const QString& source) { return {"-f", "lavfi", "-i", source}; }

// The encoder runs that make each file; "%o" is the output, "%t" a temporary file.
Steps StepsFor(const QString& name) {
    const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast"};
    // -qp 0 makes x264 encode without loss.
    const QStringList lossless = {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"};
    if (name == "av.mp4") {
        return {Lavfi("testsrc2=s=640x360:r=25:d=0.5") + Lavfi("sine=d=0.5") + h264 +
                QStringList{"-c:a", "aac", "%o"}};
    }
    if (name == "long.mp4") {
        return {Lavfi("testsrc2=s=1280x720:r=25:d=30") + Lavfi("sine=d=30") + h264 +
                QStringList{"-c:a", "aac", "%o"}};
    }
    if (name == "faststart.mp4") {
        return {Lavfi("testsrc2=s=640x360:r=25:d=4") + Lavfi("sine=d=4") + h264 +
                QStringList{"-c:a", "aac", "-movflags", "+faststart", "%o"}};
    }
    if (name == "audio.m4a") {
        return {Lavfi("sine=d=0.5") + QStringList{"-c:a", "aac", "%o"}};
    }
    if (name == "cover.mp3") {
        return {Lavfi("sine=d=0.5") + Lavfi("color=red:s=300x300:d=0.04") +
                QStringList{"-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                            "-frames:v", "1", "-disposition:v", "attached_pic", "%o"}};
    }
    if (name == "rotated.mp4") {
        // Two runs: encode to a temporary file, then copy the streams into the output with
        // rotation metadata.
        return {Lavfi("testsrc2=s=640x360:r=25:d=0.5") + h264 + QStringList{"-f", "mp4", "%t"},
                {"-i", "%t", "-c", "copy", "-metadata:s:v:0", "rotate=270", "%o"}};
    }
    if (name == "ten.mp4") {
        return {Lavfi("testsrc2=s=640x360:r=25:d=0.5") + h264 +
                QStringList{"-pix_fmt", "yuv420p10le", "%o"}};
    }
    if (name == "na.mkv") {
        return {Lavfi("testsrc2=s=640x360:r=25:d=0.5") + Lavfi("sine=d=0.5") +
                QStringList{"-c:v", "mpeg4", "-c:a", "libvorbis", "-f", "matroska", "%o"}};
    }
    if (name == "ntsc.mp4") {
        return {Lavfi("testsrc2=s=640x360:r=30000/1001:d=0.5") + h264 + QStringList{"%o"}};
    }
    if (name == "portrait.mp4") {
        return {Lavfi("testsrc2=s=1080x1920:r=25:d=0.2") + h264 + QStringList{"%o"}};
    }
    if (name == "fullhd.mp4") {
        return {Lavfi("testsrc2=s=1920x1080:r=25:d=1") + Lavfi("anoisesrc=d=1") + lossless +
                QStringList{"-c:a", "aac", "-b:a", "192k", "%o"}};
    }
    if (name == "wide.mp4") {
        return {Lavfi("testsrc2=s=1920x800:r=25:d=0.5") + Lavfi("anoisesrc=d=0.5") + lossless +
                QStringList{"-c:a", "aac", "-b:a", "192k", "%o"}};
    }
    // The width is taken from the name: "w481.mkv" has 8 characters, and mid(1, 8 - 5) gives
    // "481".
    if (name.startsWith("w") && name.endsWith(".mkv")) {
        const QString width = name.mid(1, name.size() - 5);
        // The sources round odd sizes down, so scale to the exact width in 4:4:4.
        return {Lavfi("color=c=blue:s=480x16:r=25") +
                QStringList{"-frames:v", "1", "-vf", "scale=" + width + ":16,format=yuv444p",
                            "-c:v", "ffv1", "%o"}};
    }
    // Any other name has no recipe and throws.
    throw std::invalid_argument("no recipe for test media " + name.toStdString());
}

void Run(QStringList arguments, const QString& output, const QString& temporary) {
    arguments.replaceInStrings("%o", output);
    arguments.replaceInStrings("%t", temporary);
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(Encoder(), kQuiet + arguments);
    // Throws with the merged encoder output when the run times out after 120 seconds or exits with
    // an error.
    if (!encoder.waitForFinished(120000) || encoder.exitCode() != 0) {
        throw std::runtime_error("making test media failed: " +
                                 encoder.readAll().toStdString());
    }
}

std::mutex madeMutex;  // guards made
std::map<QString, QString> made;

}  // namespace

std::string MediaFactory::Make(const std::string& name) {
    const QString key = QString::fromStdString(name);
    std::lock_guard<std::mutex> lock(madeMutex);
    // A cached name returns its path without checking that the file still exists.
    if (const auto found = made.find(key); found != made.end()) {
        return found->second.toStdString();
    }
    const QString path = Folder() + "/" + key;
    // The plain text file needs no encoder.
    if (key == "text.txt") {
        QFile text(path);
        text.open(QIODevice::WriteOnly);
        text.write("This is not a video.\n");
    } else {
        for (const QStringList& step : StepsFor(key)) {
            // Every step gets the same temporary path, which is removed once all steps are done.
            Run(step, path, path + ".part");
        }
        QFile::remove(path + ".part");
    }
    made[key] = path;
    return path.toStdString();
}

std::string MediaFactory::CopyAs(const std::string& name, const std::string& copyName) {
    const QString source = QString::fromStdString(Make(name));
    const QString copy = Folder() + "/" + QString::fromStdString(copyName);
    // The old copy is removed first because QFile::copy does not overwrite. The copy is not
    // cached, so each call makes it again.
    QFile::remove(copy);
    QFile::copy(source, copy);
    return copy.toStdString();
}
