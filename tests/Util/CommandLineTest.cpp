/*
 * Checks that CommandLine builds its display text and its QProcess program and arguments from the
 * same pieces. Options splits on spaces, Quoted is wrapped in double quotes in the text only, and
 * Value is passed as it is. It also checks that ShellText passes every piece through /bin/sh
 * unchanged.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "Util/CommandLine.h"

TEST(CommandLineTest, TextAndArgumentsComeFromTheSamePieces) {
    CommandLine command("/opt/bin/tool");
    // "-y -i" becomes two arguments, and the quotes inside the Quoted piece are not escaped in
    // Text.
    command.Options("-y -i").Quoted("/in/a \"b\" $c -中文.mkv").Options("-s").Value("1280x720");
    command.Quoted("/out/x y.mp4");

    EXPECT_EQ(command.Text(),
              "\"/opt/bin/tool\" -y -i \"/in/a \"b\" $c -中文.mkv\" -s 1280x720 \"/out/x y.mp4\"");
    EXPECT_EQ(command.Program(), QString("/opt/bin/tool"));
    EXPECT_EQ(command.Arguments(), (QStringList{"-y", "-i", "/in/a \"b\" $c -中文.mkv", "-s",
                                                "1280x720", "/out/x y.mp4"}));
}

TEST(CommandLineTest, EmptyValuesStayInTextAndArguments) {
    CommandLine command("tool");
    command.Options("-preset").Value("").Options("-s").Value("x");
    // An empty value still counts as an argument, and it leaves two spaces in the text.
    EXPECT_EQ(command.Text(), "\"tool\" -preset  -s x");
    EXPECT_EQ(command.Arguments(), (QStringList{"-preset", "", "-s", "x"}));
}

TEST(CommandLineTest, ShellTextGivesEveryPieceBackUnchanged) {
    const QStringList pieces = {"%s\\n",       "a $(touch pwned) `id` b.mp4", "it's \"q\"",
                                "",             "-中文 名.mp4",                 "plain/path-1.mp4",
                                "semi;colon&|", "*?[glob]"};
    CommandLine command("printf");
    for (const QString& piece : pieces) {
        command.Quoted(piece.toStdString());
    }
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromStdString(command.ShellText())});
    ASSERT_TRUE(shell.waitForFinished());
    // printf takes the first piece as its format, so the output is every other piece, one per
    // line. removeLast drops the empty text after the last "\n".
    QStringList printed = QString::fromUtf8(shell.readAllStandardOutput()).split('\n');
    printed.removeLast();
    EXPECT_EQ(printed, pieces.mid(1));
    // If the command substitution had run in the shell, a file named "pwned" would exist now.
    EXPECT_FALSE(QFile::exists("pwned"));
}
