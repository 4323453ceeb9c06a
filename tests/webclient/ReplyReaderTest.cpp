#include "webclient/ReplyReader.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

struct Pair {
    std::string first;
    std::string second;
    std::string untouched = "kept";
};

} // namespace

TEST(ReplyReaderTest, MembersReadAsText)
{
    const Json::Value reply = Parse(R"({"s":"王芳","i":10086,"n":-3,"u":18446744073709551615,"z":null,"a":[1]})");
    EXPECT_EQ("王芳", WebReply::Text(reply, "s"));
    EXPECT_EQ("10086", WebReply::Text(reply, "i"));
    EXPECT_EQ("-3", WebReply::Text(reply, "n"));
    EXPECT_EQ("18446744073709551615", WebReply::Text(reply, "u"));
    EXPECT_EQ("", WebReply::Text(reply, "z"));
    EXPECT_EQ("", WebReply::Text(reply, "missing"));
    // A member looked up in something that is not an object.
    EXPECT_THROW(WebReply::Text(reply["a"], "x"), Json::LogicError);
    EXPECT_EQ("", WebReply::Text(reply["z"], "x"));
}

// What no text field means: true stored as "true", 1e308 as "1e+308", a list as anything. The request
// fails rather than store it.
TEST(ReplyReaderTest, ValuesThatAreNoTextAreTypeErrors)
{
    for (const char* value :
         {"true", "false", "1e308", "1.5", "-0.0", "99999999999999999999", "[1]", "[]", R"({"x":1})"}) {
        SCOPED_TRACE(value);
        const Json::Value reply = Parse(std::string(R"({"v":)") + value + "}");
        EXPECT_THROW(WebReply::Text(reply, "v"), Json::LogicError);
    }
}

// The store holds text: each byte that starts no UTF-8 sequence arrives as U+FFFD, valid text as it was
// sent.
TEST(ReplyReaderTest, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string sent;
        std::string read;
    };
    const Case cases[] = {
        {"a stray byte", "\xFF", r},
        {"a sequence cut short", "王\xE7\x8E", "王" + r + r},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         "a" + r + r + "b"},
        {"a surrogate", "x\xED\xA0\x80y", "x" + r + r + r + "y"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"continuation bytes alone", "\x80\x80芳", r + r + "芳"},
        {"valid text", "王芳 € \xF0\x9F\x98\x80", "王芳 € \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, WebReply::Text(Parse("{\"v\":\"" + c.sent + "\"}"), "v")) << c.what;
}

// A text longer than any record holds (ten megabytes took seconds to decode and store) is refused; one
// at the bound is read.
TEST(ReplyReaderTest, TextLongerThanAnyRecordHoldsIsATypeError)
{
    Json::Value reply;
    reply["long"] = std::string(static_cast<size_t>(WebReply::kLongestText) + 1, 'x');
    reply["bound"] = std::string(static_cast<size_t>(WebReply::kLongestText), 'x');
    EXPECT_THROW(WebReply::Text(reply, "long"), Json::LogicError);
    EXPECT_EQ(static_cast<size_t>(WebReply::kLongestText), WebReply::Text(reply, "bound").size());
}

TEST(ReplyReaderTest, CollectionsAreWalkedInOrder)
{
    const Json::Value reply = Parse(R"({"a":[3,1,2],"o":{"b":2,"a":1},"s":"x","n":null})");
    const auto array = WebReply::Elements(reply["a"]);
    ASSERT_EQ(3u, array.size());
    EXPECT_EQ(3, array[0]->asInt());
    const auto object = WebReply::Elements(reply["o"]);
    ASSERT_EQ(2u, object.size());
    EXPECT_EQ(1, object[0]->asInt()); // member "a" first
    // A single value where a list belongs is no empty list.
    EXPECT_THROW(WebReply::Elements(reply["s"]), Json::LogicError);
    EXPECT_TRUE(WebReply::Elements(reply["n"]).empty());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), WebReply::MemberNames(reply["o"]));
    EXPECT_TRUE(WebReply::MemberNames(reply["n"]).empty());
    EXPECT_THROW(WebReply::MemberNames(reply["a"]), Json::LogicError);
}

TEST(ReplyReaderTest, KeyTableFillsOnlyItsFields)
{
    const WebReply::KeyField<Pair> table[] = {{"x", &Pair::first}, {"y", &Pair::second}};
    Pair pair;
    WebReply::FillByKeys(Parse(R"({"x":"1","y":2,"untouched":"no"})"), table, pair);
    EXPECT_EQ("1", pair.first);
    EXPECT_EQ("2", pair.second);
    EXPECT_EQ("kept", pair.untouched);
}
