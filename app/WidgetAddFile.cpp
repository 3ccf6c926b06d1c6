// Adding one file: pick, probe, refuse or choose a quality, create the job.
#include <QFileDialog>
#include <QMessageBox>
#include <iostream>

#include "Util/ByteNames.h"
#include "Util/InputFile.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/UserSettings.h"
#include "app/SettingWindow1File.h"
#include "app/WaitingLoadingFile.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "job/OutputReservation.h"
#include "transcode/InputCheck.h"

namespace {

// Qt shows a name that is not UTF-8 with U+FFFD and then cannot find the file it shows;
// such a choice is let through here and found by its bytes (ByteNames::FromShown).
class InputFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && files.first().contains(QChar(QChar::ReplacementCharacter)) &&
            !QFileInfo::exists(files.first())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

// What the user is told of a path that is no readable file; "" for one that is.
QString NotAFileMessage(InputFileKind kind) {
    switch (kind) {
        case InputFileKind::Readable:
            return "";
        case InputFileKind::Missing:
            return "文件不存在!";
        case InputFileKind::Folder:
            return "这是一个文件夹, 不是文件!";
        case InputFileKind::Pipe:
            return "这是一个管道, 不是文件!";
        case InputFileKind::Device:
            return "这是一个设备, 不是文件!";
        case InputFileKind::Unreadable:
            return "没有权限读取这个文件!";
        case InputFileKind::Other:
            break;
    }
    return "这不是一个文件!";
}

}  // namespace

void Widget::on_btnAdd1File_clicked() {
    LogUtil::Info("Widget::on_btnAdd1File_clicked begin.");
    std::string input;
    {
        InputFileDialog dialog(this, "", "", "");
        dialog.setWindowTitle("打开文件");
        dialog.setNameFilter(
            "All Video Formats(*.avi *.mp4 *.mkv *.wmv *.ts *.rm *.rmvb *.mpg *.mpeg *.3gp "
            "*.3g2 *.asf *.divx *.flv *.m2ts *.mov *.m4v *.mtv *.ogg *.rv *.dat *.swf);;all "
            "files (*.*)");
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return;
        }
        const ByteNames::Resolved chosen = ByteNames::FromShown(
            QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString());
        if (chosen.ambiguous) {
            QMessageBox::information(this, "提示", "有多个文件显示为这个名称, 请改名后再添加!",
                                     QMessageBox::Ok);
            return;
        }
        input = chosen.path;
    }
    std::cout << "inputFile:" << input << std::endl;
    LogUtil::Info("Widget::on_btnAdd1File_clicked, start loading file:" + input);

    const QString notAFile = NotAFileMessage(KindOfInputFile(input));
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
    // The name shown may have been taken meanwhile by another program: the next free one.
    OutputReservation::Result reserved =
        OutputReservation::CreateJob(input, outputDir, quality, output);
    if (!reserved.record) {
        QMessageBox::information(this, "提示", QString::fromStdString(reserved.error),
                                 QMessageBox::Ok);
        return;
    }
    LogUtil::Info("Widget::on_btnAdd1File_clicked jobFile generated:" + reserved.record->GetPath());
    UIOp_AddJobToRunning(*reserved.record);
    manager_.AddJob(std::move(reserved.record));
    LogUtil::Info("Widget::on_btnAdd1File_clicked end.");
}
