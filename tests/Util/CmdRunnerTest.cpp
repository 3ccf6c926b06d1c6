#include <gtest/gtest.h>

#include <signal.h>

#include "Util/CmdUtil.h"
#include "Util/QtCmdRunner.h"

namespace {

// A shell runs only the fixed test script; the text under test reaches it as an argument.
CommandLine Shell(const std::string& script, const std::vector<std::string>& args = {}) {
    CommandLine command("/bin/sh");
    command.Value("-c").Value(script).Value("sh");
    for (const std::string& arg : args) {
        command.Value(arg);
    }
    return command;
}

std::vector<std::string> ReadAll(Util::QtCmdRunner& runner) {
    std::vector<std::string> lines;
    while (!runner.IsCompleted()) {
        lines.push_back(runner.ReadStdout());
    }
    return lines;
}

TEST(QtCmdRunnerTest, CarriageReturnsEndLinesAndTheLastLineFollowsCompletion) {
    testing::internal::CaptureStdout();
    // The tool pauses so that "c" is read before the tool ends.
    Util::QtCmdRunner runner(Shell("printf 'a\\r\\nb\\rc'; sleep 0.3; exit 3"));
    runner.Start();
    EXPECT_GT(runner.GetProcessId(), 0);
    std::vector<std::string> lines;
    lines.push_back(runner.ReadStdout());
    lines.push_back(runner.ReadStdout());
    lines.push_back(runner.ReadStdout());
    EXPECT_TRUE(runner.IsCompleted());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "b\n", "c"}));
    EXPECT_EQ(runner.GetExitCode(), 3);
    EXPECT_TRUE(runner.ExitedNormally());
}

TEST(QtCmdRunnerTest, StandardErrorIsMergedAndNulEndsAChunk) {
    testing::internal::CaptureStdout();
    Util::QtCmdRunner runner(
        Shell("printf 'out\\n'; sleep 0.1; printf 'err\\n' >&2; sleep 0.1; "
              "printf 'x\\000hidden\\n'; sleep 0.1; printf 'y\\n'; sleep 0.2"));
    runner.Start();
    std::vector<std::string> lines = ReadAll(runner);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines, (std::vector<std::string>{"out\n", "err\n", "xy\n", ""}));
    EXPECT_EQ(runner.GetExitCode(), 0);
}

TEST(QtCmdRunnerTest, ProgramThatCannotStartCompletesWithOneEmptyLine) {
    testing::internal::CaptureStdout();
    Util::QtCmdRunner runner(CommandLine("/no/such/program"));
    runner.Start();
    EXPECT_EQ(runner.ReadStdout(), "");
    EXPECT_TRUE(runner.IsCompleted());
    EXPECT_EQ(runner.GetExitCode(), -1);
    EXPECT_FALSE(runner.ExitedNormally());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " QtCmdRunner::ReadStdout, this->isCompleted = true\n");
}

TEST(QtCmdRunnerTest, KilledToolIsNotANormalExit) {
    testing::internal::CaptureStdout();
    Util::QtCmdRunner runner(Shell("printf 'started\\n'; exec sleep 30"));
    runner.Start();
    EXPECT_EQ(runner.ReadStdout(), "started\n");
    ::kill(runner.GetProcessId(), SIGKILL);
    ReadAll(runner);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(runner.ExitedNormally());
}

TEST(CmdUtilTest, StandardOutputLinesWithoutEmptyOnes) {
    EXPECT_EQ(CmdUtil::GetStdoutLineList(Shell("printf 'x\\r\\n\\r\\ny\\n'; echo ignored >&2")),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(CmdUtil::GetStdoutLineList(Shell("true")).empty());
    EXPECT_TRUE(CmdUtil::GetStdoutLineList(CommandLine("/no/such/program")).empty());
}

TEST(CmdUtilTest, AwkwardArgumentsReachTheToolUnchanged) {
    const std::vector<std::string> awkward = {"a b", "\"quoted\"", "$HOME", "-dash",
                                              "中文 名字", "back\\slash", "'single'", "*"};
    EXPECT_EQ(CmdUtil::GetStdoutLineList(Shell("printf '%s\\n' \"$@\"", awkward)), awkward);
}

}  // namespace
