/*
 * Returns only what was logged after the watch was made. It does this by joining every TZ*.log
 * file of the workspace in name order and cutting at the length saved on creation. This holds
 * while files only grow and new ones sort after old ones.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <string>

#include "Util/LogUtil.h"
#include "Util/Workspace.h"

// What the program logged (every "TZ*.log" file of the workspace) from the watch's creation
// on.
class LogWatch final {
public:
    LogWatch() : from_(AllText().size()) {}
    std::string Text() const { return AllText().substr(from_); }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

    static std::string AllText() {
        // Flushed first, so lines still buffered are counted.
        LogUtil::Flush();
        const QDir folder(QString::fromStdString(Workspace::AppLogsDir()));
        std::string text;
        for (const QString& name : folder.entryList({"TZ*.log"}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                text += file.readAll().toStdString();
            }
        }
        return text;
    }

private:
    std::size_t from_;
};
