#include "app/DialogFolders.h"

#include <QDir>
#include <QFileDialog>
#include <string>

#include "Util/UserSettings.h"

namespace {

// Set after construction: the dialog otherwise takes the folder it was last left in during
// this run. Nothing kept (or nothing usable) leaves the dialog's own choice.
void OpenIn(QFileDialog& dialog, const std::string& folder) {
    if (!folder.empty()) {
        dialog.setDirectory(QString::fromStdString(folder));
    }
}

std::string ShownFolder(const QFileDialog& dialog) {
    return QDir::toNativeSeparators(dialog.directory().absolutePath()).toStdString();
}

}  // namespace

void OpenInLastInputDir(QFileDialog& dialog) {
    OpenIn(dialog, UserSettings::Instance().LastInputDir());
}

void RememberInputDir(const QFileDialog& dialog) {
    UserSettings::Instance().SetLastInputDir(ShownFolder(dialog));
}

void OpenInLastOutputPickDir(QFileDialog& dialog) {
    OpenIn(dialog, UserSettings::Instance().LastOutputPickDir());
}

void RememberOutputPickDir(const QFileDialog& dialog) {
    UserSettings::Instance().SetLastOutputPickDir(ShownFolder(dialog));
}
