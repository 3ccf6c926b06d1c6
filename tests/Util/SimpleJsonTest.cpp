/*
 * Exercises SimpleJson as an ordered object of string members. Set keeps the place where a key was
 * first inserted. get throws a std::string for a key that is absent or not a string, and a failed
 * or non-object parse leaves no keys. The tests check both the compact and the pretty text, and
 * check that what Save writes reads back through TxtUtil::ReadAll as exactly the pretty text that
 * ParseFile then loads.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Util/SimpleJson.h"
#include "Util/TxtUtil.h"

namespace {

// Returns the text of the std::string that get throws for name, or "no exception" when get returns
// normally, so tests can compare messages with a plain equality.
std::string MissingKeyError(const SimpleJson& json, const std::string& name) {
    try {
        json.get(name);
    } catch (const std::string& error) {
        return error;
    }
    return "no exception";
}

TEST(SimpleJsonTest, SetAppendsNewMembersAndReplacesInPlace) {
    SimpleJson json;
    json.Set("b", "1");
    json.Set("a", "2");
    // Setting b again replaces its value but keeps its first place, so the order stays b, a and
    // the compact text lists b first.
    json.Set("b", "3");
    EXPECT_EQ(json.Keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(json.get("b"), "3");
    EXPECT_EQ(json.ToString(), R"({"b":"3","a":"2"})");
}

TEST(SimpleJsonTest, PrettyTextUsesFourSpacesAndSpaceAfterColon) {
    SimpleJson json;
    json.Set("OutputDir", "C:\\Videos");
    json.Set("名字", "值");
    EXPECT_EQ(json.ToPrettyString(),
              "{\n    \"OutputDir\": \"C:\\\\Videos\",\n    \"名字\": \"值\"\n}");
}

TEST(SimpleJsonTest, GetThrowsForMissingAndNonStringMembers) {
    SimpleJson json;
    ASSERT_TRUE(json.Parse(R"({"n": 5, "s": "x"})"));
    EXPECT_EQ(json.get("s"), "x");
    EXPECT_EQ(MissingKeyError(json, "absent"), "SimpleJson::get: the key doesn't exist.");
    // A member that exists but holds a number gets the same message as a missing key.
    EXPECT_EQ(MissingKeyError(json, "n"), "SimpleJson::get: the key doesn't exist.");
    EXPECT_FALSE(json.IsObjectOfStrings());
}

TEST(SimpleJsonTest, ParseFailureKeepsTheErrorAndGivesNoKeys) {
    SimpleJson json;
    EXPECT_FALSE(json.Parse("{\"a\": "));
    EXPECT_NE(json.ParseError(), 0);
    // Keys on a failed parse prints a notice to standard output, so the output is captured to
    // check its exact text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(json.Keys().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "There have parse error\n");
    EXPECT_EQ(MissingKeyError(json, "a"), "SimpleJson::get: the key doesn't exist.");
}

TEST(SimpleJsonTest, DocumentsThatAreNotObjectsAreHandled) {
    for (const char* text : {"[1, 2]", "\"text\"", "3", "null"}) {
        SimpleJson json;
        EXPECT_TRUE(json.Parse(text)) << text;
        EXPECT_TRUE(json.Keys().empty()) << text;
        EXPECT_FALSE(json.IsObjectOfStrings()) << text;
        EXPECT_FALSE(json.Has("a")) << text;
        json.Set("a", "b");  // starts over as an object
        EXPECT_EQ(json.get("a"), "b") << text;
        EXPECT_TRUE(SimpleJson::ToMap(text).empty()) << text;
    }
}

TEST(SimpleJsonTest, ToMapAndIsValid) {
    // The number member n is dropped, and std::map sorts the keys, so the input order z, a comes
    // back as a, z.
    const auto map = SimpleJson::ToMap(R"({"z": "1", "a": "2", "n": 3})");
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"a", "2"}, {"z", "1"}}));
    EXPECT_TRUE(SimpleJson::ToMap("not json").empty());
    EXPECT_TRUE(SimpleJson::IsValid("{}"));
    EXPECT_FALSE(SimpleJson::IsValid("{"));
    EXPECT_FALSE(SimpleJson::IsValid(""));
}

TEST(SimpleJsonTest, SaveAndParseFileRoundTrip) {
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/x.json").toStdString();
    SimpleJson json;
    json.Set("IsCompleted", "false");
    // Non-ASCII text and embedded quotes check that escaping survives a save and a reload.
    json.Set("InputFile", "/home/用户/a \"b\".mkv");
    ASSERT_TRUE(json.Save(path));
    EXPECT_EQ(TxtUtil::ReadAll(path), json.ToPrettyString());

    SimpleJson loaded;
    ASSERT_TRUE(loaded.ParseFile(path));
    EXPECT_EQ(loaded.get("InputFile"), "/home/用户/a \"b\".mkv");
    EXPECT_TRUE(loaded.IsObjectOfStrings());
}

}  // namespace
