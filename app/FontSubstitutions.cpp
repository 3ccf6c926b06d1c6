/*
 * Maps the Windows font families the windows ask for onto installed CJK faces, but only when those
 * families are absent.
 */
#include "app/FontSubstitutions.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace {

struct Substitution {
    const char* family;
    QStringList faces;  // the first installed one is used
};

}  // namespace

void InstallFontSubstitutions() {
    const Substitution substitutions[] = {
        {"SimSun", {"Noto Serif CJK SC", "Source Han Serif SC", "AR PL UMing CN"}},
        {"微软雅黑", {"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei"}},
    };
    const QStringList installed = QFontDatabase().families();
    for (const Substitution& substitution : substitutions) {
        const QString family = QString::fromUtf8(substitution.family);
        // A family that is installed, matched without regard to case, keeps its real face.
        if (!installed.contains(family, Qt::CaseInsensitive)) {
            QFont::insertSubstitutions(family, substitution.faces);
        }
    }
}
