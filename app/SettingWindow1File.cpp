/*
 * Builds the quality dialog for one input. In new-job mode (mode false), the user picks from the
 * levels FFmpegCmdGenerator offers for the input, and the output resolution and size estimate
 * follow each pick. In properties mode, the job's stored output, level and fail reason are shown,
 * with the list locked. The buttons set isCancel_ and quality_, which the caller reads after
 * exec() through IsCancel and Quality. Media info for the input is fetched at construction and
 * again for each estimate.
 */
#include "app/SettingWindow1File.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <iostream>

#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "app/MyLabel.h"
#include "app/QualityDialogParts.h"
#include "job/JobManager.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "transcode/OutputEstimate.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A missing key gives an empty string, so callers need no presence checks.
std::string ValueOf(const std::map<std::string, std::string>& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}

const char* const kHelpText =
    "1.什么是<输出文件的视频质量值>?\n  指转码输出的视频文件的图像清晰程度及图像的分辨率大小, "
    "我们设定原片(原片指输入的视频文件)视频质量值为100%, 则该项可以设置的值为1%到100%, "
    "设置的该值越高, 则输出的文件图像越清晰,分辨率越高.\n\n2.什么是原片?\n  "
    "原片是指输入的视频文件, 我们设定原片的视频质量值为100%\n\n3.为什么选项中没有100%?\n  "
    "视频转码是有损转码,每次转码都会降低视频清晰度,因此无法达到100%\n\n4.为什么推荐值是95%?\n  "
    "一般来说,视频质量值设置在在95%以上时, 输出的视频文件清晰度较高,肉眼难以看出区别,"
    "而且文件体积也较小. 如果在大屏上展示, 可以尝试设置更高的视频质量值.\n\n"
    "5.怎么能让输出文件更小?\n  设置的视频质量值越低,则文件越小. 设置的视频质量值越高, "
    "则文件越大.\n\n6.为什么选项中没有低于70%的值?\n  视频质量值低于70%后,虽然文件能变的更小,"
    "但视频会出现马赛克,图像清晰度会惨不忍睹. 因此选项中仅显示部分视频质量值,同时,"
    "分辨率较低的输入文件会显示更少的可选视频质量值.\n\n7.转码会降低输出文件的视频分辨率么?\n  "
    "选择较高的视频质量值时(>90%),不会降低视频分辨率. 但选择更低的视频质量值时,"
    "会自动降低输出文件的视频分辨率. 选择的质量值越低,则输出文件的视频分辨率会越低. "
    "这儿不需要手动干预,程序会根据您选择的质量值自动选择合适的输出分辨率.";

}  // namespace

SettingWindow1File::SettingWindow1File(QWidget* parent, const std::string& inputFile,
                                       const std::string& outputFile, bool mode,
                                       const std::string& jobId, JobManager* manager)
    : QDialog(parent), mode_(mode), jobId_(jobId), inputFile_(inputFile), outputFile_(outputFile) {
    setObjectName("SettingWindow1File");
    resize(500, 250);
    setWindowTitle("编码参数设置");
    setMaximumSize(800, 600);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    // Defaults for a new job; properties mode replaces them from the stored job when it is found.
    std::string shownQuality = "95";
    std::string shownOutput = outputFile;
    std::string failReason;
    if (mode_) {
        // The passed manager if given, else the program-wide one.
        JobManager& jobs = manager != nullptr ? *manager : JobManager::Instance();
        if (const auto job = jobs.GetJob(jobId_)) {
            shownOutput = job->GetRecord()->GetOutputFile();
            shownQuality = job->GetRecord()->GetQuality();
            failReason = job->GetFailReason();
            // outputFile_ follows the job's stored output, so the estimate's parameters are built
            // for it.
            outputFile_ = shownOutput;
        }
    }
    const MediaInfoRecord info = MediaInfo::GetMediaInfo(inputFile_);
    const QString sourceResolution = Q(ValueOf(info, "Width") + "x" + ValueOf(info, "Height"));
    const QString sourceSize =
        Q(OSUtil::FileSizeFriendly(std::max<std::int64_t>(0, StringUtil::ToInt64(ValueOf(info, "FileSize")))));

    auto* inputLine = new QLineEdit("输入文件: " + Q(inputFile_), this);
    inputLine->setReadOnly(true);
    auto* outputLine = new QLineEdit("输出文件: " + Q(shownOutput), this);
    outputLine->setReadOnly(true);
    auto* qualityLabel = MakeQualityQuestion(this);

    comboBox_ = new QComboBox(this);
    std::vector<std::string> levels = FFmpegCmdGenerator::GetQualitys(inputFile_);
    // Reverse iterators sort the levels in descending string order, e.g. "95" before "90".
    std::sort(levels.rbegin(), levels.rend());
    for (const std::string& level : levels) {
        comboBox_->addItem(Q(level + "%"));
    }
    comboBox_->setFont(QualityDialogFont(18));
    comboBox_->setFixedSize(160, 50);
    if (!mode_) {
        // With at least five levels, the entry at index 4 is marked recommended and selected; with
        // fewer, the first entry stays selected and none is marked.
        if (comboBox_->count() > 4) {
            comboBox_->setItemText(4, "95%(推荐)");
            comboBox_->setCurrentIndex(4);
        }
    } else {
        // Editable so setCurrentText can show the stored level even when it is not among the
        // items; disabled so it cannot change.
        comboBox_->setEditable(true);
        comboBox_->setCurrentText(Q(shownQuality));
        comboBox_->setEnabled(false);
    }

    auto* helpLabel = new MyLabel("帮助?", this);
    helpLabel->setFont(QualityDialogFont(12, true));
    helpLabel->setFixedSize(50, 30);
    helpLabel->setStyleSheet("QLabel{color:rgb(255,151,50); font:bold;}");
    helpLabel->setCursor(Qt::PointingHandCursor);

    outputResolution_ = new QLabel(this);
    outputSize_ = new QLabel(this);
    // The first estimate uses shownQuality ("95" or the job's level), not the combo's selection,
    // and prints its details to stdout.
    ShowEstimate(shownQuality, true);

    const auto infoLabel = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setFont(QualityDialogFont(12));
        return label;
    };
    outputResolution_->setFont(QualityDialogFont(12));
    outputSize_->setFont(QualityDialogFont(12));

    // In properties mode the one button only closes; cancel is hidden.
    auto* startButton = new QPushButton(mode_ ? "关闭窗口" : "开始转码", this);
    auto* cancelButton = new QPushButton("取消", this);
    if (mode_) {
        cancelButton->setEnabled(false);
        cancelButton->hide();
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(inputLine, 0, 0, 1, 4);
    grid->addWidget(outputLine, 1, 0, 1, 4);
    grid->addWidget(qualityLabel, 2, 0, 1, 2);
    grid->addWidget(comboBox_, 2, 2);
    grid->addWidget(helpLabel, 2, 3);
    grid->addWidget(infoLabel("原分辨率:"), 3, 0);
    grid->addWidget(infoLabel(sourceResolution), 3, 1);
    grid->addWidget(infoLabel("输出分辨率:"), 3, 2);
    grid->addWidget(outputResolution_, 3, 3);
    grid->addWidget(infoLabel("原文件大小:"), 4, 0);
    grid->addWidget(infoLabel(sourceSize), 4, 1);
    grid->addWidget(infoLabel("输出文件大小(预估):"), 4, 2);
    grid->addWidget(outputSize_, 4, 3);
    grid->addWidget(startButton, 5, 2);
    grid->addWidget(cancelButton, 5, 3);
    // A job whose last run failed says why, below everything else.
    if (!failReason.empty()) {
        auto* reasonLine = new QLineEdit("失败原因: " + Q(failReason), this);
        reasonLine->setObjectName("failReason");
        reasonLine->setReadOnly(true);
        reasonLine->setToolTip(Q(failReason));
        grid->addWidget(reasonLine, 6, 0, 1, 4);
    }
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(10, 10, 10, 10);

    // Connected after the initial selection, so selecting index 4 above does not run a second
    // estimate.
    connect(comboBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnCombox1IndexChanged(comboBox_->itemText(index)); });
    connect(startButton, &QPushButton::clicked, this,
            &SettingWindow1File::custom_on_btnStartTranscoding_clicked);
    connect(cancelButton, &QPushButton::clicked, this,
            &SettingWindow1File::custom_on_btnCancel_clicked);
    connect(helpLabel, &MyLabel::clicked, this, &SettingWindow1File::slot_on_helpLabel_clicked);

    // A dialog closed another way, e.g. the title-bar button, reads as cancelled with level "95".
    quality_ = "95";
    isCancel_ = true;
}

std::int64_t SettingWindow1File::EstimateOutputSize(const std::string& durationText,
                                                    const std::string& videoBitrate,
                                                    const std::string& audioBitrate) {
    return OutputEstimate::Bytes(durationText, videoBitrate, audioBitrate);
}

void SettingWindow1File::ShowEstimate(const std::string& quality, bool printDetails) {
    const MediaInfoRecord info = MediaInfo::GetMediaInfo(inputFile_);
    // Width, height and both bit rates come from the parameters generated for this level.
    const auto params = FFmpegCmdGenerator::GetFFmpegParams(inputFile_, outputFile_, quality);
    const std::string duration = ValueOf(info, "OverallDuration");
    const std::int64_t size = EstimateOutputSize(duration, ValueOf(params, "VideoBitrate"),
                                                 ValueOf(params, "AudioBitrate"));
    const std::string sizeText = OSUtil::FileSizeFriendly(size);
    if (printDetails) {
        std::cout << "video_bitrate:" << ValueOf(params, "VideoBitrate") << "\n"
                  << "audio_bitrate:" << ValueOf(params, "AudioBitrate") << "\n"
                  << "input_duration_d:" << StringUtil::ToDouble(duration) << "\n"
                  << "audio_bitrate_i:" << StringUtil::ToInt(ValueOf(params, "AudioBitrate")) << "\n"
                  << "video_bitrate_i:" << StringUtil::ToInt(ValueOf(params, "VideoBitrate")) << "\n"
                  << "output_file_size:" << size << "\n"
                  << "output_file_size_s:" << sizeText << std::endl;
    }
    outputResolution_->setText(Q(ValueOf(params, "Width") + "x" + ValueOf(params, "Height")));
    outputSize_->setText(Q(sizeText));
}

// Only the first two characters are kept, e.g. "95%(推荐)" gives "95".
std::string SettingWindow1File::Quality() const { return quality_.substr(0, 2); }

void SettingWindow1File::custom_on_btnStartTranscoding_clicked() {
    // In properties mode start only closes, and isCancel_ stays true.
    if (!mode_) {
        isCancel_ = false;
        // Stores the combo's whole text, e.g. "95%(推荐)"; Quality() trims it.
        quality_ = comboBox_->currentText().toStdString();
    }
    close();
}

void SettingWindow1File::custom_on_btnCancel_clicked() {
    std::cout << "custom_on_btnCancel_clicked" << std::endl;
    isCancel_ = true;
    close();
}

void SettingWindow1File::OnCombox1IndexChanged(QString text) {
    const std::string utf8 = text.toStdString();
    std::cout << "OnCombox1IndexChanged:" << utf8 << std::endl;
    // The level is the first two characters, e.g. "90%" gives "90".
    const std::string quality = utf8.substr(0, 2);
    std::cout << "OnCombox1IndexChanged,quality" << quality << std::endl;
    ShowEstimate(quality, false);
}

void SettingWindow1File::slot_on_helpLabel_clicked() { ShowHelp(this); }

// Static, so it needs only a parent for the box.
void SettingWindow1File::ShowHelp(QWidget* parent) {
    QMessageBox::information(parent, "帮助", kHelpText, QMessageBox::Ok);
}
