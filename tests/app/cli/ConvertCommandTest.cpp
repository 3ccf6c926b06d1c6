// tranzio-cli convert, run as a user runs it, on clips made at test time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>

#include "Util/FFprobeUtil.h"
#include "Util/OSUtil.h"
#include "job/JobFile.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override { JobFixtures::ClearJobFolder(); }

    // Runs the tool in a session of its own (the way a terminal runs it), so that a test can
    // signal it and its encoders together.
    void Start(const QStringList& arguments, const QString& program = {}) {
        cli.start("setsid", QStringList{program.isEmpty() ? TestEnvironment::BuiltProgram("tranzio-cli")
                                                           : program} +
                                QStringList{"convert"} + arguments);
        ASSERT_TRUE(cli.waitForStarted());
    }
    Result Finish() {
        EXPECT_TRUE(cli.waitForFinished(180000));
        return {cli.exitCode(), cli.readAllStandardOutput().toStdString(),
                cli.readAllStandardError().toStdString()};
    }
    Result Convert(const QStringList& arguments) {
        Start(arguments + QStringList{"--output-dir", out.path()});
        return Finish();
    }
    void SignalSession(int signal) { ::kill(-static_cast<pid_t>(cli.processId()), signal); }

    static std::vector<std::unique_ptr<JobFile>> JobFiles() {
        auto records = JobFixtures::LoadAll();
        EXPECT_EQ(records.size(), JobFile::ListJobFiles().size()) << "a job file does not load";
        return records;
    }
    static QString Media(const char* name) { return QString::fromStdString(MediaFactory::Make(name)); }

    QTemporaryDir out;
    QProcess cli;
};

TEST_F(ConvertTest, ConvertsAClipAndLeavesACompletedJobFile) {
    const Result result = Convert({Media("av.mp4")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("av.mp4 -> av_output.mp4"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("已完成"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("JobManager::"), std::string::npos) << "no engine chatter";

    const std::string output = (out.path() + "/av_output.mp4").toStdString();
    const MediaInfoRecord converted = FFprobeUtil::GetMediaInfo(output);
    EXPECT_EQ(converted.at("VideoCodec"), "h264");
    EXPECT_EQ(converted.at("AudioCodec"), "aac");
    const auto records = JobFiles();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0]->GetIsCompleted());
    EXPECT_EQ(records[0]->GetOutputFile(), output);
    EXPECT_EQ(records[0]->GetQuality(), "95");
}

TEST_F(ConvertTest, TheSameFileTwiceGetsTwoOutputs) {
    const Result result = Convert({Media("av.mp4"), Media("av.mp4"), "--quality", "90"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(QFile::exists(out.path() + "/av_output.mp4"));
    EXPECT_TRUE(QFile::exists(out.path() + "/av_output_2.mp4"));
    for (const auto& record : JobFiles()) {
        EXPECT_TRUE(record->GetIsCompleted());
        EXPECT_EQ(record->GetQuality(), "90");
    }
}

struct RefusalCase {
    const char* name;
    QStringList arguments;
    const char* message;
};

class ConvertRefusal : public ConvertTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ConvertRefusal, ExitsTwoAndCreatesNoJob) {
    QStringList arguments;
    for (const QString& argument : GetParam().arguments) {
        arguments << (argument.startsWith("@") ? Media(argument.mid(1).toUtf8().constData()) : argument);
    }
    const Result result = Convert(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_TRUE(JobFile::ListJobFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertRefusal,
    ::testing::Values(RefusalCase{"Text", {"@text.txt"}, "非视频文件不支持!"},
                      RefusalCase{"AudioOnly", {"@audio.m4a"}, "纯音频文件不支持!"},
                      RefusalCase{"TooWide", {"@w4500.mkv"}, "仅支持4k(包含4k)以下文件!"},
                      RefusalCase{"TooNarrow", {"@w479.mkv"}, "宽度小于480的文件不支持!"},
                      RefusalCase{"Missing", {"/no/such/clip.mp4"}, "no such file"},
                      RefusalCase{"LevelNotOffered", {"@av.mp4", "--quality", "70"},
                                  "quality 70 is not offered for this file (90 to 99)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, AFailedConversionExitsOneAndStaysStopped) {
    // Index at the front, cut in half: the encoder converts half the clip and exits 0.
    const QString input = QString::fromStdString(MediaFactory::CopyAs("faststart.mp4", "half.mp4"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() / 2);
    file.close();

    const Result result = Convert({input});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.out.find("转码失败"), std::string::npos) << result.out;
    // Why, on the terminal and in the job file.
    EXPECT_NE(result.err.find("half.mp4 -> half_output.mp4: 转码失败: the output lasts"),
              std::string::npos)
        << result.err;
    const auto records = JobFiles();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0]->GetIsCompleted());
    EXPECT_TRUE(records[0]->GetIsStopped());
    EXPECT_NE(records[0]->GetFailReason().find("the output lasts"), std::string::npos);
}

TEST_F(ConvertTest, AMissingEncoderIsAFailure) {
    // A copy of the tool whose bin/ folder has the probe tool but no encoder.
    QTemporaryDir install;
    const QString program = install.path() + "/tranzio-cli";
    ASSERT_TRUE(QFile::copy(TestEnvironment::BuiltProgram("tranzio-cli"), program));
    QDir().mkpath(install.path() + "/bin");
    ASSERT_TRUE(QFile::link(TestEnvironment::BuiltProgram("bin/mediainfo"), install.path() + "/bin/mediainfo"));

    Start({Media("av.mp4"), "--output-dir", out.path()}, program);
    const Result result = Finish();
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const auto records = JobFiles();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0]->GetIsCompleted());
    EXPECT_TRUE(records[0]->GetIsStopped());
}

TEST_F(ConvertTest, CtrlCStopsRunningAndQueuedJobs) {
    Start({Media("long.mp4"), Media("long.mp4"), "--output-dir", out.path()});
    ASSERT_TRUE(cli.waitForReadyRead(30000));
    QThread::msleep(1500);
    SignalSession(SIGINT);
    const Result result = Finish();
    EXPECT_EQ(result.exitCode, 130) << result.out << result.err;
    EXPECT_NE(result.out.find("已停止"), std::string::npos) << result.out;
    const auto records = JobFiles();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records) {
        EXPECT_TRUE(record->GetIsStopped());
        EXPECT_FALSE(record->GetIsCompleted());
    }
}

TEST_F(ConvertTest, KilledInTheMiddleLeavesJobFilesThatAllLoad) {
    for (int round = 0; round < 6; ++round) {
        Start({Media("long.mp4"), Media("av.mp4"), "--output-dir", out.path()});
        QThread::msleep(QRandomGenerator::global()->bounded(100, 1500));
        SignalSession(SIGKILL);
        cli.waitForFinished(10000);
        for (const std::string& path : JobFile::ListJobFiles()) {
            JobFile record;
            EXPECT_TRUE(record.Load(path)) << "round " << round << ": " << path;
        }
    }
}

}  // namespace
