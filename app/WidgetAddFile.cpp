// Adding files: pick, probe, refuse or choose a quality, create the job; several files at
// once go on as a batch (WidgetBatchAdd.cpp).
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <iostream>

#include "Util/ByteNames.h"
#include "Util/InputFile.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/UserSettings.h"
#include "Util/VideoFiles.h"
#include "app/DialogFolders.h"
#include "app/SettingWindow1File.h"
#include "app/WaitingLoadingFile.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "job/OutputReservation.h"
#include "transcode/InputCheck.h"
#include "transcode/OutputEstimate.h"

namespace {

// Qt shows a name that is not UTF-8 with U+FFFD and then cannot find the file it shows;
// such a choice is let through here and found by its bytes (ByteNames::FromShown).
class InputFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        const auto foundByBytes = [](const QString& file) {
            return file.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(file);
        };
        if (std::any_of(files.begin(), files.end(), foundByBytes) &&
            std::all_of(files.begin(), files.end(), [&foundByBytes](const QString& file) {
                return foundByBytes(file) || QFileInfo::exists(file);
            })) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

void Widget::on_btnAdd1File_clicked() {
    LogUtil::Info("Widget::on_btnAdd1File_clicked begin.");
    std::string input;
    {
        InputFileDialog dialog(this, "", "", "");
        OpenInLastInputDir(dialog);
        dialog.setWindowTitle("打开文件");
        dialog.setNameFilter("All Video Formats(" + QString::fromStdString(VideoFiles::NamePatterns()) +
                             ");;all files (*.*)");
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return;
        }
        RememberInputDir(dialog);
        if (dialog.selectedFiles().size() > 1) {
            AddPaths(dialog.selectedFiles());
            return;
        }
        const ByteNames::Resolved chosen = ByteNames::FromShown(
            QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString());
        if (chosen.ambiguous) {
            QMessageBox::information(this, "提示", kAmbiguousNameRefusal,
                                     QMessageBox::Ok);
            return;
        }
        input = chosen.path;
    }
    AddOneFile(input);
}

void Widget::AddOneFile(const std::string& input) {
    std::cout << "inputFile:" << input << std::endl;
    LogUtil::Info("Widget::on_btnAdd1File_clicked, start loading file:" + input);

    const QString notAFile = QString::fromStdString(RefusalOfKind(KindOfInputFile(input)));
    if (!notAFile.isEmpty()) {
        QMessageBox::information(this, "提示", notAFile, QMessageBox::Ok);
        return;
    }
    WaitingLoadingFile loading(nullptr, input);
    loading.exec();
    // Closed early with Escape: the probe ends with the dialog and nothing is added.
    if (quitting_ || !loading.Probed()) {
        return;
    }

    // Files as wide as 4500 pixels are refused too: no quality level exists for them, and
    // no job may start without an encoder command.
    const std::string refusal = RefusalOf(MediaInfo::GetMediaInfo(input));
    if (!refusal.empty()) {
        QMessageBox::information(this, "提示", QString::fromStdString(refusal), QMessageBox::Ok);
        return;
    }

    LogUtil::Info("Widget::on_btnAdd1File_clicked, open setting window.");
    const std::string outputDir = UserSettings::Instance().OutputDir();
    const std::string output = manager_.GetUniqueOutputPath(outputDir, OSUtil::GetFileName(input));
    SettingWindow1File settings(nullptr, input, output, false, "", &manager_);
    settings.exec();
    if (settings.IsCancel() || quitting_) {
        return;
    }
    const std::string quality = settings.Quality();
    LogUtil::Info("Widget::on_btnAdd1File_clicked, generate job file,quality:" + quality +
                  ",isCancel:false");
    const std::string error = CreateAndListJob(input, outputDir, quality, output);
    if (!error.empty()) {
        QMessageBox::information(this, "提示", QString::fromStdString(error), QMessageBox::Ok);
        return;
    }
    LogUtil::Info("Widget::on_btnAdd1File_clicked end.");
}

std::string Widget::CreateAndListJob(const std::string& input, const std::string& outputDir,
                                     const std::string& quality, const std::string& output) {
    // The name shown may have been taken meanwhile by another program: the next free one.
    OutputReservation::Result reserved =
        OutputReservation::CreateJob(input, outputDir, quality, output);
    if (!reserved.record) {
        return reserved.error;
    }
    LogUtil::Info("Widget::on_btnAdd1File_clicked jobFile generated:" + reserved.record->GetPath());
    reserved.record->SetEstimatedSize(OutputEstimate::ForInput(input, quality));
    UIOp_AddJobToRunning(*reserved.record);
    manager_.AddJob(std::move(reserved.record));
    return "";
}
