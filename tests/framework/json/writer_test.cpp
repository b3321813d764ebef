#include <json/writer.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// The same values in both layouts, nested the way saved texts nest them.
void write_sample(fw::json::Writer& w) {
    // Each member's key comes before its value; the nested object inside the array and the empty
    // object cover containers at depth and an empty container in both layouts.
    w.begin_object();
    w.key("name");
    w.string("a \"b\"\\\n\t\x01");
    w.key("list");
    w.begin_array();
    // number(0.25f) prints 0.25 and number(2.0f) below prints 2.0, keeping the point zero, while
    // integer(-7) prints without a point.
    w.number(0.25f);
    w.integer(-7);
    w.boolean(true);
    w.null();
    w.begin_object();
    w.key("x");
    w.number(2.0f);
    w.end_object();
    w.end_array();
    w.key("empty");
    w.begin_object();
    w.end_object();
    w.end_object();
}

TEST(JsonWriter, CompactAndPrettyLayouts) {
    fw::json::Writer compact(fw::json::Layout::Compact);
    write_sample(compact);
    EXPECT_EQ(compact.text(), R"({"name":"a \"b\"\\\n\t\u0001","list":[0.25,-7,true,null,)"
                              R"({"x":2.0}],"empty":{}})");

    fw::json::Writer pretty(fw::json::Layout::Pretty);
    write_sample(pretty);
    EXPECT_EQ(pretty.text(), "{\n"
                             "  \"name\": \"a \\\"b\\\"\\\\\\n\\t\\u0001\",\n"
                             "  \"list\": [\n"
                             "    0.25,\n"
                             "    -7,\n"
                             "    true,\n"
                             "    null,\n"
                             "    {\n"
                             "      \"x\": 2.0\n"
                             "    }\n"
                             "  ],\n"
                             "  \"empty\": {}\n"
                             "}");
    EXPECT_FALSE(pretty.wrote_non_finite());
    EXPECT_FALSE(pretty.wrote_invalid_utf8());
}

TEST(JsonWriter, ReportsWhatJsonCannotHold) {
    for (const float value :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        // The expected text has no line breaks, so a default-built writer lays out like Compact.
        fw::json::Writer w;
        w.begin_array();
        w.number(value);
        w.end_array();
        EXPECT_EQ(w.text(), "[null]");
        EXPECT_TRUE(w.wrote_non_finite());
    }
    for (const std::string_view text :
         {"caf\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        fw::json::Writer w;
        w.string(text);
        EXPECT_TRUE(w.wrote_invalid_utf8()) << w.text();
    }
    fw::json::Writer valid;
    valid.string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5");
    EXPECT_FALSE(valid.wrote_invalid_utf8());
}

} // namespace
