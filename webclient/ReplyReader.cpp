/*
 * Turns members of a parsed JSON reply into checked texts and lists. Text looks up one member, and
 * a string passes through AsUtf8Text, which walks it one sequence at a time with Utf8SequenceAt.
 * ArrayElements narrows what Elements accepts. The pointers handed back lead into the caller's
 * Json::Value, which must outlive them unchanged.
 */
#include "webclient/ReplyReader.h"

namespace WebReply {

namespace {

// The length of the UTF-8 sequence at `at` (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF), 0 when the bytes there are none.
size_t Utf8SequenceAt(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // These bound the second byte alone, where a bad code point already shows: ED A0 80 would be
    // U+D800 and fails against the high of 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

// The store holds text: each byte that starts no UTF-8 sequence becomes U+FFFD, as readers of the text
// show it.
std::string AsUtf8Text(const std::string& text)
{
    std::string checked;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = Utf8SequenceAt(text, at);
        if (length == 0) {
            checked += "\xEF\xBF\xBD";
            // Only one byte is skipped, so E4 41 becomes U+FFFD followed by "A" and the letter is
            // not lost.
            ++at;
        } else {
            checked.append(text, at, length);
            at += length;
        }
    }
    return checked;
}

} // namespace

std::string Text(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    switch (value.type()) {
    case Json::nullValue:
        return std::string();
    case Json::intValue:
    case Json::uintValue:
        return value.asString();
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        // The limit counts the raw bytes, before AsUtf8Text can turn one invalid byte into three.
        if (end - begin > kLongestText)
            throw Json::LogicError("a text longer than any record holds");
        return AsUtf8Text(std::string(begin, end));
    }
    default:
        throw Json::LogicError("a text was read where the reply holds another type");
    }
}

std::vector<const Json::Value*> Elements(const Json::Value& value)
{
    std::vector<const Json::Value*> elements;
    if (value.isNull())
        return elements;
    if (!value.isArray() && !value.isObject())
        throw Json::LogicError("a list was read where the reply holds a single value");
    elements.reserve(value.size());
    for (const Json::Value& element : value)
        elements.push_back(&element);
    return elements;
}

std::vector<const Json::Value*> ArrayElements(const Json::Value& value)
{
    if (!value.isNull() && !value.isArray())
        throw Json::LogicError("an array was read where the reply holds another type");
    return Elements(value);
}

std::vector<std::string> MemberNames(const Json::Value& value)
{
    return value.getMemberNames();
}

} // namespace WebReply
