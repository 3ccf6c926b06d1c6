/*
 * Builds the full path of a named picture inside the "icon" folder under the program's folder.
 */
#include "app/AppResources.h"

#include "Util/OSUtil.h"

namespace AppResources {

QString Picture(const QString& name) {
    return QString::fromStdString(OSUtil::JoinPath(OSUtil::JoinPath(OSUtil::GetAppDirPath(), "icon"),
                                                   name.toStdString()));
}

}  // namespace AppResources
