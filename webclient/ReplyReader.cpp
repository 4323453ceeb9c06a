#include "webclient/ReplyReader.h"

namespace WebReply {

std::string Text(const Json::Value& object, const char* name)
{
    return object[name].asString();
}

std::vector<const Json::Value*> Elements(const Json::Value& value)
{
    std::vector<const Json::Value*> elements;
    if (!value.isArray() && !value.isObject())
        return elements;
    elements.reserve(value.size());
    for (const Json::Value& element : value)
        elements.push_back(&element);
    return elements;
}

std::vector<std::string> MemberNames(const Json::Value& value)
{
    return value.getMemberNames();
}

} // namespace WebReply
