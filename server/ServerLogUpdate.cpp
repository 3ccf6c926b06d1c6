/*
 * Checks an update announced by the backend's configuration and, when it is newer than this
 * program, downloads its installer and records it for the next start. Try_Download_Latest runs its
 * checks in a fixed order: configuration present, "code" equal to "success", version well-formed,
 * version newer, not already downloaded. Every failed check logs one line and returns. The
 * download lands under a ".part" name, must match the announced MD5 digest, is then renamed by
 * PutInPlace, and only after that is the record written.
 */
#include <QFile>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/StringUtil.h"
#include "server/HttpClient.h"
#include "server/InstallerFiles.h"
#include "server/ServerLog.h"

namespace {

// Prefix of every line this file logs, so the lines can be told apart from other log output.
const char* const kWho = "ServerLog::Try_Download_Latest, ";

void Info(const std::string& text) { LogUtil::Info(kWho + text); }

// Looks a key up without inserting it: a missing key gives "", where operator[] would add an empty
// entry to the configuration.
std::string Member(const ServerLog::Config& config, const char* name) {
    const auto found = config.find(name);
    return found == config.end() ? "" : found->second;
}

// The installer is downloaded under a temporary name and takes its real name only once
// its digest matched and it can be run, so that no later start offers a partial file.
bool PutInPlace(const std::string& download, const std::string& installer) {
    // Made executable before the rename, so the installer's final name only ever refers to a
    // runnable file.
    if (!Platform::MakeExecutable(download)) {
        Info("could not make the installer executable:" + download);
        return false;
    }
    // An installer left under the final name is removed first, because QFile::rename does not
    // overwrite an existing file.
    QFile::remove(QString::fromStdString(installer));
    if (!QFile::rename(QString::fromStdString(download), QString::fromStdString(installer))) {
        Info("could not rename the installer to:" + installer);
        return false;
    }
    return true;
}

}  // namespace

void ServerLog::Try_Download_Latest(Config config) {
    if (config.empty()) {
        Info("ssc is empty, exit Try_Download_Latest.");
        return;
    }
    if (config.count("code") == 0) {
        Info("no code field in ssc, exit Try_Download_Latest.");
        return;
    }
    // operator[] cannot add a key here, because the count check above has already ensured that
    // "code" exists.
    if (config["code"] != "success") {
        Info("ssc failed with error:" + Member(config, "msg"));
        return;
    }
    const std::string latestVersion = Member(config, "latest_version");
    const std::string downloadUrl = Member(config, "download_url");
    const std::string md5 = Member(config, "md5");
    const std::string force = Member(config, "force");
    // The version becomes part of a file name: only digits and dots get through.
    if (!StringUtil::IsValidVersion(latestVersion)) {
        Info("Invalid version format:" + StringUtil::EscapeControls(latestVersion));
        return;
    }
    // Only a result of 1 goes on to the download. Any other result ends below as "no new updates
    // found".
    const int compare = StringUtil::CompareVersion(latestVersion, AppInfo::Version());
    // The download address appears in this line only in debug mode; in other builds that field is
    // left empty.
    Info("Get_Latest_Version,latest_version:" + latestVersion + ",md5:" +
         StringUtil::EscapeControls(md5) + ",force:" + StringUtil::EscapeControls(force) +
         ",current_version:" + AppInfo::Version() + ",version_compare:" +
         std::to_string(compare) + ",download_url:" +
         (AppInfo::DebugMode() ? StringUtil::EscapeControls(downloadUrl) : ""));
    if (compare != 1) {
        Info("no new updates found, end.");
        return;
    }
    const std::string installer = InstallerFiles::InstallerPath(latestVersion);
    // The download is skipped only when the record names this same version and its installer file
    // still exists.
    if (OSUtil::FileExists(InstallerFiles::RecordPath())) {
        const std::string recorded = InstallerFiles::ReadRecord().version;
        // A record whose installer was deleted by hand does not stop a new download.
        if (recorded == latestVersion && OSUtil::FileExists(installer)) {
            Info("already downloaded latest installer,success_version:" + recorded +
                 ",latest_version:" + latestVersion);
            return;
        }
    }
    Info("DownloadFile begin,installer_file:" + installer);
    AppLogs("info", "Start download installer from:" + downloadUrl);
    const std::string download = installer + ".part";
    // These codes are only logged. Whether the download succeeded is decided by the digest check
    // below.
    int curlCode = -2;
    int httpCode = -2;
    HttpDownloadFile(downloadUrl, download, curlCode, httpCode);
    Info("DownloadFile end,res_curl_code:" + std::to_string(curlCode) +
         ",http_code:" + std::to_string(httpCode));
    const std::string local = OSUtil::GetFileMd5(download);
    Info("local_md5:" + local);
    // The existence check is also required, so a missing file can never pass just because the two
    // digest texts happen to compare equal.
    if (local != md5 || !OSUtil::FileExists(download)) {
        Info("localMd5 is not equal with serverMD5, download failed, try delete local installer "
             "file...");
        OSUtil::RemoveFile(download);
        Info("delete installer file successfully!");
        AppLogs("info", "download installer failed,local_md5:" + local + ",server_md5:" + md5);
        return;
    }
    // On failure the ".part" file is removed, so a half-placed download does not remain beside the
    // installers.
    if (!PutInPlace(download, installer)) {
        OSUtil::RemoveFile(download);
        AppLogs("info", "download installer failed, the installer could not be kept.");
        return;
    }
    // The record is written last, so it never names an installer that is not in place. If the
    // write fails, the installer is deleted, and the next start downloads it again instead of
    // trusting a file that has no record.
    if (!InstallerFiles::WriteRecord(latestVersion, force)) {
        Info("could not write the record:" + InstallerFiles::RecordPath());
        OSUtil::RemoveFile(installer);
        AppLogs("info", "download installer failed, the installer could not be recorded.");
        return;
    }
    Info("download latest installer successfully, installer_info file:" +
         InstallerFiles::RecordPath());
    AppLogs("info", "download installer successful!");
}
