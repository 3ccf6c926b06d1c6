/*
 * Pins down the byte-level behaviour of StringUtil helpers: strict boolean parsing, search,
 * replacement, ASCII case mapping, trimming, escaping of control and non-UTF-8 bytes, UTF-8
 * repair, splitting, C-runtime number conversion, fixed and truncated formatting, and version
 * checks. Table-driven cases cover empty patterns and empty input. They also cover values whose
 * binary form lies just below a decimal boundary.
 */
#include <gtest/gtest.h>

#include "Util/StringUtil.h"

TEST(StringUtilBool, ReadsOnlyExactTrueAndFalse) {
    EXPECT_TRUE(StringUtil::str_to_bool("true"));
    EXPECT_FALSE(StringUtil::str_to_bool("false"));
    // Case variants, digits, empty text and a leading space must all throw the same std::string,
    // and a call that returns instead is recorded as a failure.
    for (const char* bad : {"True", "1", "", " true", "yes"}) {
        try {
            StringUtil::str_to_bool(bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const std::string& error) {
            EXPECT_EQ(error, "StringUtil::str_to_bool,invalid str,only support {true,false}!");
        }
    }
    EXPECT_EQ(StringUtil::BoolToStr(true), "true");
    EXPECT_EQ(StringUtil::BoolToStr(false), "false");
}

TEST(StringUtilSearch, ContainsAndStartsWith) {
    EXPECT_TRUE(StringUtil::Contains("abc", "bc"));
    EXPECT_TRUE(StringUtil::Contains("abc", ""));
    EXPECT_FALSE(StringUtil::Contains("abc", "cb"));
    EXPECT_TRUE(StringUtil::StartsWith("Duration: 00", "Duration:"));
    EXPECT_FALSE(StringUtil::StartsWith("Dur", "Duration:"));
}

// One row of the replace table: the input, the pattern, the replacement, the expected text after
// replacing the first match, and the expected text after replacing all matches.
struct ReplaceCase {
    std::string text, from, to, first, all;
};

class StringUtilReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringUtilReplace, FirstAndAll) {
    const ReplaceCase& c = GetParam();
    std::string first = c.text;
    StringUtil::ReplaceFirst(first, c.from, c.to);
    EXPECT_EQ(first, c.first);
    std::string all = c.text;
    StringUtil::ReplaceAll(all, c.from, c.to);
    EXPECT_EQ(all, c.all);
    // ReplaceAllCopy must give the same result as the in-place ReplaceAll on every row.
    EXPECT_EQ(StringUtil::ReplaceAllCopy(c.text, c.from, c.to), c.all);
}

// The rows fix three behaviours. ReplaceAll also catches a match formed by a replacement and its
// neighbours: aab gives b, and runs of spaces shrink to one. It still ends when the replacement
// holds the pattern: aa gives aaaa. An empty pattern changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringUtilReplace,
    ::testing::Values(ReplaceCase{"a,b,c", ",", ";", "a;b,c", "a;b;c"},
                      ReplaceCase{"none", "x", "y", "none", "none"},
                      // a replacement that forms the pattern again with its neighbours
                      ReplaceCase{"aab", "ab", "b", "ab", "b"},
                      ReplaceCase{"a  b   c", "  ", " ", "a b   c", "a b c"},
                      // a replacement holding the pattern must still end
                      ReplaceCase{"aa", "a", "aa", "aaa", "aaaa"},
                      ReplaceCase{"abc", "", "x", "abc", "abc"}));

// Only ASCII letters change case, and the multibyte Chinese characters and the digit pass through
// untouched.
TEST(StringUtilCase, MapsBytewise) {
    std::string text = "MiXeD 中文 1";
    StringUtil::ToLower(text);
    EXPECT_EQ(text, "mixed 中文 1");
    StringUtil::ToUpper(text);
    EXPECT_EQ(text, "MIXED 中文 1");
}

TEST(StringUtilTrim, SpacesOnlyOrWhiteSpace) {
    EXPECT_EQ(StringUtil::Trim("  ab  "), "ab");
    EXPECT_EQ(StringUtil::Trim("   "), "");
    EXPECT_EQ(StringUtil::Trim("ab"), "ab");
    // Trim removes spaces only, so the leading tab stays while the trailing space goes.
    EXPECT_EQ(StringUtil::Trim("\tab "), "\tab");
    std::string inPlace = " a b ";
    StringUtil::TrimInPlace(inPlace);
    EXPECT_EQ(inPlace, "a b");

    // TrimWhiteSpace strips tab, CR, LF, vertical tab and form feed as well as spaces from both
    // ends, but keeps the inner space.
    std::string white = " \t\r\n ab c\v\f\n";
    StringUtil::TrimWhiteSpace(white);
    EXPECT_EQ(white, "ab c");
    std::string onlyWhite = "\r\n";
    StringUtil::TrimWhiteSpace(onlyWhite);
    EXPECT_EQ(onlyWhite, "");

    std::string spaces = " 1 2  3 ";
    // RemoveSpaces deletes every space, inner ones included, so " 1 2  3 " becomes 123.
    StringUtil::RemoveSpaces(spaces);
    EXPECT_EQ(spaces, "123");
}

TEST(StringUtilEscape, ControlsBecomeVisibleTextAndNothingElseChanges) {
    EXPECT_EQ(StringUtil::EscapeControls("a\nb\rc\td"), "a\\nb\\rc\\td");
    // ESC, BEL and DEL become lowercase two-digit hex escapes, while the printable characters
    // between them stay as they are.
    EXPECT_EQ(StringUtil::EscapeControls("\x1b]0;title\x07\x7f"), "\\x1b]0;title\\x07\\x7f");
    // The explicit length of 5 keeps the embedded NUL, where a plain literal would end.
    EXPECT_EQ(StringUtil::EscapeControls(std::string("nul\0x", 5)), "nul\\x00x");
    // Quotes, the dollar sign, the backslash, accented letters and emoji are printable and must
    // not be escaped.
    EXPECT_EQ(StringUtil::EscapeControls("中文 \"q\" $x \\ é😀.mp4"), "中文 \"q\" $x \\ é😀.mp4");
}

// A name that is not UTF-8 must not print like its look-alike: "\xff" is not "\ufffd".
TEST(StringUtilEscape, BytesOutsideUtf8AndC1ControlsAreWrittenAsCodes) {
    // Each malformed sequence is escaped byte by byte, while the well-formed U+FFFD and the
    // no-break space U+00A0 pass through unchanged.
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"holiday\xff.mp4", "holiday\\xff.mp4"},
        {"holiday\xef\xbf\xbd.mp4", "holiday\xef\xbf\xbd.mp4"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b" "2J"},             // U+009B, a terminal sequence
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},       // "/" written in two bytes
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {"cut\xe4\xb8", "cut\\xe4\\xb8"},                 // a character cut short
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},   // above U+10FFFF
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::EscapeControls(c.text), c.escaped) << c.escaped;
    }
}

TEST(StringUtilUtf8, ValidityAndMending) {
    // In these rows ToValidUtf8 puts one U+FFFD for each bad byte: the cut two-byte sequence gives
    // two, the three-byte surrogate gives three, and a stray continuation byte gives one.
    const struct {
        std::string text;
        bool valid;
        std::string mended;
    } cases[] = {
        {"", true, ""},
        {"plain.mp4", true, "plain.mp4"},
        {"中文😀", true, "中文😀"},
        {"holiday\xff.mp4", false, "holiday\xef\xbf\xbd.mp4"},
        {"\xe4\xb8", false, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"a\x80" "b", false, "a\xef\xbf\xbd" "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::IsValidUtf8(c.text), c.valid) << StringUtil::EscapeControls(c.text);
        EXPECT_EQ(StringUtil::ToValidUtf8(c.text), c.mended) << StringUtil::EscapeControls(c.text);
    }
}

// Separators that are consecutive, leading or trailing yield no empty pieces, so text made only of
// separators gives an empty vector.
TEST(StringUtilSplit, DropsEmptyPieces) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(StringUtil::Split("1|2", '|'), (Pieces{"1", "2"}));
    EXPECT_EQ(StringUtil::Split("|2", '|'), (Pieces{"2"}));
    EXPECT_EQ(StringUtil::Split("a||b|", '|'), (Pieces{"a", "b"}));
    EXPECT_EQ(StringUtil::Split("", '|'), Pieces{});
    EXPECT_EQ(StringUtil::Split("|||", '|'), Pieces{});
    EXPECT_EQ(StringUtil::Split("abc", '|'), (Pieces{"abc"}));
}

TEST(StringUtilNumbers, CRuntimeConversions) {
    // Conversion skips leading spaces and stops at the first non-digit, and text with no number
    // gives 0 rather than an error.
    EXPECT_EQ(StringUtil::ToInt("  42abc"), 42);
    EXPECT_EQ(StringUtil::ToInt("N/A"), 0);
    EXPECT_EQ(StringUtil::ToInt(""), 0);
    // 8589934592 is 2^33, which is beyond 32 bits, so this checks that ToInt64 keeps the full
    // width.
    EXPECT_EQ(StringUtil::ToInt64("8589934592"), 8589934592LL);
    EXPECT_DOUBLE_EQ(StringUtil::ToDouble("29.97fps"), 29.97);
    EXPECT_DOUBLE_EQ(StringUtil::ToDouble("Unknown"), 0.0);

    // Unlike the converters, IsNumber needs the whole string to be a number, so trailing letters
    // or a trailing space make it false.
    EXPECT_TRUE(StringUtil::IsNumber("1.5"));
    EXPECT_TRUE(StringUtil::IsNumber("-3e2"));
    EXPECT_FALSE(StringUtil::IsNumber("1.5x"));
    EXPECT_FALSE(StringUtil::IsNumber(""));
    EXPECT_FALSE(StringUtil::IsNumber("N/A"));
    EXPECT_FALSE(StringUtil::IsNumber("1 "));
}

TEST(StringUtilFormat, FixedAndTruncated) {
    EXPECT_EQ(StringUtil::ToFixed(2.5, 2), "2.50");
    EXPECT_EQ(StringUtil::ToFixed(2.0 / 3.0, 3), "0.667");
    // Truncate2 drops digits past the second decimal without rounding: 1.239 gives 1.23, where
    // ToFixed would give 1.24.
    EXPECT_EQ(StringUtil::Truncate2(1.239), "1.23");
    EXPECT_EQ(StringUtil::Truncate2(1.5), "1.50");
    // 1023.9990234375 is exact in binary, so it truncates to 1023.99 and is not rounded to
    // 1024.00.
    EXPECT_EQ(StringUtil::Truncate2(1023.9990234375), "1023.99");
    // Values whose binary form lies just below the decimal one are not cut a step too far.
    EXPECT_EQ(StringUtil::Truncate2(0.29), "0.29");
    EXPECT_EQ(StringUtil::Truncate2(4.35), "4.35");
    EXPECT_EQ(StringUtil::Truncate2(100.0), "100.00");
    // Negative values are cut toward zero, giving -1.23 rather than -1.24.
    EXPECT_EQ(StringUtil::Truncate2(-1.239), "-1.23");
}

TEST(StringUtilVersion, ValidityAndOrder) {
    // A valid version has two or three parts separated by dots.
    EXPECT_TRUE(StringUtil::IsValidVersion("1.1"));
    EXPECT_TRUE(StringUtil::IsValidVersion("1.2.3"));
    EXPECT_FALSE(StringUtil::IsValidVersion("1"));
    EXPECT_FALSE(StringUtil::IsValidVersion("1.2.3.4"));
    // A version becomes part of an installer's file name: only digits and dots pass.
    for (const char* bad : {"../../x", "../1.2", "1..2", ".1.2", "1.2.", "1.2/3", "1. 2",
                            "1.2a", "-1.2", "1.2\n", "", "1234567890.1"}) {
        // 1234567890.1 has only digits and a dot, so its rejection shows that the size of a part
        // is limited too.
        EXPECT_FALSE(StringUtil::IsValidVersion(bad)) << bad;
    }

    // Missing trailing parts count as zero, so 1.2 equals 1.2.0.
    EXPECT_EQ(StringUtil::CompareVersion("1.2", "1.2.0"), 0);
    // Parts compare as numbers rather than text, so 10 ranks above 9.
    EXPECT_EQ(StringUtil::CompareVersion("1.10", "1.9"), 1);
    EXPECT_EQ(StringUtil::CompareVersion("1.1", "1.1.1"), -1);
    EXPECT_EQ(StringUtil::CompareVersion("2.0.0", "1.99.99"), 1);
    // Malformed texts compare without failing.
    EXPECT_EQ(StringUtil::CompareVersion("", "1"), -1);
}
