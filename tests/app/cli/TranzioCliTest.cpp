#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <filesystem>
#include <functional>
#include <regex>
#include <sys/wait.h>
#include <vector>
#include <sys/stat.h>

#include "Util/CommandLine.h"
#include "Util/SimpleJson.h"
#include "Util/UserSettings.h"
#include "Util/Workspace.h"
#include "job/JobFile.h"
#include "support/FileBytes.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"
#include "transcode/FFmpegCmdGenerator.h"

namespace {

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

CliRun Cli(const QStringList& arguments,
          const QString& program = TestEnvironment::BuiltProgram("tranzio-cli")) {
    QProcess cli;
    cli.start(program, arguments);
    cli.waitForFinished(60000);
    return {cli.exitCode(), cli.readAllStandardOutput().toStdString(),
            cli.readAllStandardError().toStdString()};
}

// The same with arguments as bytes, which need not be UTF-8 (QProcess takes text): through
// a shell, every word quoted. Standard error is merged into out.
CliRun CliBytes(const std::vector<std::string>& arguments) {
    CommandLine command(TestEnvironment::BuiltProgram("tranzio-cli").toStdString());
    for (const std::string& argument : arguments) {
        command.Quoted(argument);
    }
    CliRun run{-1, "", ""};
    FILE* pipe = ::popen((command.ShellText() + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

QString Media(const char* name) { return QString::fromStdString(MediaFactory::Make(name)); }

std::string Lines(int from, int to) {
    std::string text;
    for (int level = from; level <= to; ++level) {
        text += std::to_string(level) + "\n";
    }
    return text;
}

TEST(CliProbe, PrintsTheRecordAsOneJsonObjectOfStrings) {
    const CliRun run = Cli({"probe", Media("rotated.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SimpleJson json;
    ASSERT_TRUE(json.Parse(run.out)) << run.out;
    EXPECT_TRUE(json.IsObjectOfStrings());
    EXPECT_EQ(json.Keys().size(), 19u);  // the 17 keys, Rotation and pix_fmt
    EXPECT_EQ(json.get("MediaFileName"), Media("rotated.mp4").toStdString());
    EXPECT_EQ(json.get("Rotation"), "-90");
    EXPECT_EQ(json.get("Width"), "640");
}

TEST(CliProbe, NonMediaFilesGiveTheDefaults) {
    const QString file = Media("text.txt");
    const CliRun run = Cli({"probe", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SimpleJson json;
    ASSERT_TRUE(json.Parse(run.out));
    EXPECT_EQ(json.Keys().size(), 17u);
    EXPECT_EQ(json.get("IsMediaFile"), "false");
    EXPECT_EQ(json.get("MediaFileName"), file.toStdString());
}

// Paths that are no readable file: refused at once with the reason, never probed (a pipe
// nobody writes to would block the probe for good).
struct NotAFileCase {
    const char* name;
    std::function<QString()> make;
    const char* reason;
};

class CliNotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(CliNotAFile, IsRefusedWithItsReason) {
    const QString path = GetParam().make();
    for (const char* command : {"probe", "convert"}) {
        const CliRun run = Cli({command, path});
        EXPECT_EQ(run.exitCode, 2) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_NE(run.err.find(": " + std::string(GetParam().reason)), std::string::npos)
            << command << ": " << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliNotAFile,
    ::testing::Values(
        NotAFileCase{"Missing", [] { return QString("/no/such/file.mkv"); }, "no such file"},
        NotAFileCase{"Folder", [] { return TestEnvironment::Folder(); }, "is a folder, not a file"},
        NotAFileCase{"Pipe",
                     [] {
                         const QString pipe = TestEnvironment::Folder() + "/pipe.mp4";
                         ::mkfifo(pipe.toUtf8().constData(), 0600);
                         return pipe;
                     },
                     "is a pipe, not a file"},
        NotAFileCase{"Device", [] { return QString("/dev/null"); }, "is a device, not a file"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelsCase {
    const char* file;
    int exitCode;
    std::string out;
};

class CliLevels : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(CliLevels, OfferedLevelsOrTheRefusal) {
    const CliRun run = Cli({"levels", Media(GetParam().file)});
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    EXPECT_EQ(run.out, GetParam().out);
}

const std::string kNarrow =
    "Error,FFmpegCmdGenerator::GetQualitys, video width<480, not supported now!\n";
const std::string kWide =
    "Error,FFmpegCmdGenerator::GetQualitys, video width>4500, not supported now!\n";

INSTANTIATE_TEST_SUITE_P(
    Files, CliLevels,
    ::testing::Values(LevelsCase{"w479.mkv", 2, kNarrow}, LevelsCase{"w480.mkv", 0, Lines(90, 99)},
                      LevelsCase{"w999.mkv", 0, Lines(90, 99)},
                      LevelsCase{"w1000.mkv", 0, Lines(80, 99)},
                      LevelsCase{"w1599.mkv", 0, Lines(80, 99)},
                      LevelsCase{"w1600.mkv", 0, Lines(80, 99)},
                      LevelsCase{"w2049.mkv", 0, Lines(80, 99)},
                      LevelsCase{"w2050.mkv", 0, Lines(70, 99)},
                      LevelsCase{"w2999.mkv", 0, Lines(70, 99)},
                      LevelsCase{"w3000.mkv", 0, Lines(70, 99)},
                      LevelsCase{"w4499.mkv", 0, Lines(70, 99)},
                      LevelsCase{"w4500.mkv", 2, kWide},
                      LevelsCase{"portrait.mp4", 0, Lines(80, 99)},
                      LevelsCase{"cover.mp3", 2, kNarrow}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(CliLevels, AudioOnlyAndTextAreRefused) {
    for (const char* file : {"audio.m4a", "text.txt"}) {
        const CliRun run = Cli({"levels", Media(file)});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "Error,FFmpegCmdGenerator::Generate, no video was found for inputFile:" +
                               Media(file).toStdString() + "\n");
    }
}

// Options of the printed command between "-preset" and the output path.
std::string CommandOptions(const char* file, const char* quality) {
    const CliRun run = Cli({"command", Media(file), "/out/o.mp4", quality});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto start = run.out.find("-preset");
    const auto end = run.out.find(" \"/out/o.mp4\"\n");
    return start == std::string::npos || end == std::string::npos
               ? run.out
               : run.out.substr(start, end - start);
}

struct CommandCase {
    const char* file;
    const char* quality;
    const char* options;  // a regular expression
};

class CliCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CliCommand, SizesRatesAndBitrates) {
    const std::string options = CommandOptions(GetParam().file, GetParam().quality);
    EXPECT_TRUE(std::regex_match(options, std::regex(GetParam().options))) << options;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliCommand,
    ::testing::Values(
        CommandCase{"fullhd.mp4", "95",
                    R"(-preset medium -s 1920x1080 -b:v 2500000 -b:a 128000 -r 24\.000)"},
        CommandCase{"fullhd.mp4", "80",
                    R"(-preset medium -s 1280x720 -b:v 1200000 -b:a 64000 -r 24\.000)"},
        CommandCase{"wide.mp4", "80",
                    R"(-preset medium -s 1280x534 -b:v 1200000 -b:a 64000 -r 24\.000)"},
        // One-frame files have a small bit rate of their own, which is kept; they have no
        // audio, so no -b:a. The band decides the row: 720p/85 is 854 wide, 1080p/85 1280.
        CommandCase{"w1279.mkv", "99", R"(-preset medium -s 1280x16 -b:v \d+ -r 24\.000)"},
        CommandCase{"w1599.mkv", "85", R"(-preset medium -s 854x8 -b:v \d+ -r 24\.000)"},
        CommandCase{"w1600.mkv", "85", R"(-preset medium -s 1280x12 -b:v \d+ -r 24\.000)"},
        CommandCase{"w2999.mkv", "89", R"(-preset medium -s 1920x10 -b:v \d+ -r 24\.000)"},
        CommandCase{"w3000.mkv", "89", R"(-preset medium -s 2560x14 -b:v \d+ -r 24\.000)"},
        CommandCase{"ntsc.mp4", "99", R"(-preset medium -s 640x360 -b:v \d+ -r 24\.000)"},
        CommandCase{"na.mkv", "99", R"(-preset medium -s 640x360 -b:v \d+ -b:a 48000 -r 24\.000)"}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.')) + "_" + info.param.quality;
    });

TEST(CliCommand, PrintsExactlyWhatGenerateBuildsAndNothingElse) {
    for (const char* name : {"a \"b\" $c.mp4", "-中文 名.mp4"}) {
        const std::string input = MediaFactory::CopyAs("av.mp4", name);
        const std::string output = "/videos/out \"x\" $y.mp4";
        const CliRun run = Cli({"command", "--", QString::fromStdString(input),
                             QString::fromStdString(output), "95"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, FFmpegCmdGenerator::Generate(input, output, "95") + "\n");
        EXPECT_EQ(run.out.find("\" -y -i \"" + input + "\" -metadata"),
                  FFmpegCmdGenerator::GetEncoderPath().size() + 1);
    }
}

// What convert refuses, command refuses too, instead of printing a command with empty or
// zero sizes and rates ("-s x -b:v  -b:a", "-s 0x0 -b:v 0").
TEST(CliCommand, RefusesWhatConvertRefuses) {
    const struct {
        QString file;
        const char* quality;
        const char* reason;
    } cases[] = {
        {Media("text.txt"), "95", "非视频文件不支持!"},
        {Media("audio.m4a"), "95", "纯音频文件不支持!"},
        {Media("w479.mkv"), "95", "宽度小于480的文件不支持!"},
        {TestEnvironment::Folder() + "/missing.mp4", "95", "no such file"},
        {Media("av.mp4"), "100", "quality 100 is not offered for this file (90 to 99)"},
        {Media("av.mp4"), "", "quality  is not offered"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli({"command", c.file, "/o.mp4", c.quality});
        EXPECT_EQ(run.exitCode, 2) << c.reason;
        EXPECT_EQ(run.out, "") << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

TEST(CliCommand, ShellFormKeepsEveryNameWhole) {
    const std::string input = MediaFactory::CopyAs("av.mp4", "a $(touch pwned) 'q'.mp4");
    const std::string output = "/videos/o `id` \"x\".mp4";
    const CliRun run = Cli({"command", "--shell", QString::fromStdString(input),
                            QString::fromStdString(output), "95"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, FFmpegCmdGenerator::GenerateCommand(input, output, "95").ShellText() + "\n");
    // What a shell makes of it: the same pieces the program starts the encoder with.
    QProcess shell;
    shell.start("/bin/sh", {"-c", "printf '%s\\n' " + QString::fromStdString(run.out).trimmed()});
    ASSERT_TRUE(shell.waitForFinished());
    const QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split('\n');
    EXPECT_TRUE(words.contains(QString::fromStdString(input)));
    EXPECT_TRUE(words.contains(QString::fromStdString(output)));
}

TEST(CliConvert, ControlCharactersInNamesReachNoTerminal) {
    const std::string input = MediaFactory::CopyAs("av.mp4", "title\x1b]0;pwned\x07.mp4");
    const CliRun run = Cli({"convert", QString::fromStdString(input), "--output-dir",
                            TestEnvironment::Folder()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_NE(run.out.find("title\\x1b]0;pwned\\x07.mp4 -> title\\x1b]0;pwned\\x07_output.mp4"),
              std::string::npos)
        << run.out;
}

// File names are bytes: "\xff" is converted as itself, never as "\ufffd" beside it, and
// printed so that the two can be told apart.
TEST(CliConvert, ANameThatIsNotUtf8ConvertsThatFileAndNotItsLookAlike) {
    const std::string out = TestEnvironment::Folder().toStdString() + "/not-utf8";
    const std::string input = out + "/holiday\xff.mp4";
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(MediaFactory::Make("av.mp4"), input);
    std::filesystem::copy_file(MediaFactory::Make("fullhd.mp4"), out + "/holiday\xef\xbf\xbd.mp4");

    const CliRun probe = CliBytes({"probe", input});
    ASSERT_EQ(probe.exitCode, 0) << probe.out;
    EXPECT_NE(probe.out.find("\"Width\": \"640\""), std::string::npos) << probe.out;

    const CliRun run = CliBytes({"convert", input, "--output-dir", out});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("holiday\\xff.mp4 -> holiday\xef\xbf\xbd_output.mp4"),
              std::string::npos)
        << run.out;
    const std::string output = out + "/holiday\xef\xbf\xbd_output.mp4";
    const CliRun converted = CliBytes({"probe", output});
    ASSERT_EQ(converted.exitCode, 0) << converted.out;
    EXPECT_NE(converted.out.find("\"Width\": \"640\""), std::string::npos)
        << "converted the 1920 wide look-alike: " << converted.out;

    // The job remembers the name's bytes, so that it runs again on the same file.
    const std::vector<std::string> jobs = JobFile::ListJobFiles();
    const bool remembered = std::any_of(jobs.begin(), jobs.end(), [&](const std::string& path) {
        JobFile job;
        return job.Load(path) && job.GetInputFile() == input && job.GetIsCompleted();
    });
    EXPECT_TRUE(remembered);
    std::filesystem::remove_all(out);  // QTemporaryDir cannot remove names that are not UTF-8
}

TEST(CliConvert, ANameNearTheLengthLimitConverts) {
    std::string name;
    while (name.size() < 246) {
        name += "长";
    }
    const std::string input = MediaFactory::CopyAs("av.mp4", name + ".mp4");
    const QString out = TestEnvironment::Folder() + "/long-names";
    const CliRun run = Cli({"convert", QString::fromStdString(input), "--output-dir", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const QStringList outputs = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(outputs.size(), 1) << outputs.join(",").toStdString();
    EXPECT_TRUE(outputs.first().endsWith("_output.mp4"));
}

TEST(CliCommand, RotationAndTenBitOptions) {
    const CliRun rotated = Cli({"command", Media("rotated.mp4"), "/o.mp4", "95"});
    EXPECT_NE(rotated.out.find("/bin/encoder\" -noautorotate -y -i"), std::string::npos);
    const CliRun ten = Cli({"command", Media("ten.mp4"), "/o.mp4", "95"});
    EXPECT_NE(ten.out.find("ten.mp4\" -pix_fmt yuv420p -metadata"), std::string::npos);
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* message;
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, WrongArgumentsExit64WithAMessage) {
    const CliRun run = Cli(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tranzio-cli --help"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(UsageCase{"NoCommand", {}, "missing command"},
                      UsageCase{"UnknownCommand", {"transmogrify"}, "unknown command 'transmogrify'"},
                      UsageCase{"UnknownOption", {"--fast", "probe", "x"}, "unknown option '--fast'"},
                      UsageCase{"MissingFile", {"probe"}, "missing FILE"},
                      UsageCase{"TooMany", {"levels", "a", "b"}, "too many arguments"},
                      UsageCase{"CommandNeedsThree", {"command", "a", "b"},
                                "missing INPUT OUTPUT QUALITY"}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy of the tool whose probe tool prints the stored report, whatever it is asked;
// the real encoder stays beside it.
QString WithStandInProbe(const QString& folder, const std::string& report) {
    QDir().mkpath(folder + "/bin");
    const QString program = folder + "/tranzio-cli";
    QFile::copy(TestEnvironment::BuiltProgram("tranzio-cli"), program);
    QFile::link(TestEnvironment::BuiltProgram("bin/encoder"), folder + "/bin/encoder");
    QFile probe(folder + "/bin/mediainfo");
    probe.open(QIODevice::WriteOnly);
    probe.write(("#!/bin/sh\nexec cat '" + report + "'\n").c_str());
    probe.close();
    probe.setPermissions(probe.permissions() | QFileDevice::ExeOwner);
    return program;
}

// Reports with sizes, rates and bitrates no file has: levels and command either refuse
// the file or plan it from sane numbers.
TEST(CliStandInProbe, StoredReportsAreRefusedOrPlannedSanely) {
    const std::regex sane(R"(.* -s [1-9]\d*x[1-9]\d* -b:v [1-9]\d*( -b:a [1-9]\d*)? -r [1-9]\d*\.\d{3} "/o.mp4"\n)");
    const std::string input = MediaFactory::Make("av.mp4");
    int reports = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(TRANZIO_TEST_DATA "/fuzz-findings/probe")) {
        ++reports;
        const std::string name = entry.path().filename().string();
        const QString program =
            WithStandInProbe(TestEnvironment::Folder() + "/stand-in-" + QString::fromStdString(name),
                             entry.path().string());
        const bool refused = name.rfind("height_", 0) == 0;

        const CliRun levels = Cli({"levels", QString::fromStdString(input)}, program);
        EXPECT_EQ(levels.exitCode, refused ? 2 : 0) << name;
        const CliRun command =
            Cli({"command", QString::fromStdString(input), "/o.mp4", "95"}, program);
        if (refused) {
            EXPECT_EQ(command.exitCode, 2) << name;
            EXPECT_EQ(command.out, "") << name;
            EXPECT_NE(command.err.find("无法识别视频尺寸的文件不支持!"), std::string::npos)
                << name << ": " << command.err;
        } else {
            EXPECT_EQ(command.exitCode, 0) << name << ": " << command.err;
            EXPECT_TRUE(std::regex_match(command.out, sane)) << name << ": " << command.out;
        }
    }
    EXPECT_EQ(reports, 6);
}

// A NUL in the stored folder once cut the output path short onto an existing file, which
// the encoder then overwrote. The folder counts as unset: outputs go to the default one.
TEST(CliConvert, AStoredFolderWithANulLeavesTheFileBeforeItAlone) {
    const QString folder = TestEnvironment::Folder() + "/nul-setting";
    QDir().mkpath(folder);
    const std::string precious = (folder + "/precious.mp4").toStdString();
    std::filesystem::copy_file(MediaFactory::Make("text.txt"), precious);
    const std::string before = ReadBytes(precious);
    const std::string settings = Workspace::Root() + "/UserSettings.config";
    WriteBytes(settings, "\xEF\xBB\xBF{\"OutputDir\": \"" + precious + "\\u0000\"}");

    const CliRun run = Cli({"convert", Media("av.mp4")});
    std::filesystem::remove(settings);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadBytes(precious), before);
    EXPECT_NE(run.out.find("av.mp4 -> av_output"), std::string::npos) << run.out;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(UserSettings::DefaultOutputDir()) + "/av_output.mp4"));
}

TEST(CliHelp, ListsTheCommands) {
    const CliRun run = Cli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"Usage: tranzio-cli", "probe FILE", "levels FILE",
                             "command INPUT OUTPUT QUALITY"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
