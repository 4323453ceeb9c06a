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
    const Json::Value reply = Parse(R"({"s":"王芳","i":10086,"n":-3,"t":true,"f":false,"z":null,"a":[1],"o":{"x":1}})");
    EXPECT_EQ("王芳", WebReply::Text(reply, "s"));
    EXPECT_EQ("10086", WebReply::Text(reply, "i"));
    EXPECT_EQ("-3", WebReply::Text(reply, "n"));
    EXPECT_EQ("true", WebReply::Text(reply, "t"));
    EXPECT_EQ("false", WebReply::Text(reply, "f"));
    EXPECT_EQ("", WebReply::Text(reply, "z"));
    EXPECT_EQ("", WebReply::Text(reply, "missing"));
    EXPECT_THROW(WebReply::Text(reply, "a"), Json::LogicError);
    EXPECT_THROW(WebReply::Text(reply, "o"), Json::LogicError);
    // A member looked up in something that is not an object.
    EXPECT_THROW(WebReply::Text(reply["a"], "x"), Json::LogicError);
    EXPECT_EQ("", WebReply::Text(reply["z"], "x"));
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
    EXPECT_TRUE(WebReply::Elements(reply["s"]).empty());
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
