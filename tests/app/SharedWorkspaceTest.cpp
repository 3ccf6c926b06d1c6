// Several programs on one workspace, and programs ended abruptly while they convert: no
// output is shared, no encoder outlives its program, and every job file tells the truth
// about its output.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <set>
#include <signal.h>

#include "Util/FFprobeUtil.h"
#include "Util/StringUtil.h"
#include "Util/Workspace.h"
#include "job/JobFile.h"
#include "job/JobManager.h"
#include "job/OutputReservation.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"

namespace {

const int kRounds = 3;

// A program of ours, in a session of its own as a terminal or a desktop runs it.
class Program final {
public:
    Program(const QString& name, const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("setsid", QStringList{TestEnvironment::BuiltProgram(name)} + arguments);
        process_.waitForStarted();
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            Signal(SIGKILL);
            process_.waitForFinished(10000);
        }
    }
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
    int Finish() {
        EXPECT_TRUE(process_.waitForFinished(180000));
        output_ += process_.readAll();
        return process_.exitCode();
    }
    const QByteArray& Output() const { return output_; }
    bool WaitForOutput(const QByteArray& text) {
        while (!output_.contains(text)) {
            if (!process_.waitForReadyRead(30000)) {
                return false;
            }
            output_ += process_.readAll();
        }
        return true;
    }

private:
    QProcess process_;
    QByteArray output_;
};

// tranzio-cli convert.
std::unique_ptr<Program> Cli(const QStringList& arguments) {
    return std::make_unique<Program>("tranzio-cli", QStringList{"convert"} + arguments);
}

// The window, converting a job it was asked to run again.
std::unique_ptr<Program> WindowConverting(const QString& input, const QString& outputDir) {
    OutputReservation::Result job =
        OutputReservation::CreateJob(input.toStdString(), outputDir.toStdString(), "95");
    EXPECT_TRUE(job.record) << job.error;
    job.record->Release();
    auto window = std::make_unique<Program>(
        "tranzio_window_host", QStringList{QString::fromStdString(job.record->GetJobID())});
    EXPECT_TRUE(window->WaitForOutput("WINDOW-RUNNING")) << window->Output().toStdString();
    return window;
}

// Processes whose command line names the folder: the encoders writing there.
bool EncoderWritesInto(const QString& folder) {
    QProcess pgrep;
    pgrep.start("pgrep", {"-f", "--", "bin/encoder.*" + folder});
    pgrep.waitForFinished();
    return pgrep.exitCode() == 0;
}

// Decode errors the encoder finds in a file ("" when it plays cleanly to its end).
std::string DecodeErrors(const std::string& path) {
    QProcess decoder;
    decoder.start(TestEnvironment::BuiltProgram("bin/encoder"),
                  {"-v", "error", "-i", QString::fromStdString(path), "-f", "null", "-"});
    decoder.waitForFinished(60000);
    return decoder.readAllStandardError().toStdString();
}

bool LogsMention(const std::string& text) {
    const QDir logs(QString::fromStdString(Workspace::AppLogsDir()));
    for (const QFileInfo& file : logs.entryInfoList({"*.log"}, QDir::Files)) {
        QFile log(file.absoluteFilePath());
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(text.c_str())) {
            return true;
        }
    }
    return false;
}

// As the next process finds the workspace: jobs of a dead process are stopped first. Then
// every job says what its output is: completed means a clean, whole conversion; anything
// else is stopped, and no placeholder is left behind.
void ExpectJobFilesMatchTheirOutputs(const std::string& context) {
    JobManager::RecoverAbandonedJobs();
    for (const auto& record : JobFixtures::LoadAll()) {
        const std::string& output = record->GetOutputFile();
        if (record->GetIsCompleted()) {
            EXPECT_FALSE(record->GetIsStopped()) << context;
            const MediaInfoRecord info = FFprobeUtil::GetMediaInfo(output);
            EXPECT_EQ(info.at("VideoCodec"), "h264") << context << ": " << output;
            const double expected = StringUtil::ToDouble(
                FFprobeUtil::GetMediaInfo(record->GetInputFile()).at("OverallDuration"));
            EXPECT_NEAR(StringUtil::ToDouble(info.at("OverallDuration")), expected, 0.5)
                << context << ": " << output;
        } else {
            EXPECT_TRUE(record->GetIsStopped()) << context << ": left neither stopped nor completed";
            EXPECT_FALSE(OutputReservation::IsPlaceholder(output)) << context << ": " << output;
        }
        EXPECT_EQ(JobFile::ReadPublishedState(record->GetPath()), "") << context;
    }
}

class SharedWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { JobFixtures::ClearJobFolder(); }
    static QString Media(const char* name) { return QString::fromStdString(MediaFactory::Make(name)); }
    QTemporaryDir out;
};

// Two conversions started a moment apart.
struct TwoClisCase {
    const char* name;
    bool sameFolder;  // the same input file, or two files of the same name in two folders
};

class TwoClis : public SharedWorkspaceTest, public ::testing::WithParamInterface<TwoClisCase> {};

TEST_P(TwoClis, NeverShareAnOutputAndBothConvertCleanly) {
    const QString first = Media("faststart.mp4");
    QTemporaryDir elsewhere;
    const QString second = GetParam().sameFolder ? first : elsewhere.path() + "/faststart.mp4";
    if (!GetParam().sameFolder) {
        ASSERT_TRUE(QFile::copy(first, second));
    }
    for (int round = 0; round < kRounds; ++round) {
        const auto a = Cli({first, "--output-dir", out.path()});
        QThread::msleep(100);
        const auto b = Cli({second, "--output-dir", out.path()});
        EXPECT_EQ(a->Finish(), 0) << a->Output().toStdString();
        EXPECT_EQ(b->Finish(), 0) << b->Output().toStdString();
    }
    std::set<std::string> outputs;
    for (const auto& record : JobFixtures::LoadAll()) {
        EXPECT_TRUE(outputs.insert(record->GetOutputFile()).second)
            << "two jobs name " << record->GetOutputFile();
        EXPECT_TRUE(record->GetIsCompleted());
        EXPECT_EQ(DecodeErrors(record->GetOutputFile()), "") << record->GetOutputFile();
    }
    EXPECT_EQ(outputs.size(), 2u * kRounds);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoClis,
                         ::testing::Values(TwoClisCase{"SameFile", true},
                                           TwoClisCase{"SameNameInTwoFolders", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedWorkspaceTest, ConvertingTheSameFileAgainNeverReusesAnOldJobsOutput) {
    const QString input = Media("av.mp4");
    ASSERT_EQ(Cli({input, "--output-dir", out.path()})->Finish(), 0);
    // The user moves the first output away; its job still names it.
    ASSERT_TRUE(QFile::rename(out.path() + "/av_output.mp4", out.path() + "/kept.mp4"));
    ASSERT_EQ(Cli({input, "--output-dir", out.path()})->Finish(), 0);
    std::set<std::string> outputs;
    for (const auto& record : JobFixtures::LoadAll()) {
        outputs.insert(record->GetOutputFile());
    }
    EXPECT_EQ(outputs.size(), 2u);
}

// Ways a program that converts ends abruptly: a signal (or two in a row) at a random moment.
struct EndingCase {
    const char* name;
    bool window;  // the window, or tranzio-cli with a second job queued
    std::vector<int> requests;
};

class AbruptEnd : public SharedWorkspaceTest, public ::testing::WithParamInterface<EndingCase> {
protected:
    std::unique_ptr<Program> StartConverting() {
        return GetParam().window
                   ? WindowConverting(Media("long.mp4"), out.path())
                   : Cli({Media("long.mp4"), Media("faststart.mp4"), "--output-dir", out.path()});
    }
};

TEST_P(AbruptEnd, LeavesNoEncoderAndNoJobInLimbo) {
    for (int round = 0; round < kRounds; ++round) {
        const std::string context = std::string(GetParam().name) + " round " + std::to_string(round);
        const auto program = StartConverting();
        QThread::msleep(QRandomGenerator::global()->bounded(50, 3000));
        for (const int request : GetParam().requests) {
            program->Signal(request);
            QThread::msleep(100);
        }
        program->Finish();
        EXPECT_TRUE(WaitFor([this] { return !EncoderWritesInto(out.path()); }, 3000))
            << context << ": an encoder outlived its program";
        ExpectJobFilesMatchTheirOutputs(context);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbruptEnd,
    ::testing::Values(EndingCase{"CliKilled", false, {SIGKILL}},
                      EndingCase{"CliTerminated", false, {SIGTERM}},
                      EndingCase{"CliHungUp", false, {SIGHUP}},
                      EndingCase{"CliInterruptedTwice", false, {SIGINT, SIGINT}},
                      EndingCase{"WindowKilled", true, {SIGKILL}},
                      EndingCase{"WindowTerminated", true, {SIGTERM}},
                      EndingCase{"WindowHungUp", true, {SIGHUP}},
                      EndingCase{"WindowInterruptedTwice", true, {SIGINT, SIGINT}}),
    [](const auto& info) { return std::string(info.param.name); });

// A termination request is answered like closing with "确认": the program stops its jobs
// and writes them stopped itself, leaving nothing for a later process to mend.
struct TerminationCase {
    const char* name;
    bool window;
    int request;
    int exitCode;
};

class Termination : public SharedWorkspaceTest,
                    public ::testing::WithParamInterface<TerminationCase> {};

TEST_P(Termination, StopsTheJobsInOrder) {
    const auto program = GetParam().window
                             ? WindowConverting(Media("long.mp4"), out.path())
                             : Cli({Media("long.mp4"), "--output-dir", out.path()});
    QThread::msleep(1500);
    program->Signal(GetParam().request);
    EXPECT_EQ(program->Finish(), GetParam().exitCode) << program->Output().toStdString();
    EXPECT_TRUE(WaitFor([this] { return !EncoderWritesInto(out.path()); }, 3000));
    const auto records = JobFixtures::LoadAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0]->GetIsStopped());
    EXPECT_FALSE(records[0]->GetIsCompleted());
    EXPECT_EQ(JobFile::ReadPublishedState(records[0]->GetPath()), "");
    // The log lines of the run reached the log files before the end.
    EXPECT_TRUE(LogsMention("JobV3::Run begin, jobID:" + records[0]->GetJobID()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Termination,
                         ::testing::Values(TerminationCase{"CliTerminated", false, SIGTERM, 130},
                                           TerminationCase{"CliHungUp", false, SIGHUP, 130},
                                           TerminationCase{"WindowTerminated", true, SIGTERM, 0},
                                           TerminationCase{"WindowHungUp", true, SIGHUP, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
