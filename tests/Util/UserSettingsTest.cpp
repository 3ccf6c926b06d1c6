/*
 * Tests UserSettings, which keeps the output folder and the last dialog folders in a JSON config
 * file. A file that is missing, unparsable or holds unusable values falls back to a default
 * folder, which is created on use but never stored. Each setter rewrites the whole file and keeps
 * unknown keys. A durability test kills a helper process during rewrites and checks that the file
 * always parses to a known value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <set>
#include <signal.h>

#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/TxtUtil.h"
#include "Util/UserSettings.h"
#include "Util/Workspace.h"
#include "support/ChildProcess.h"
#include "support/SettingsValues.h"
#include "support/TestEnvironment.h"

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Both paths are inside the fixture's temporary folder, and the non-ASCII default folder does
    // not exist until GetOutputDir creates it.
    std::string path = (folder.path() + "/UserSettings.config").toStdString();
    std::string defaultDir = (folder.path() + "/默认输出").toStdString();
};

TEST_F(UserSettingsTest, WithoutAFileTheDefaultIsCreatedButNotStored) {
    UserSettings settings(path);
    EXPECT_EQ(settings.GetOutputDir(defaultDir), defaultDir);
    EXPECT_TRUE(OSUtil::FileExists(defaultDir));
    // Asking for the folder must not create the config file.
    EXPECT_FALSE(OSUtil::FileExists(path));
}

TEST_F(UserSettingsTest, ChosenFolderIsStoredAloneAndReadBack) {
    {
        UserSettings settings(path);
        // The quotes and non-ASCII text in the folder name test escaping in the stored file.
        settings.SetOutputDir("/media/视频 \"x\"");
    }
    SimpleJson stored;
    ASSERT_TRUE(stored.ParseFile(path));
    EXPECT_EQ(stored.Keys(), std::vector<std::string>{"OutputDir"});
    // The stored file uses the pretty four-space form, with the inner quotes escaped.
    EXPECT_EQ(TxtUtil::ReadAll(path), "{\n    \"OutputDir\": \"/media/视频 \\\"x\\\"\"\n}");

    UserSettings reloaded(path);
    EXPECT_EQ(reloaded.GetOutputDir(defaultDir), "/media/视频 \"x\"");
    EXPECT_FALSE(OSUtil::FileExists(defaultDir));  // a stored folder is returned unchecked
}

TEST_F(UserSettingsTest, UnknownKeysSurviveARewriteInKeyOrder) {
    TxtUtil::WriteAll(path, R"({"Zeta": "z", "OutputDir": "/old", "Alpha": "a"})");
    UserSettings settings(path);
    settings.SetOutputDir("/new");
    SimpleJson stored;
    ASSERT_TRUE(stored.ParseFile(path));
    // After a rewrite the keys come back sorted, not in their original order Zeta, OutputDir,
    // Alpha.
    EXPECT_EQ(stored.Keys(), (std::vector<std::string>{"Alpha", "OutputDir", "Zeta"}));
    EXPECT_EQ(stored.get("Zeta"), "z");
    EXPECT_EQ(stored.get("OutputDir"), "/new");
}

class UserSettingsBadFile : public UserSettingsTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(UserSettingsBadFile, CountsAsMissingAndIsReplacedOnTheNextChoice) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam());
    file.close();

    UserSettings settings(path);
    EXPECT_EQ(settings.GetOutputDir(defaultDir), defaultDir);
    settings.SetOutputDir("/chosen");
    // A fresh object reads the file again, which shows that the bad content was replaced by a
    // valid file.
    EXPECT_EQ(UserSettings(path).GetOutputDir(defaultDir), "/chosen");
}

// Each row must read as the default. The rows are an empty file, a bare mark, cut-off JSON and a
// non-object, then a number or an object as OutputDir, null and text with no mark, and finally an
// empty folder and a relative one.
INSTANTIATE_TEST_SUITE_P(Cases, UserSettingsBadFile,
                         ::testing::Values("", "\xEF\xBB\xBF", "\xEF\xBB\xBF{\"OutputDir\": ",
                                           "\xEF\xBB\xBF[\"/a\"]",
                                           "\xEF\xBB\xBF{\"OutputDir\": 5}",
                                           "\xEF\xBB\xBF{\"OutputDir\": {\"a\": \"b\"}}",
                                           "\xEF\xBB\xBFnull", "garbage without a mark",
                                           // No folder, or one relative to wherever the
                                           // program happens to run.
                                           "\xEF\xBB\xBF{\"OutputDir\": \"\"}",
                                           "\xEF\xBB\xBF{\"OutputDir\": \"videos/out\"}"));

// Stored settings that once sent outputs to the filesystem root, or through a path cut at
// a NUL onto an existing file.
TEST_F(UserSettingsTest, StoredFindingsGiveAUsableFolder) {
    const struct {
        const char* file;
        std::string outputDir;  // "" for the default folder
    } cases[] = {
        {"nul", ""},
        {"empty_outputdir", ""},
        {"no_bom", "/tmp/chosen"},
    };
    for (const auto& c : cases) {
        const std::string finding =
            std::string(TRANZIO_TEST_DATA "/fuzz-findings/settings/UserSettings.config.") + c.file;
        // The earlier copy is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(QString::fromStdString(path));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(finding), QString::fromStdString(path)));
        // An empty outputDir in a row means the fixture's default folder is expected.
        const std::string expected = c.outputDir.empty() ? defaultDir : c.outputDir;
        EXPECT_EQ(UserSettings(path).GetOutputDir(defaultDir), expected) << c.file;
    }
}

TEST_F(UserSettingsTest, AFolderWithANulOrALineBreakIsNoFolder) {
    // The stored text holds JSON escapes, so the parsed folder contains a real NUL, LF or CR and
    // must be refused.
    for (const std::string& stored : {std::string("/media/a\\u0000/b"), std::string("/media/a\\nb"),
                                      std::string("/media/a\\rb")}) {
        TxtUtil::WriteAll(path, "{\"OutputDir\": \"" + stored + "\"}");
        EXPECT_EQ(UserSettings(path).GetOutputDir(defaultDir), defaultDir) << stored;
    }
}

TEST_F(UserSettingsTest, AFileEditedWithoutTheByteOrderMarkIsRead) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"OutputDir\": \"/plain\"}");
    file.close();
    EXPECT_EQ(UserSettings(path).GetOutputDir(defaultDir), "/plain");
}

// A file from before the remembered dialog folders loads as it did; kept folders are read
// back, and unusable ones are none.
TEST_F(UserSettingsTest, RememberedDialogFoldersAreReadBackOrNone) {
    TxtUtil::WriteAll(path, "{\"OutputDir\": \"/plain\"}");
    {
        UserSettings old(path);
        EXPECT_EQ(old.GetOutputDir(defaultDir), "/plain");
        // A file without the dialog keys gives empty strings for them.
        EXPECT_EQ(old.LastInputDir(), "");
        EXPECT_EQ(old.LastOutputPickDir(), "");
        old.SetLastInputDir("/media/视频");
        old.SetLastOutputPickDir("/media/out");
    }
    UserSettings again(path);
    EXPECT_EQ(again.GetOutputDir(defaultDir), "/plain");
    EXPECT_EQ(again.LastInputDir(), "/media/视频");
    EXPECT_EQ(again.LastOutputPickDir(), "/media/out");
    // A relative path, an empty string, a line break or a NUL each make a stored dialog folder
    // read back as empty.
    for (const std::string& stored : {std::string("relative/dir"), std::string(""),
                                      std::string("/media/a\\nb"), std::string("/media/a\\u0000b")}) {
        TxtUtil::WriteAll(path, "{\"LastInputDir\": \"" + stored + "\", \"LastOutputPickDir\": \"" +
                                    stored + "\"}");
        UserSettings settings(path);
        EXPECT_EQ(settings.LastInputDir(), "") << stored;
        EXPECT_EQ(settings.LastOutputPickDir(), "") << stored;
    }
}

TEST(UserSettingsInstance, LivesInTheWorkspaceRootWithThePlatformDefault) {
    // The expected default is built from TestEnvironment::Folder(), so the singleton's home folder
    // lies inside the test folder.
    UserSettings& settings = UserSettings::Instance();
    const std::string expectedDefault =
        (TestEnvironment::Folder() + "/home/Videos/Tranzio输出").toStdString();
    EXPECT_EQ(UserSettings::DefaultOutputDir(), expectedDefault);
    EXPECT_EQ(settings.OutputDir(), expectedDefault);
    EXPECT_TRUE(OSUtil::FileExists(expectedDefault));

    settings.SetOutputDir("/somewhere");
    // Setting a folder on the singleton writes UserSettings.config into the workspace root.
    EXPECT_TRUE(OSUtil::FileExists(OSUtil::JoinPath(Workspace::Root(), "UserSettings.config")));
    EXPECT_EQ(settings.OutputDir(), "/somewhere");
}

// A writer killed at any moment leaves the old or the new file, never a broken one.
TEST(UserSettingsDurability, KillDuringRewriteNeverLeavesABrokenFile) {
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/UserSettings.config").toStdString();
    // A complete file holding /initial is written first, so every later read starts from a valid
    // file.
    UserSettings(path).SetOutputDir("/initial");
    // The only acceptable values are the initial one and the two values the helper switches
    // between.
    const std::set<std::string> expected = {"/initial", SettingsValues::Alternating(0),
                                            SettingsValues::Alternating(1)};

    for (int round = 0; round < 60; ++round) {
        ChildProcess writer(TestEnvironment::BuiltProgram("tranzio_test_helper"),
                            {"rewrite-settings", QString::fromStdString(path)});
        // Waiting for the helper to print writing makes the kill land during its rewrites rather
        // than before they start.
        ASSERT_TRUE(writer.WaitForOutput("writing"));
        // A random delay of 1 to 39 ms spreads the kill over different points of the write across
        // the 60 rounds.
        QThread::msleep(QRandomGenerator::global()->bounded(1, 40));
        writer.Signal(SIGKILL);
        ASSERT_TRUE(writer.WaitForExit());

        SimpleJson stored;
        ASSERT_TRUE(stored.ParseFile(path)) << "round " << round;
        ASSERT_TRUE(stored.IsObjectOfStrings()) << "round " << round;
        const std::string value = UserSettings(path).GetOutputDir("/default");
        // Only the first 40 characters are printed, so a broken value stays readable in the
        // failure message.
        ASSERT_EQ(expected.count(value), 1u) << "round " << round << ": " << value.substr(0, 40);
    }
}

}  // namespace
