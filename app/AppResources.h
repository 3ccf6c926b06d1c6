#pragma once

#include <QString>

namespace AppResources {
// A picture of the "icon" folder beside the program, whatever the working folder.
QString Picture(const QString& name);
}  // namespace AppResources
