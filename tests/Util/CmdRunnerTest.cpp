/*
 * Tests QtCmdRunner, CmdUtil::GetStdoutLineList and LineSplitter by running fixed scripts through
 * /bin/sh. QtCmdRunner is driven as Start, then repeated ReadStdout calls until IsCompleted, then
 * the exit status. Each line it hands out ends with "\n", and one unfinished or empty read comes
 * after the tool ends. The output limits are checked too: endless output ends the tool, and
 * overlong lines are cut to LineSplitter::kLongestLine. Standard output is captured around the
 * runner because the runner itself prints to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/resource.h>

#include "Util/CmdUtil.h"
#include "Util/LineSplitter.h"
#include "Util/QtCmdRunner.h"

namespace {

// A shell runs only the fixed test script; the text under test reaches it as an argument.
CommandLine Shell(const std::string& script, const std::vector<std::string>& args = {}) {
    // With sh -c, the word after the script becomes $0, so the test arguments arrive as $1 onward
    // and as "$@".
    CommandLine command("/bin/sh");
    command.Value("-c").Value(script).Value("sh");
    for (const std::string& arg : args) {
        command.Value(arg);
    }
    return command;
}

// Keeps the final read as well, which is "" when the output ended with a line break.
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
    // Standard error appears in order among standard output. The final "" is the read made after
    // the tool ended.
    EXPECT_EQ(lines, (std::vector<std::string>{"out\n", "err\n", "xy\n", ""}));
    EXPECT_EQ(runner.GetExitCode(), 0);
}

TEST(QtCmdRunnerTest, ProgramThatCannotStartCompletesWithOneEmptyLine) {
    testing::internal::CaptureStdout();
    // A program that cannot start still completes: one empty read, exit code -1, not a normal
    // exit, and one line printed to standard output.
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
    // Only standard output is kept: "\r\n" is one line ending and empty lines are dropped. No
    // output, or a program that never starts, gives an empty list.
    EXPECT_EQ(CmdUtil::GetStdoutLineList(Shell("printf 'x\\r\\n\\r\\ny\\n'; echo ignored >&2")),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(CmdUtil::GetStdoutLineList(Shell("true")).empty());
    EXPECT_TRUE(CmdUtil::GetStdoutLineList(CommandLine("/no/such/program")).empty());
}

TEST(CmdUtilTest, AwkwardArgumentsReachTheToolUnchanged) {
    const std::vector<std::string> awkward = {"a b", "\"quoted\"", "$HOME", "-dash",
                                              "中文 名字", "back\\slash", "'single'", "*"};
    // printf prints each argument on its own line, so an argument that was split, quoted or
    // expanded on the way would change the list.
    EXPECT_EQ(CmdUtil::GetStdoutLineList(Shell("printf '%s\\n' \"$@\"", awkward)), awkward);
}

// Peak memory of this process so far, in MiB.
long PeakMib() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kibibytes, so dividing by 1024 gives MiB.
    return usage.ru_maxrss / 1024;
}

// A probe tool that never stops writing is ended at the output limit, long before its
// time is up, without taking the memory it writes.
TEST(CmdUtilTest, EndlessOutputEndsTheToolAtTheLimit) {
    const long before = PeakMib();
    // Three endless producers: short lines, 100000-byte lines, and NUL bytes with no line break at
    // all. Each one must end with an empty list.
    for (const char* endless : {"yes", "yes \"$(head -c 100000 /dev/zero | tr '\\0' x)\"",
                                "head -c 100000000000 /dev/zero"}) {
        testing::internal::CaptureStdout();
        const std::vector<std::string> lines = CmdUtil::GetStdoutLineList(Shell(endless));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(lines.empty()) << endless;
    }
    // Unbounded, these write gigabytes before their time is up; the sanitizers add their own.
    EXPECT_LT(PeakMib() - before, 1024) << "MiB taken by endless output";
}

TEST(CmdUtilTest, OverlongLinesKeepTheirBeginning) {
    const std::vector<std::string> lines = CmdUtil::GetStdoutLineList(
        Shell("head -c 200000 /dev/zero | tr '\\0' a; printf '\\nwidth=640\\n'"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(LineSplitter::kLongestLine, 'a'));
    EXPECT_EQ(lines[1], "width=640");
}

// Encoder output without line breaks is handed out in pieces of bounded length as it
// comes, never kept whole.
TEST(QtCmdRunnerTest, OutputWithoutLineBreaksComesInBoundedLines) {
    testing::internal::CaptureStdout();
    Util::QtCmdRunner runner(Shell("head -c 30000000 /dev/zero | tr '\\0' x; printf '\\nend\\n'"));
    runner.Start();
    std::size_t longest = 0;
    std::vector<std::string> last;
    while (!runner.IsCompleted()) {
        const std::string line = runner.ReadStdout();
        longest = std::max(longest, line.size());
        last.push_back(line);
    }
    testing::internal::GetCapturedStdout();
    // One more than kLongestLine allows for the "\n" the runner appends.
    EXPECT_LE(longest, LineSplitter::kLongestLine + 1);
    EXPECT_NE(std::find(last.begin(), last.end(), "end\n"), last.end());
}

// The chunks are fed in order; the lines are what TakeLine yields, and rest is what TakeRest
// returns afterwards.
struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string rest;
};

TEST(LineSplitterTest, LineEndsAcrossChunks) {
    // CrLfSplitByAChunk: the "\n" at the start of the second chunk completes the "\r" before it,
    // so no extra empty line appears. In EmptyLinesStay, "\n", "\r" and "\r\n" each end one empty
    // line.
    const SplitCase cases[] = {
        {"NewLines", {"a\nb\n"}, {"a", "b"}, ""},
        {"CarriageReturns", {"frame=1\rframe=2\r"}, {"frame=1", "frame=2"}, ""},
        {"CrLfIsOneEnd", {"a\r\nb\r\n"}, {"a", "b"}, ""},
        {"CrLfSplitByAChunk", {"a\r", "\nb"}, {"a"}, "b"},
        {"EmptyLinesStay", {"\n\r\r\n"}, {"", "", ""}, ""},
        {"LineAcrossChunks", {"wid", "th=6", "40\n"}, {"width=640"}, ""},
        {"Unfinished", {"a\nrest"}, {"a"}, "rest"},
    };
    for (const SplitCase& c : cases) {
        LineSplitter splitter;
        for (const std::string& chunk : c.chunks) {
            splitter.Feed(chunk.data(), chunk.size());
        }
        std::vector<std::string> lines;
        while (splitter.HasLine()) {
            lines.push_back(splitter.TakeLine());
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(splitter.TakeRest(), c.rest) << c.name;
    }
}

TEST(LineSplitterTest, AnOverlongLineKeepsItsBeginningOnly) {
    LineSplitter splitter;
    // Ten pieces of kLongestLine/3 + 7 bytes together exceed the limit by more than three times
    // it. Only the first kLongestLine bytes are kept, and the line after the break is untouched.
    const std::string piece(LineSplitter::kLongestLine / 3 + 7, 'x');
    for (int i = 0; i < 10; ++i) {
        splitter.Feed(piece.data(), piece.size());
    }
    splitter.Feed("\nnext\n", 6);
    ASSERT_TRUE(splitter.HasLine());
    EXPECT_EQ(splitter.TakeLine(), std::string(LineSplitter::kLongestLine, 'x'));
    EXPECT_EQ(splitter.TakeLine(), "next");
    EXPECT_FALSE(splitter.HasLine());
}

}  // namespace
