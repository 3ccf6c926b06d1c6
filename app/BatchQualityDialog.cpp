/*
 * Builds the quality dialog for a batch of inputs. It sums the probed source sizes, lists the
 * levels the batch plan offers for every input from highest to lowest, and refreshes the total
 * output estimate whenever the level changes. The start button stores the chosen item text and
 * clears the cancel flag before closing; cancel and the close button leave the flag set. Callers
 * read IsCancel and Quality after exec returns.
 */
#include "app/BatchQualityDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "app/MyLabel.h"
#include "app/QualityDialogParts.h"
#include "app/SettingWindow1File.h"
#include "transcode/BatchPlan.h"
#include "transcode/OutputEstimate.h"

namespace {

QString SizeText(std::int64_t bytes) {
    return QString::fromStdString(OSUtil::FileSizeFriendly(bytes));
}

// The level that gets the "(推荐)" mark and is preselected. If the batch lacks it, the combo keeps
// its first, highest entry.
const char* const kRecommended = "95";

}  // namespace

BatchQualityDialog::BatchQualityDialog(QWidget* parent, std::vector<std::string> inputs,
                                       const std::string& outputDir)
    : QDialog(parent), inputs_(std::move(inputs)) {
    setObjectName("BatchQualityDialog");
    resize(500, 250);
    setWindowTitle("编码参数设置");
    setMaximumSize(800, 600);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    // A file without a FileSize entry adds nothing, and a negative parsed size is clamped to zero.
    std::int64_t sourceBytes = 0;
    for (const std::string& input : inputs_) {
        const MediaInfoRecord info = MediaInfo::GetMediaInfo(input);
        const auto size = info.find("FileSize");
        if (size != info.end()) {
            sourceBytes += std::max<std::int64_t>(0, StringUtil::ToInt64(size->second));
        }
    }

    auto* inputLine = new QLineEdit(QString("输入文件: 共 %1 个文件").arg(inputs_.size()), this);
    inputLine->setReadOnly(true);
    auto* outputLine = new QLineEdit("输出目录: " + QString::fromStdString(outputDir), this);
    outputLine->setReadOnly(true);
    auto* qualityLabel = MakeQualityQuestion(this);

    comboBox_ = new QComboBox(this);
    std::vector<std::string> levels = BatchPlan::CommonLevels(inputs_);
    // Reverse string order puts the highest level first. As strings, "95" comes before "90".
    std::sort(levels.rbegin(), levels.rend());
    for (const std::string& level : levels) {
        const bool recommended = level == kRecommended;
        // Items read like "95%(推荐)" or "90%", which is why readers of the text keep only its first
        // two characters as the level.
        comboBox_->addItem(QString::fromStdString(level) + (recommended ? "%(推荐)" : "%"));
        if (recommended) {
            comboBox_->setCurrentIndex(comboBox_->count() - 1);
        }
    }
    comboBox_->setFont(QualityDialogFont(18));
    comboBox_->setFixedSize(160, 50);

    auto* helpLabel = new MyLabel("帮助?", this);
    helpLabel->setFont(QualityDialogFont(12, true));
    helpLabel->setFixedSize(50, 30);
    helpLabel->setStyleSheet("QLabel{color:rgb(255,151,50); font:bold;}");
    helpLabel->setCursor(Qt::PointingHandCursor);

    const auto infoLabel = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setFont(QualityDialogFont(12));
        return label;
    };
    outputSize_ = infoLabel("");
    outputSize_->setObjectName("totalEstimate");
    // The label needs its first text here, because the index changes made while the combo was
    // filled came before the connection below existed.
    ShowEstimate(comboBox_->currentText());

    auto* startButton = new QPushButton("开始转码", this);
    auto* cancelButton = new QPushButton("取消", this);
    // With no common level the combo stays empty, and only cancel is left.
    startButton->setEnabled(comboBox_->count() > 0);

    auto* grid = new QGridLayout(this);
    grid->addWidget(inputLine, 0, 0, 1, 4);
    grid->addWidget(outputLine, 1, 0, 1, 4);
    grid->addWidget(qualityLabel, 2, 0, 1, 2);
    grid->addWidget(comboBox_, 2, 2);
    grid->addWidget(helpLabel, 2, 3);
    grid->addWidget(infoLabel("原文件总大小:"), 3, 0);
    grid->addWidget(infoLabel(SizeText(sourceBytes)), 3, 1);
    grid->addWidget(infoLabel("输出总大小(预估):"), 3, 2);
    grid->addWidget(outputSize_, 3, 3);
    grid->addWidget(startButton, 4, 2);
    grid->addWidget(cancelButton, 4, 3);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(10, 10, 10, 10);

    connect(comboBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { ShowEstimate(comboBox_->itemText(index)); });
    // quality_ keeps the whole item text, such as "95%(推荐)"; Quality cuts it down later.
    connect(startButton, &QPushButton::clicked, this, [this] {
        isCancel_ = false;
        quality_ = comboBox_->currentText().toStdString();
        close();
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        isCancel_ = true;
        close();
    });
    connect(helpLabel, &MyLabel::clicked, this, [this] { SettingWindow1File::ShowHelp(this); });
}

std::string BatchQualityDialog::Quality() const {
    // For example, "95%(推荐)" gives "95". Before start is pressed, this returns the default "95".
    return quality_.substr(0, 2);
}

void BatchQualityDialog::ShowEstimate(const QString& levelText) {
    // This makes the same two-character cut as Quality, so the estimate matches the level that
    // would be returned. An empty combo gives an empty level.
    const std::string level = levelText.toStdString().substr(0, 2);
    outputSize_->setText(SizeText(OutputEstimate::Total(inputs_, level)));
}
