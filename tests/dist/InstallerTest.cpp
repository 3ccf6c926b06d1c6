// The self-extracting installer, made from this build and run as a user runs it, into
// homes and package folders under the test's temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <map>
#include <set>

#include "Util/Platform.h"
#include "support/FileBytes.h"
#include "support/MediaFactory.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// exitCode is -1 when the program timed out or did not exit normally; output holds standard output
// and standard error merged.
struct Outcome {
    int exitCode;
    std::string output;
};

Outcome RunProgram(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    // The test's temporary folder as the working directory keeps any stray files there.
    process.setWorkingDirectory(TestEnvironment::Folder());
    process.start(program, arguments);
    // Each program gets 60 s; on timeout it is killed and whatever it printed so far is returned.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
        return {-1, "timed out: " + process.readAll().toStdString()};
    }
    // A crash reads as -1, since exitCode has no meaning then.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {exitCode, process.readAll().toStdString()};
}

QString Text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path SourceRoot() {
    // This is two levels above the test-data path the build defines.
    return fs::path(TRANZIO_TEST_DATA).parent_path().parent_path();
}

// Executables land in <build>/out.
fs::path BuildDir() {
    return fs::path(Platform::ExecutableDir()).parent_path();
}

Outcome MakeInstaller(const std::string& version, const fs::path& output) {
    // The installer script runs under bash, given the version, this build's folder and the output
    // file.
    return RunProgram("bash", {Text(SourceRoot() / "scripts/make-installer.sh"), "--version",
                               QString::fromStdString(version), "--build-dir", Text(BuildDir()),
                               "--output", Text(output)});
}

// Made once for all the tests that install it.
const fs::path& Installer(const std::string& version) {
    // made caches one installer path per version for the whole run. The path is cached even when
    // building failed, so later tests then fail when they try to run it.
    static std::map<std::string, fs::path> made;
    auto found = made.find(version);
    if (found == made.end()) {
        const fs::path output = fs::path(TestEnvironment::Folder().toStdString()) / "installers" /
                                ("installer_" + version + ".run");
        const Outcome run = MakeInstaller(version, output);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        found = made.emplace(version, output).first;
    }
    return found->second;
}

fs::path Which(const char* program) {
    // findExecutable looks the program up on PATH.
    return QStandardPaths::findExecutable(program).toStdString();
}

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const fs::path& path) {
    const std::string bytes = ReadBytes(path.string());
    // Bytes 1 to 3 of the PNG signature spell PNG, and 24 bytes reach the end of the height field;
    // anything shorter or different gives 0 by 0.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    // This reads a big-endian four-byte number; for example, bytes 00 00 01 00 give 256.
    const auto number = [&bytes](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        }
        return value;
    };
    // Width and height are the first fields of IHDR, which follows the 8-byte signature and the
    // chunk's 4-byte length and 4-byte type, hence offsets 16 and 20.
    return {number(16), number(20)};
}

std::string DesktopValue(const fs::path& desktopFile, const std::string& key) {
    const std::string text = ReadBytes(desktopFile.string());
    // The leading newline matches the key only at the start of a line, so TryExec cannot match
    // Exec; the first such line wins.
    const std::string start = "\n" + key + "=";
    const auto at = text.find(start);
    if (at == std::string::npos) {
        return "";
    }
    const auto from = at + start.size();
    // With no newline after the value, find returns npos and substr takes the rest of the text.
    return text.substr(from, text.find('\n', from) - from);
}

// Every path under a folder, relative to it.
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> paths;
    // Both folders and files are listed, at every depth.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.insert(entry.path().lexically_relative(folder).string());
    }
    return paths;
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // base is named after the test, so each test has a folder of its own.
        base = fs::path(TestEnvironment::Folder().toStdString()) / name;
        // Blanks in every path, as in a home called "Zhang San".
        home = base / "user home";
        // XDG_DATA_HOME points inside the home, so the test that drops it still stays under home.
        data = home / "my data";
        root = data / "tranzio-app";
        fs::create_directories(data / "Tranzio");
        // A settings file written before installing must come through every install and uninstall
        // unchanged.
        WriteBytes(SettingsFile().string(), kSettings);
        environment = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_DATA_HOME keep everything the installer writes under base.
        environment.insert("HOME", Text(home));
        environment.insert("XDG_DATA_HOME", Text(data));
    }

    fs::path SettingsFile() const { return data / "Tranzio" / "UserSettings.config"; }

    Outcome Install(const std::string& version, const QStringList& arguments = {}) {
        // sh runs the self-extracting file with --quiet; the test's own arguments follow --.
        return RunProgram("sh", QStringList{Text(Installer(version)), "--quiet", "--"} + arguments,
                          environment);
    }

    static constexpr const char* kSettings = "{\"OutputDir\": \"/somewhere/mine\"}\n";
    fs::path base;
    fs::path home;
    fs::path data;
    fs::path root;
    QProcessEnvironment environment;
};

TEST_F(InstallerTest, InstallsForTheUserWithWorkingProgramsLinksAndDesktopFiles) {
    const Outcome run = Install("9.8.7");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_EQ(ReadBytes(SettingsFile().string()), kSettings);
    // current is a relative link naming the version folder.
    EXPECT_EQ(fs::read_symlink(root / "current"), "9.8.7");
    const fs::path program = root / "9.8.7";
    for (const char* file : {"Tranzio", "tranzio-cli"}) {
        EXPECT_EQ(::access((program / file).c_str(), X_OK), 0) << file;
    }
    for (const char* picture : {"icon/menu.png", "icon/loading.gif"}) {
        EXPECT_EQ(ReadBytes((program / picture).string()),
                  ReadBytes((SourceRoot() / "app" / picture).string()))
            << picture;
    }
    EXPECT_EQ(ReadBytes((program / "VERSION").string()), "9.8.7\n");
    // bin/encoder and bin/mediainfo must resolve to the encoder and probe found on PATH.
    EXPECT_EQ(fs::canonical(program / "bin/encoder"), fs::canonical(Which("ffmpeg")));
    EXPECT_EQ(fs::canonical(program / "bin/mediainfo"), fs::canonical(Which("ffprobe")));
    // Nothing half-made is left beside the versions.
    for (const std::string& entry : Tree(root)) {
        // Only the two marker names may begin with a dot.
        EXPECT_TRUE(entry[0] != '.' || entry == ".tranzio-install" || entry == ".made-folders")
            << entry;
    }

    const fs::path icons = data / "icons/hicolor";
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        // Each size folder must hold a PNG whose header gives that size.
        EXPECT_EQ(PngSize(icons / folder / "apps/tranzio.png"), std::make_pair(size, size)) << size;
    }
    EXPECT_TRUE(fs::is_regular_file(icons / "scalable/apps/tranzio.svg"));

    // The home has a blank, so Exec quotes the launcher's path.
    const fs::path desktop = data / "applications/tranzio.desktop";
    const fs::path launcher = home / ".local/bin/tranzio";
    EXPECT_EQ(DesktopValue(desktop, "Exec"), "\"" + launcher.string() + "\"");
    EXPECT_EQ(DesktopValue(desktop, "Icon"), "tranzio");
    EXPECT_EQ(fs::canonical(launcher), fs::canonical(program / "Tranzio"));
    // desktop-file-validate must accept the written file.
    const Outcome validation = RunProgram("desktop-file-validate", {Text(desktop)});
    EXPECT_EQ(validation.exitCode, 0) << validation.output;

    // The installed command-line tool runs from the launcher and finds its probe in bin/.
    const QString cli = Text(home / ".local/bin/tranzio-cli");
    const Outcome help = RunProgram(cli, {"--help"}, environment);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("Usage: tranzio-cli"), std::string::npos) << help.output;
    // A probe of a generated test video must report its width.
    const Outcome probe = RunProgram(
        cli, {"probe", QString::fromStdString(MediaFactory::Make("av.mp4"))}, environment);
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find("\"Width\": \"640\""), std::string::npos) << probe.output;
}

TEST_F(InstallerTest, ANewVersionTakesOverWhileTheOldFolderStays) {
    // The default data folder this time.
    environment.remove("XDG_DATA_HOME");
    root = home / ".local/share/tranzio-app";

    ASSERT_EQ(Install("9.8.7").exitCode, 0);
    const Outcome second = Install("9.8.8");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(fs::read_symlink(root / "current"), "9.8.8");
    // A window started from the old version still has its files.
    EXPECT_TRUE(fs::is_regular_file(root / "9.8.7/Tranzio"));
    // tranzio-cli must now follow the newer version.
    EXPECT_EQ(fs::canonical(home / ".local/bin/tranzio-cli"),
              fs::canonical(root / "9.8.8/tranzio-cli"));

    // The same version again replaces its folder.
    const Outcome again = Install("9.8.8");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(fs::read_symlink(root / "current"), "9.8.8");
    EXPECT_EQ(ReadBytes((root / "current/VERSION").string()), "9.8.8\n");
    // The exact list of entries shows that no temporary or backup folder was left behind.
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(root)) {
        entries.insert(entry.path().filename().string());
    }
    EXPECT_EQ(entries, (std::set<std::string>{".made-folders", ".tranzio-install", "9.8.7", "9.8.8",
                                              "current", "uninstall.sh"}));
    EXPECT_TRUE(fs::is_regular_file(home / ".local/share/applications/tranzio.desktop"));
}

TEST_F(InstallerTest, UninstallRemovesAllItMadeAndLeavesTheWorkspace) {
    ASSERT_EQ(Install("9.8.7").exitCode, 0);
    ASSERT_EQ(Install("9.8.8").exitCode, 0);
    // This file was not made by the installer, but it sits in a folder the installer also uses.
    const fs::path ownFile = data / "applications/other.desktop";
    WriteBytes(ownFile.string(), "[Desktop Entry]\n");

    const Outcome run = RunProgram(Text(root / "uninstall.sh"), {}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The folder of another program's entry stays; the ones the installs made go.
    EXPECT_EQ(Tree(home), (std::set<std::string>{
                              "my data", "my data/Tranzio", "my data/Tranzio/UserSettings.config",
                              "my data/applications", "my data/applications/other.desktop"}));
    // The settings file must come through the uninstall unchanged.
    EXPECT_EQ(ReadBytes(SettingsFile().string()), kSettings);
}

TEST_F(InstallerTest, SystemInstallUnderDestdirNamesTheFinalPlaces) {
    const fs::path packageRoot = base / "package root";
    const Outcome run = Install("9.8.7", {"--system", "--destdir", Text(packageRoot)});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Under --destdir the files land beneath packageRoot, while every link and the Exec line name
    // the final path without that prefix.
    EXPECT_EQ(fs::read_symlink(packageRoot / "opt/tranzio/current"), "9.8.7");
    EXPECT_TRUE(fs::is_regular_file(packageRoot / "opt/tranzio/9.8.7/Tranzio"));
    EXPECT_EQ(fs::read_symlink(packageRoot / "usr/local/bin/tranzio"),
              "/opt/tranzio/current/Tranzio");
    EXPECT_EQ(fs::read_symlink(packageRoot / "usr/local/bin/tranzio-cli"),
              "/opt/tranzio/current/tranzio-cli");
    EXPECT_EQ(DesktopValue(packageRoot / "usr/share/applications/tranzio.desktop", "Exec"),
              "/usr/local/bin/tranzio");
    EXPECT_EQ(PngSize(packageRoot / "usr/share/icons/hicolor/48x48/apps/tranzio.png"),
              std::make_pair(48, 48));
    EXPECT_TRUE(
        fs::is_regular_file(packageRoot / "usr/share/icons/hicolor/scalable/apps/tranzio.svg"));
    // uninstall.sh must be written for the final root.
    EXPECT_NE(
        ReadBytes((packageRoot / "opt/tranzio/uninstall.sh").string()).find("root=/opt/tranzio\n"),
        std::string::npos);
    // The user's home gets nothing.
    EXPECT_EQ(Tree(home).size(), 3u);

    const fs::path otherPrefix = base / "other package";
    const Outcome prefixed = Install(
        "9.8.7", {"--system", "--prefix", "/opt/tranzio two", "--destdir", Text(otherPrefix)});
    ASSERT_EQ(prefixed.exitCode, 0) << prefixed.output;
    EXPECT_EQ(fs::read_symlink(otherPrefix / "usr/local/bin/tranzio"),
              "/opt/tranzio two/current/Tranzio");
}

// Each refusal leaves the files it names and the home as they were.
TEST_F(InstallerTest, RefusesToTakeOverWhatIsNotItsOwn) {
    const fs::path launcher = home / ".local/bin/tranzio";
    fs::create_directories(launcher.parent_path());
    // This launcher belongs to another program.
    WriteBytes(launcher.string(), "#!/bin/sh\necho another program\n");
    const Outcome taken = Install("9.8.7");
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_NE(taken.output.find("is not a Tranzio launcher"), std::string::npos) << taken.output;
    EXPECT_EQ(ReadBytes(launcher.string()), "#!/bin/sh\necho another program\n");
    // The refusal comes before anything is made.
    EXPECT_FALSE(fs::exists(root));
    fs::remove(launcher);

    // uninstall.sh removes the install folder whole, so a folder with other files is refused.
    const fs::path documents = home / "Documents";
    fs::create_directories(documents);
    WriteBytes((documents / "notes.txt").string(), "keep");
    const Outcome busy = Install("9.8.7", {"--prefix", Text(documents)});
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.output.find("holds other files"), std::string::npos) << busy.output;
    EXPECT_EQ(Tree(documents), std::set<std::string>{"notes.txt"});

    // data holds the Tranzio settings folder, so it is refused as a prefix.
    const Outcome workspace = Install("9.8.7", {"--prefix", Text(data)});
    EXPECT_EQ(workspace.exitCode, 1);
    EXPECT_NE(workspace.output.find("would hold the workspace"), std::string::npos)
        << workspace.output;
    EXPECT_EQ(Tree(data), (std::set<std::string>{"Tranzio", "Tranzio/UserSettings.config"}));
}

TEST_F(InstallerTest, RefusesWithoutTheEncoderAndProbe) {
    // Every tool of the system but those two.
    const fs::path tools = base / "tools";
    fs::create_directories(tools);
    // Linking every /usr/bin entry except the two keeps sh and the other tools the installer needs
    // on PATH.
    for (const auto& entry : fs::directory_iterator("/usr/bin")) {
        const std::string name = entry.path().filename().string();
        if (name != "ffmpeg" && name != "ffprobe") {
            fs::create_symlink(entry.path(), tools / name);
        }
    }
    environment.insert("PATH", Text(tools));
    const Outcome run = Install("9.8.7");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("ffmpeg/ffprobe not found: sudo apt-get install ffmpeg"),
              std::string::npos)
        << run.output;
    // The home must keep only the three entries SetUp made: nothing was installed.
    EXPECT_EQ(Tree(home).size(), 3u);
}

TEST(MakeInstallerTest, RefusesVersionsThatAreNotTwoOrThreeNumbers) {
    const fs::path folder = fs::path(TestEnvironment::Folder().toStdString()) / "refused";
    // The refused versions are one number, four numbers, a letter, a prefix, an empty part, a
    // trailing blank, the empty string and two versions split by a newline.
    for (const char* version : {"1", "1.2.3.4", "1.x", "v1.2", "1..2", "1.2 ", "", "1.2\n3.4"}) {
        const fs::path output = folder / "installer.run";
        const Outcome run = MakeInstaller(version, output);
        EXPECT_EQ(run.exitCode, 1) << version;
        EXPECT_NE(run.output.find("is not 2 or 3 numbers"), std::string::npos) << run.output;
        // A refused version must leave no output file.
        EXPECT_FALSE(fs::exists(output)) << version;
    }
}

}  // namespace
