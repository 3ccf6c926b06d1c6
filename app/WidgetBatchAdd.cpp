// Adding many files at once: several chosen in the add dialog, a folder, or files and
// folders dropped on the window. They are probed together, the refused ones are told in one
// box, and one quality applies to all.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <set>

#include "Util/ByteNames.h"
#include "Util/InputFile.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/UserSettings.h"
#include "Util/VideoFiles.h"
#include "app/BatchQualityDialog.h"
#include "app/DialogFolders.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "transcode/InputCheck.h"

namespace {

// More refused files than this are counted rather than named, so that the box fits.
const std::size_t kMostRefusalLines = 20;
// Making job files (each one flushed to disk) gives the event loop a turn this often.
const qint64 kJobSliceMs = 30;

// Probes the files on up to one thread per core behind one progress dialog; false when the
// user cancelled it, which ends the probes still running and starts no more.
bool ProbeAll(QWidget* parent, const std::vector<std::string>& paths) {
    // Precondition: paths must not be empty. With no paths no task would ever call accept(), so
    // exec() below would wait for a cancel; AddMany skips this call when nothing is readable. For
    // 5 paths the bar runs from 0 to 5.
    const int total = static_cast<int>(paths.size());
    QProgressDialog dialog(parent);
    dialog.setWindowTitle("添加文件");
    dialog.setCancelButtonText("取消");
    dialog.setRange(0, total);
    // With both turned off the dialog neither hides nor resets when the value reaches the maximum,
    // so it stays open until the last queued count calls accept().
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(360);
    const auto showDone = [&dialog, total](int done) {
        dialog.setLabelText(QString("正在读取视频信息... %1/%2").arg(done).arg(total));
        dialog.setValue(done);
    };
    showDone(0);

    // done is only read and written on the GUI thread, through the queued calls below. cancel is
    // read by the worker threads and the probes, so it is atomic.
    int done = 0;
    std::atomic<bool> cancel{false};
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (const std::string& path : paths) {
        // Each task captures references to locals of this frame (dialog, done, cancel, showDone),
        // so the pool must be drained before this function returns.
        pool.start([&dialog, &done, &cancel, &showDone, total, path] {
            if (!cancel) {
                MediaInfo::GetMediaInfo(path, &cancel);
            }
            // Each task posts one count even when it skipped its probe, so that done still climbs
            // towards total. The count and the progress display run on the dialog's thread, never
            // on the worker's.
            QMetaObject::invokeMethod(
                &dialog,
                [&dialog, &done, &showDone, total] {
                    // Counted first: showing it may run the next of these from within.
                    const bool all = ++done == total;
                    showDone(done);
                    if (all) {
                        dialog.accept();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    // Returns either after the last count accepts the dialog or when the user cancels it.
    dialog.exec();
    // Read before cancel is set. A cancel leaves done below total, for example 3 of 5, so the
    // result is false.
    const bool probed = done == total;
    // Set after exec so that probes still running can see it and stop, and tasks not yet started
    // skip their probe.
    cancel = true;
    // clear() drops the tasks that have not started. waitForDone() blocks until the running ones
    // finish, because they still use this frame's locals.
    pool.clear();
    pool.waitForDone();
    return probed;
}

// Whether the video files of subfolders are wanted too.
bool AskForSubfolders(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, "提示",
                    "文件夹中还有子文件夹, 是否也添加其中的视频文件?", QMessageBox::NoButton,
                    parent);
    QPushButton* deeper = box.addButton("包含子文件夹", QMessageBox::YesRole);
    // The second button is also the escape button, so closing the box with Escape counts as "only
    // this folder".
    box.setEscapeButton(box.addButton("仅此文件夹", QMessageBox::NoRole));
    box.exec();
    // Any way of closing the box other than the first button gives false.
    return box.clickedButton() == deeper;
}

}  // namespace

// The button is a child of the window, which owns it. Accepting drops is what lets dragEnterEvent
// and dropEvent below receive anything.
void Widget::BuildBatchAdd() {
    auto* addFolder = new QPushButton("添加文件夹", this);
    addFolder->setObjectName("btnAddFolder");
    addFolder->setGeometry(115, 10, 100, 30);
    connect(addFolder, &QPushButton::clicked, this, &Widget::on_btnAddFolder_clicked);
    setAcceptDrops(true);
}

void Widget::on_btnAddFolder_clicked() {
    LogUtil::Info("Widget::on_btnAddFolder_clicked begin.");
    QFileDialog dialog(this, "", "", "");
    OpenInLastInputDir(dialog);
    dialog.setWindowTitle("选择文件夹");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // The folder is remembered only once the dialog has been accepted with a selection.
    RememberInputDir(dialog);
    AddPaths(dialog.selectedFiles());
}

// Each shown path is resolved to its bytes and sorted into folders, files or refusals. Folders are
// expanded and duplicates removed, then the work is routed: nothing found gives a message, exactly
// one file with no refusals goes through AddOneFile and its own quality window, and anything else
// goes to AddMany.
void Widget::AddPaths(const QStringList& shownPaths) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<BatchPlan::RefusedFile> refused;
    for (const QString& shown : shownPaths) {
        const std::string native = QDir::toNativeSeparators(shown).toStdString();
        const ByteNames::Resolved chosen = ByteNames::FromShown(native);
        if (chosen.ambiguous) {
            // Kept under its native shown form, since no path was resolved for it.
            refused.push_back({native, kAmbiguousNameRefusal});
        } else if (KindOfInputFile(chosen.path) == InputFileKind::Folder) {
            folders.push_back(chosen.path);
        } else {
            files.push_back(chosen.path);
        }
    }
    // Short-circuit: the question is asked only if some chosen folder has subfolders, and the one
    // answer applies to every folder.
    const bool withSubfolders =
        std::any_of(folders.begin(), folders.end(), VideoFiles::HasSubfolders) &&
        AskForSubfolders(this);
    for (const std::string& folder : folders) {
        const std::vector<std::string> found = VideoFiles::List(folder, withSubfolders);
        files.insert(files.end(), found.begin(), found.end());
    }
    // A file both chosen and in a chosen folder is added once.
    std::set<std::string> seen;
    // The set keeps the first occurrence and the order: [a, b, a] becomes [a, b].
    files.erase(
        std::remove_if(files.begin(), files.end(),
                       [&seen](const std::string& file) { return !seen.insert(file).second; }),
        files.end());
    LogUtil::Info("Widget::AddPaths, files:" + std::to_string(files.size()) +
                  ",folders:" + std::to_string(folders.size()));
    // Example: an empty files list with one ambiguous name still goes to AddMany, which skips
    // probing and shows only the refusal box.
    if (files.empty() && refused.empty()) {
        QMessageBox::information(this, "提示", "没有找到视频文件!", QMessageBox::Ok);
    } else if (files.size() == 1 && refused.empty()) {
        AddOneFile(files.front());
    } else {
        AddMany(files, std::move(refused));
    }
}

// refused is taken by value and grows in three stages: kind refusals, probe refusals and
// job-creation errors. All of them are shown together in one box.
void Widget::AddMany(const std::vector<std::string>& inputs,
                     std::vector<BatchPlan::RefusedFile> refused) {
    LogUtil::Info("Widget::AddMany begin, files:" + std::to_string(inputs.size()));
    std::vector<std::string> readable;
    for (const std::string& input : inputs) {
        // Checked before probing, so only readable inputs reach the thread pool.
        const std::string notAFile = RefusalOfKind(KindOfInputFile(input));
        if (notAFile.empty()) {
            readable.push_back(input);
        } else {
            refused.push_back({input, notAFile});
        }
    }
    if (!readable.empty() && !ProbeAll(this, readable)) {
        LogUtil::Info("Widget::AddMany, probing cancelled.");
        return;
    }
    // The window may have begun closing during the modal progress loop.
    if (quitting_) {
        return;
    }
    std::vector<std::pair<std::string, MediaInfoRecord>> probed;
    for (const std::string& input : readable) {
        probed.emplace_back(input, MediaInfo::GetMediaInfo(input));
    }
    // The refusals from the probe results are added after the earlier kind refusals.
    BatchPlan::Split split = BatchPlan::SplitProbed(probed);
    refused.insert(refused.end(), split.refused.begin(), split.refused.end());
    // refused is captured by reference, so the box also shows the job errors added in the loop
    // below.
    const auto tellRefused = [this, &refused] {
        if (!refused.empty()) {
            QMessageBox::information(
                this, "提示",
                QString::fromStdString(BatchPlan::RefusalSummary(refused, kMostRefusalLines)),
                QMessageBox::Ok);
        }
    };
    if (split.accepted.empty()) {
        tellRefused();
        return;
    }

    const std::string outputDir = UserSettings::Instance().OutputDir();
    BatchQualityDialog settings(this, split.accepted, outputDir);
    settings.exec();
    // A cancelled quality dialog adds no jobs and also skips the refusal box.
    if (settings.IsCancel() || quitting_) {
        return;
    }
    const std::string quality = settings.Quality();
    LogUtil::Info("Widget::AddMany, generate job files,quality:" + quality);
    QElapsedTimer slice;
    slice.start();
    for (const std::string& input : split.accepted) {
        const std::string output =
            manager_.GetUniqueOutputPath(outputDir, OSUtil::GetFileName(input));
        const std::string error = CreateAndListJob(input, outputDir, quality, output);
        // One file's failure does not stop the others; its error joins the summary.
        if (!error.empty()) {
            refused.push_back({input, error});
        }
        // Once more than 30 ms have passed since the last turn, pending events are run. User input
        // is excluded, so no click can re-enter this loop, while the window can still repaint.
        if (slice.elapsed() > kJobSliceMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            slice.restart();
        }
    }
    tellRefused();
    LogUtil::Info("Widget::AddMany end.");
}

void Widget::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // One non-local URL refuses the whole drag.
    if (!urls.isEmpty() &&
        std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        event->acceptProposedAction();
    }
}

void Widget::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    // The drop is accepted at once, and the adding is deferred.
    event->acceptProposedAction();
    // Added once the drop has ended: the dragging program waits for it, and dialogs follow.
    QTimer::singleShot(0, this, [this, paths] { AddPaths(paths); });
}
