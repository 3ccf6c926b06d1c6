#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

// The quality dialog for several new files at once: the levels every one of them offers,
// and the estimated size of all outputs together for the selected level.
class BatchQualityDialog final : public QDialog {
    Q_OBJECT

public:
    // inputs: probed files that are all accepted.
    BatchQualityDialog(QWidget* parent, std::vector<std::string> inputs,
                       const std::string& outputDir);

    // The chosen level, two characters ("95"); read after exec().
    std::string Quality() const;
    bool IsCancel() const { return isCancel_; }

private:
    void ShowEstimate(const QString& levelText);

    std::vector<std::string> inputs_;
    QComboBox* comboBox_ = nullptr;
    QLabel* outputSize_ = nullptr;
    std::string quality_ = "95";
    bool isCancel_ = true;
};
