/*
 * Builds JSON by appending to the caller's string as each call arrives, so calls must come in
 * document order. Two pieces of state steer it: the last token, from which the next call decides
 * whether a comma is due, and a stack of open containers. Opening a container pushes its kind, and
 * closing one pops that kind back into the last token.
 */
#include "foundation/JsonWriter.h"

namespace Utils {

JsonWriter::JsonWriter(std::string& output) : m_output(&output)
{
    BeginObject();
}

// Closes one container only, so nested ones must be closed before; the string must still exist
// here, since the final brace is appended to it.
JsonWriter::~JsonWriter()
{
    EndObject();
}

// An element of an array follows a closed anonymous object or array with a comma.
void JsonWriter::SeparateAnonymous()
{
    if (m_lastToken == TokenObjectClosed || m_lastToken == TokenArrayClosed)
        *m_output += ',';
}

// A member of an object follows a closed named object or array, or a string member, with a comma.
void JsonWriter::SeparateNamed()
{
    if (m_lastToken == TokenNamedObjectClosed || m_lastToken == TokenNamedArrayClosed ||
        m_lastToken == TokenNamedString)
        *m_output += ',';
}

void JsonWriter::WriteName(const char* name)
{
    *m_output += '"';
    *m_output += name ? name : "";
    *m_output += "\":";
}

void JsonWriter::BeginObject()
{
    SeparateAnonymous();
    *m_output += '{';
    m_stack.push_back(ContainerObject);
    // The first member inside then gets no comma.
    m_lastToken = TokenOpened;
}

void JsonWriter::BeginNamedObject(const char* name)
{
    SeparateNamed();
    WriteName(name);
    *m_output += '{';
    m_stack.push_back(ContainerNamedObject);
    m_lastToken = TokenOpened;
}

void JsonWriter::BeginArray()
{
    SeparateAnonymous();
    *m_output += '[';
    m_stack.push_back(ContainerArray);
    m_lastToken = TokenOpened;
}

void JsonWriter::BeginNamedArray(const char* name)
{
    SeparateNamed();
    WriteName(name);
    *m_output += '[';
    m_stack.push_back(ContainerNamedArray);
    m_lastToken = TokenOpened;
}

void JsonWriter::WriteString(const char* name, const char* value)
{
    SeparateNamed();
    WriteName(name);
    *m_output += '"';
    AppendEscaped(value, *m_output);
    *m_output += '"';
    m_lastToken = TokenNamedString;
}

void JsonWriter::Close(char bracket)
{
    *m_output += bracket;
    // A close with nothing open still writes its bracket, then resets the separator state.
    if (m_stack.empty()) {
        m_lastToken = TokenOpened;
        return;
    }
    // The closed container's kind is also the token that decides the next separator.
    m_lastToken = m_stack.back();
    // After BeginNamedArray and EndArray, 4 is popped, which equals TokenNamedArrayClosed, so the
    // next named member starts with a comma.
    m_stack.pop_back();
}

void JsonWriter::EndObject()
{
    Close('}');
}

void JsonWriter::EndArray()
{
    Close(']');
}

void JsonWriter::AppendEscaped(const char* value, std::string& output)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    // WriteString thus turns a null value into an empty JSON string.
    if (!value)
        return;
    for (const char* p = value; *p; ++p) {
        // Where char is signed, UTF-8 bytes would be negative and pass the test below 0x20.
        const unsigned char byte = static_cast<unsigned char>(*p);
        switch (byte) {
        case '\b':
            output += "\\b";
            break;
        case '\t':
            output += "\\t";
            break;
        case '\n':
            output += "\\n";
            break;
        case '\f':
            output += "\\f";
            break;
        case '\r':
            output += "\\r";
            break;
        case '"':
            output += "\\\"";
            break;
        case '\\':
            output += "\\\\";
            break;
        default:
            if (byte < 0x20) {
                output += "\\u00";
                output += kHexDigits[byte >> 4];
                output += kHexDigits[byte & 0x0F];
            } else {
                output += static_cast<char>(byte);
            }
            break;
        }
    }
}

} // namespace Utils
