#pragma once

#include <string>
#include <vector>

namespace Utils {

// Writes compact JSON straight into the caller's string, token by token, with no tree in between.
// Only objects, arrays and string members exist: numbers and booleans are formatted into text by the
// caller. Member names are written as given; values are escaped. The constructor opens the root
// object and the destructor closes it, so the text is complete once the writer is gone.
class JsonWriter {
public:
    explicit JsonWriter(std::string& output);
    virtual ~JsonWriter();

    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void BeginObject();
    void BeginNamedObject(const char* name);
    void BeginArray();
    void BeginNamedArray(const char* name);
    void WriteString(const char* name, const char* value);
    void EndObject();
    void EndArray();

    // Appends `value` as the inside of a JSON string: the short escapes for backspace, tab, line
    // feed, form feed, carriage return, quotation mark and backslash, "\u00XX" for the other bytes
    // below 0x20, every other byte (UTF-8 sequences included) unchanged.
    static void AppendEscaped(const char* value, std::string& output);

private:
    // What was written last in the current container, which decides whether a comma comes next.
    enum Token : int {
        TokenOpened = 0,
        TokenObjectClosed = 1,
        TokenNamedObjectClosed = 2,
        TokenArrayClosed = 3,
        TokenNamedArrayClosed = 4,
        TokenNamedString = 6,
    };
    // Kinds of open containers.
    enum Container : int {
        ContainerObject = 1,
        ContainerNamedObject = 2,
        ContainerArray = 3,
        ContainerNamedArray = 4,
    };

    void SeparateAnonymous();
    void SeparateNamed();
    void WriteName(const char* name);
    void Close(char bracket);

    std::string* m_output;
    int m_lastToken = TokenOpened;
    std::vector<int> m_stack;
};

} // namespace Utils
