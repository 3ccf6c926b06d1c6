/*
 * Checks that each Workspace folder function returns a fixed subfolder of the workspace root. It
 * also checks that the function creates the subfolder again, both after the whole root is deleted
 * and after only that subfolder is.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "Util/OSUtil.h"
#include "Util/Workspace.h"
#include "support/TestEnvironment.h"

namespace {

using FolderFunction = std::string (*)();

// Pairs the expected subfolder name with the function that should return it, and the name also
// labels the test instance.
struct FolderCase {
    const char* name;
    FolderFunction function;
};

class WorkspaceFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(WorkspaceFolders, CreatedOnUseAndAgainAfterDeletion) {
    const std::string root = Workspace::Root();
    // The root is expected under the test folder's xdg_data_home.
    EXPECT_EQ(root, (TestEnvironment::Folder() + "/xdg_data_home/Tranzio").toStdString());
    const std::string expected = OSUtil::JoinPath(root, GetParam().name);

    // Deleting the whole root first shows that the function also creates missing parent folders.
    QDir(QString::fromStdString(root)).removeRecursively();
    EXPECT_EQ(GetParam().function(), expected);
    EXPECT_TRUE(QDir(QString::fromStdString(expected)).exists());

    QDir(QString::fromStdString(expected)).removeRecursively();
    EXPECT_EQ(GetParam().function(), expected);
    EXPECT_TRUE(QDir(QString::fromStdString(expected)).exists());
}

INSTANTIATE_TEST_SUITE_P(All, WorkspaceFolders,
                         ::testing::Values(FolderCase{"appjoblogs", &Workspace::JobLogsDir},
                                           FolderCase{"appjobfile", &Workspace::JobFilesDir},
                                           FolderCase{"applogs", &Workspace::AppLogsDir},
                                           FolderCase{"appdata", &Workspace::AppDataDir}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
