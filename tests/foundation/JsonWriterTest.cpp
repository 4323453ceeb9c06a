/*
 * Checks the JSON text that Utils::JsonWriter appends to a string, mostly twice: character by
 * character, and by reading it back with JsonCpp. Each writer lives in an inner block, and the
 * string is examined only after the block, because no call closes the root object. Begin and End
 * calls have to pair up within it. The exact comparison catches stray commas and spacing, while
 * the parser confirms that the text means what was written.
 */
#include "foundation/JsonWriter.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

namespace {

// A parse error is reported with the text but does not stop the test; the caller then goes on with
// whatever value the parser left.
Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    // Accepts only an object or an array at the top, so a bare string or number fails.
    builder["strictRoot"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << "\n" << text;
    return value;
}

} // namespace

TEST(JsonWriterTest, EmptyWriterLeavesAnEmptyObject)
{
    std::string output;
    {
        Utils::JsonWriter writer(output);
    }
    EXPECT_EQ("{}", output);

    // The text is appended to what the string already holds.
    std::string appended = "x";
    {
        Utils::JsonWriter writer(appended);
    }
    EXPECT_EQ("x{}", appended);
}

TEST(JsonWriterTest, TypicalReplyWithCommasOnlyBetweenSiblings)
{
    std::string output;
    {
        Utils::JsonWriter writer(output);
        writer.WriteString("status", "ok");
        writer.BeginNamedArray("list");
        // Each new object starts without a comma, while the second and third need one before them
        // in the array.
        for (int i = 0; i < 3; ++i) {
            writer.BeginObject();
            writer.WriteString("id", std::to_string(i).c_str());
            writer.WriteString("name", i == 1 ? "张三" : "x");
            writer.EndObject();
        }
        writer.EndArray();
        // Back at the root after the array, the writer must still know that members came before
        // and put a comma first.
        writer.WriteString("count", "3");
    }
    EXPECT_EQ("{\"status\":\"ok\",\"list\":[{\"id\":\"0\",\"name\":\"x\"},{\"id\":\"1\",\"name\":\"张三\"},"
              "{\"id\":\"2\",\"name\":\"x\"}],\"count\":\"3\"}",
              output);
    const Json::Value value = Parse(output);
    EXPECT_EQ("ok", value["status"].asString());
    ASSERT_EQ(3u, value["list"].size());
    EXPECT_EQ("张三", value["list"][1]["name"].asString());
    EXPECT_EQ("3", value["count"].asString());
}

TEST(JsonWriterTest, NestingOfEveryContainerKind)
{
    std::string output;
    {
        Utils::JsonWriter writer(output);
        writer.BeginNamedObject("user");
        writer.WriteString("uid", "u1");
        writer.BeginNamedObject("school");
        writer.WriteString("id", "s1");
        writer.EndObject();
        // An empty container needs a comma before it but none inside, and it must not upset the
        // level around it.
        writer.BeginNamedArray("classes");
        writer.EndArray();
        writer.EndObject();
        // An array whose elements are an array with content, an empty array and an empty object,
        // each without a name: [[{"v":"a"}],[],{}].
        writer.BeginNamedArray("grid");
        writer.BeginArray();
        writer.BeginObject();
        writer.WriteString("v", "a");
        writer.EndObject();
        writer.EndArray();
        writer.BeginArray();
        writer.EndArray();
        writer.BeginObject();
        writer.EndObject();
        writer.EndArray();
        writer.BeginNamedObject("empty");
        writer.EndObject();
    }
    EXPECT_EQ("{\"user\":{\"uid\":\"u1\",\"school\":{\"id\":\"s1\"},\"classes\":[]},"
              "\"grid\":[[{\"v\":\"a\"}],[],{}],\"empty\":{}}",
              output);
    const Json::Value value = Parse(output);
    EXPECT_EQ("s1", value["user"]["school"]["id"].asString());
    EXPECT_TRUE(value["user"]["classes"].isArray());
    EXPECT_EQ("a", value["grid"][0][0]["v"].asString());
    EXPECT_TRUE(value["empty"].isObject());
}

TEST(JsonWriterTest, ValuesAreEscapedAndReadBackUnchanged)
{
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\dir\\file", "C:\\\\dir\\\\file"},
        {"a\nb\rc\td\be\ff", "a\\nb\\rc\\td\\be\\ff"},
        {"\x01", "\\u0001"},
        {"\x1f|\x0b|\x1b", "\\u001F|\\u000B|\\u001B"},
        {"中文：“引号”", "中文：“引号”"},
        {"a/b\x7f", "a/b\x7f"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string output;
        {
            Utils::JsonWriter writer(output);
            // Passed as a C string, so a value ends at its first NUL; the table therefore has
            // none.
            writer.WriteString("v", c.value.c_str());
        }
        EXPECT_EQ("{\"v\":\"" + c.written + "\"}", output);
        // Reading back proves that the escapes are valid JSON and not just the expected spelling.
        EXPECT_EQ(c.value, Parse(output)["v"].asString()) << c.written;
    }
}

TEST(JsonWriterTest, NamesAreWrittenAsGiven)
{
    std::string output;
    {
        Utils::JsonWriter writer(output);
        // The slash and the non-ASCII characters in the name must come out unescaped, as they do
        // in values.
        writer.WriteString("学生/姓名", "v");
    }
    EXPECT_EQ("{\"学生/姓名\":\"v\"}", output);
}
