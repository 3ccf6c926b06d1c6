#include "job/JobFile.h"

#include <QDir>

#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/StringUtil.h"
#include "Util/TimeUtil.h"
#include "Util/Workspace.h"

namespace {
const char* const kMembers[] = {"JobID",       "GeneratedTime", "InputFile", "OutputFile",
                                "Quality",     "OutputCodec",   "OutputFormat",
                                "IsCompleted", "IsDeleted",     "IsStopped"};
}

void JobFile::Create(const std::string& inputFile, const std::string& outputFile,
                     const std::string& quality, const std::string& outputCodec,
                     const std::string& outputFormat) {
    jobID_ = OSUtil::CreateUuidString();
    generatedTime_ = TimeUtil::NowStamp();
    inputFile_ = inputFile;
    outputFile_ = outputFile;
    quality_ = quality;
    outputCodec_ = outputCodec;
    outputFormat_ = outputFormat;
    isCompleted_ = false;
    isDeleted_ = false;
    isStopped_ = false;
    path_ = OSUtil::JoinPath(Workspace::JobFilesDir(), jobID_ + ".jobfile");
    Save();
}

bool JobFile::Load(const std::string& path) {
    SimpleJson json;
    std::string problem;
    if (!json.ParseFile(path)) {
        problem = "not JSON";
    } else if (!json.IsObjectOfStrings()) {
        problem = "not an object of strings";
    }
    for (const char* member : kMembers) {
        if (problem.empty() && !json.Has(member)) {
            problem = std::string("no member ") + member;
        }
    }
    if (problem.empty()) {
        try {
            jobID_ = json.get("JobID");
            generatedTime_ = json.get("GeneratedTime");
            inputFile_ = json.get("InputFile");
            outputFile_ = json.get("OutputFile");
            quality_ = json.get("Quality");
            outputCodec_ = json.get("OutputCodec");
            outputFormat_ = json.get("OutputFormat");
            isCompleted_ = StringUtil::str_to_bool(json.get("IsCompleted"));
            isDeleted_ = StringUtil::str_to_bool(json.get("IsDeleted"));
            isStopped_ = StringUtil::str_to_bool(json.get("IsStopped"));
        } catch (const std::string& error) {
            problem = error;
        }
    }
    if (!problem.empty()) {
        LogUtil::Info("Error,JobFile::Load, skipped job file (" + problem + "):" + path);
        return false;
    }
    path_ = path;
    return true;
}

bool JobFile::Save() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    SimpleJson json;
    json.Set("JobID", jobID_);
    json.Set("GeneratedTime", generatedTime_);
    json.Set("InputFile", inputFile_);
    json.Set("OutputFile", outputFile_);
    json.Set("Quality", quality_);
    json.Set("OutputCodec", outputCodec_);
    json.Set("OutputFormat", outputFormat_);
    json.Set("IsCompleted", StringUtil::BoolToStr(isCompleted_));
    json.Set("IsDeleted", StringUtil::BoolToStr(isDeleted_));
    json.Set("IsStopped", StringUtil::BoolToStr(isStopped_));
    return json.Save(path_);
}

void JobFile::SetIsCompleted(bool value) {
    isCompleted_ = value;
    Save();
}

void JobFile::SetIsDeleted(bool value) {
    isDeleted_ = value;
    Save();
}

void JobFile::SetIsStopped(bool value) {
    isStopped_ = value;
    Save();
}

std::vector<std::string> JobFile::ListJobFiles() {
    const std::string folder = Workspace::JobFilesDir();
    const QFileInfoList files = QDir(QString::fromStdString(folder))
                                    .entryInfoList({"*.jobfile"}, QDir::Files,
                                                   QDir::Time | QDir::Reversed);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files.size()));
    for (const QFileInfo& file : files) {
        paths.push_back(OSUtil::JoinPath(folder, file.fileName().toStdString()));
    }
    return paths;
}
