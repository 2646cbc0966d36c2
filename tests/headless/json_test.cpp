/*
 * Pins down, character for character, the text BuildStringModel makes from two float vectors: an
 * object with a LeftBuffer and a RightBuffer array, six decimals for finite values, commas without
 * spaces and a closing EOF marker. A table holds the short cases. The other tests take values
 * whose text is very long, depends on the C library or is built in a loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/StringDTOBuilder.h"

namespace {

struct JsonCase {
    const char* name;
    std::vector<float> left;
    std::vector<float> right;
    std::string expected;
};

TEST(StringDTOBuilder, BuildsTheTransferText) {
    const float inf = std::numeric_limits<float>::infinity();
    // Six decimals decide the small values: 0.0000004 becomes 0.000000 and 0.0000006 becomes
    // 0.000001. 16777217 is 2^24 + 1, which a float cannot hold, so the literal is already
    // 16777216 before the builder sees it.
    const std::vector<JsonCase> cases = {
        {"both empty", {}, {}, R"({"LeftBuffer":[],"RightBuffer":[]}<EOF>)"},
        {"left only", {1.5f, -0.25f}, {}, R"({"LeftBuffer":[1.500000,-0.250000],"RightBuffer":[]}<EOF>)"},
        {"right only", {}, {0.001f}, R"({"LeftBuffer":[],"RightBuffer":[0.001000]}<EOF>)"},
        {"one value", {2.0f}, {-2.0f}, R"({"LeftBuffer":[2.000000],"RightBuffer":[-2.000000]}<EOF>)"},
        {"rounding", {0.0000004f, 0.0000006f}, {}, R"({"LeftBuffer":[0.000000,0.000001],"RightBuffer":[]}<EOF>)"},
        {"no exponent", {1000000.0f}, {1e-7f}, R"({"LeftBuffer":[1000000.000000],"RightBuffer":[0.000000]}<EOF>)"},
        // The float is widened first: 0.1f prints its own double value.
        {"widened float",
         {0.1f, 16777217.0f},
         {},
         R"({"LeftBuffer":[0.100000,16777216.000000],"RightBuffer":[]}<EOF>)"},
        {"negative zero", {-0.0f}, {}, R"({"LeftBuffer":[-0.000000],"RightBuffer":[]}<EOF>)"},
        {"infinities", {inf, -inf}, {}, R"({"LeftBuffer":[inf,-inf],"RightBuffer":[]}<EOF>)"},
    };
    const StringDTOBuilder builder;
    for (const JsonCase& c : cases) {
        EXPECT_EQ(builder.BuildStringModel(c.left, c.right), c.expected) << c.name;
    }
}

TEST(StringDTOBuilder, LargestFloatIsWrittenInFull) {
    // The longest finite values: 39 digits, the point and six decimals make 46 characters, 47 with
    // the minus sign.
    const std::vector<float> left = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    EXPECT_EQ(StringDTOBuilder().BuildStringModel(left, {}),
              "{\"LeftBuffer\":[340282346638528859811704183484516925440.000000,"
              "-340282346638528859811704183484516925440.000000],\"RightBuffer\":[]}<EOF>");
}

TEST(StringDTOBuilder, NotANumberIsWrittenAsPrintfWritesIt) {
    const std::string text = StringDTOBuilder().BuildStringModel({std::nanf("")}, {});
    char expected[16];
    // The C library chooses the spelling of a NaN, such as nan or -nan, so the expected text is
    // formatted at run time.
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(std::nanf("")));
    EXPECT_EQ(text, std::string("{\"LeftBuffer\":[") + expected + "],\"RightBuffer\":[]}<EOF>");
}

TEST(StringDTOBuilder, ManyValuesKeepOrderAndSeparators) {
    std::vector<float> left;
    std::string expected = "{\"LeftBuffer\":[";
    for (int i = 0; i < 1000; ++i) {
        left.push_back(static_cast<float>(i) - 500.0f);
        // The values are the whole numbers -500 to 499, so integer text plus six zeros is exact.
        // Only i = 0 goes without a comma.
        expected += (i ? "," : "") + std::to_string(i - 500) + ".000000";
    }
    expected += "],\"RightBuffer\":[0.500000,0.250000]}<EOF>";
    EXPECT_EQ(StringDTOBuilder().BuildStringModel(left, {0.5f, 0.25f}), expected);
}

}  // namespace
