#pragma once

#include <QDialog>
#include <QString>
#include <string>

class JobManager;
class QComboBox;
class QLabel;

// The quality dialog: input and output, the offered quality levels and, for the chosen
// level, the output resolution and an estimated output size. In properties mode it shows
// an existing job read-only.
class SettingWindow1File final : public QDialog {
    Q_OBJECT

public:
    // manager: where the job of properties mode is looked up (the program's own by default).
    SettingWindow1File(QWidget* parent, const std::string& inputFile,
                       const std::string& outputFile, bool mode, const std::string& jobId,
                       JobManager* manager = nullptr);

    // The chosen level, two characters ("95"); read after exec().
    std::string Quality() const;
    bool IsCancel() const { return isCancel_; }

    // Bytes of the output at the parameters' bit rates over the input's duration.
    static std::int64_t EstimateOutputSize(const std::string& durationText,
                                           const std::string& videoBitrate,
                                           const std::string& audioBitrate);
    // The help box on the quality levels.
    static void ShowHelp(QWidget* parent);

public slots:
    void custom_on_btnStartTranscoding_clicked();
    void custom_on_btnCancel_clicked();
    void OnCombox1IndexChanged(QString text);
    void slot_on_helpLabel_clicked();

private:
    // Output resolution and estimated size for a level.
    void ShowEstimate(const std::string& quality, bool printDetails);

    bool mode_;
    std::string jobId_;
    QComboBox* comboBox_ = nullptr;
    QLabel* outputResolution_ = nullptr;
    QLabel* outputSize_ = nullptr;
    std::string quality_ = "95";
    bool isCancel_ = true;
    std::string inputFile_;
    std::string outputFile_;
};
