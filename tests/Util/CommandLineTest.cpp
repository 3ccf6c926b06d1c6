#include <gtest/gtest.h>

#include "Util/CommandLine.h"

TEST(CommandLineTest, TextAndArgumentsComeFromTheSamePieces) {
    CommandLine command("/opt/bin/tool");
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
    EXPECT_EQ(command.Text(), "\"tool\" -preset  -s x");
    EXPECT_EQ(command.Arguments(), (QStringList{"-preset", "", "-s", "x"}));
}
