// The multipart reader on bodies built by hand: header quirks, part order, and bodies cut or mangled
// anywhere, which must never make it read outside the body.

#include "classroomserver/MultipartParser.h"
#include "tests/support/BodyMutation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds multipart bodies as strings, runs them through the parser and compares the parts found
// with a one-line description. TextPart, FilePart and kClose assemble a body, Parse splits it, and
// Describe writes the resulting list as text. The first tests take the header helpers alone, the
// middle ones fix part order and header rules, and the last one feeds in mutated bodies and checks
// only that parts stay within the buffer. Parts point into the body they were read from, so a body
// has to outlive its parsed result.
const std::string kDelimiter = "--XyZ";

// The final line break belongs to the framing and not to the value: "1" is followed by "\r\n" and
// the next delimiter, and is read back as "1".
std::string TextPart(const std::string& name, const std::string& value)
{
    return kDelimiter + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string FilePart(const std::string& field, const std::string& file, const std::string& type,
                     const std::string& data)
{
    return kDelimiter + "\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" + file +
        "\"\r\nContent-Type: " + type + "\r\n\r\n" + data + "\r\n";
}

// It begins with the delimiter, which is what ends the last part; a body without it loses that
// part. It must stay below kDelimiter, since globals in one source file are initialized in the
// order they are written.
const std::string kClose = kDelimiter + "--\r\n";

struct Parsed {
    PostPartList parts;
    FilePartList fileParts;
};

// The body must be a string that lives as long as the result is used. A temporary will do only
// when the parts are looked at within the same statement.
Parsed Parse(const std::string& body, const std::string& delimiter = kDelimiter)
{
    Parsed parsed;
    ParseMultipartBody(body.data(), body.size(), delimiter, parsed.parts, parsed.fileParts);
    return parsed;
}

// "name|t|data" or "name|f|data" for each part, joined by ";".
std::string Describe(const PostPartList& parts)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += ";";
        // The data is taken by pointer and length, since it runs on into the rest of the body with
        // no terminator. Even a part without name or data adds "|t|", so the text is never empty
        // after the first part and the separator test holds.
        text += part->name + (part->isText ? "|t|" : "|f|") + std::string(part->data, part->length);
    }
    return text;
}

// Whatever follows "boundary=" is taken to the end of the header, quotes and later parameters
// included. A missing or empty boundary gives an empty string, not a bare "--".
TEST(MultipartDelimiter, IsTheBoundaryAsWrittenAfterTwoDashes)
{
    EXPECT_EQ("--abc", MultipartDelimiter("multipart/form-data; boundary=abc"));
    EXPECT_EQ("--\"abc\"", MultipartDelimiter("multipart/form-data; boundary=\"abc\""));
    EXPECT_EQ("--abc; charset=utf-8", MultipartDelimiter("multipart/form-data; boundary=abc; charset=utf-8"));
    EXPECT_EQ("", MultipartDelimiter("multipart/form-data"));
    EXPECT_EQ("", MultipartDelimiter("multipart/form-data; boundary="));
    EXPECT_EQ("", MultipartDelimiter(""));
}

TEST(ExtractQuotedParam, ReadsUpToTheClosingQuote)
{
    EXPECT_EQ("img1", ExtractQuotedParam(" form-data; name=\"img1\"; filename=\"a.jpg\"", "name="));
    EXPECT_EQ("a.jpg", ExtractQuotedParam(" form-data; name=\"img1\"; filename=\"a.jpg\"", "filename="));
    // Without a closing quote there is no value at all, not the rest of the header.
    EXPECT_EQ("", ExtractQuotedParam(" form-data; name=\"unclosed", "name="));
    EXPECT_EQ("", ExtractQuotedParam(" form-data", "name="));
    EXPECT_EQ("", ExtractQuotedParam("name=", "name=")); // nothing after the parameter
    EXPECT_EQ("", ExtractQuotedParam("name=\"", "name=")); // an opening quote only
    EXPECT_EQ("", ExtractQuotedParam("name=\"\"", "name="));
}

TEST(MultipartBody, TextPartsKeepArrivalOrderAndFilePartsFollowByFieldName)
{
    const std::string body = TextPart("uid", "7") + FilePart("img2", "b.png", "image/png", "BBB") +
        TextPart("cmd", "project") + FilePart("img10", "a.jpg", "image/jpeg", "AAA") +
        FilePart("img10", "c.jpg", "image/jpeg", "CCC") + TextPart("empty", "") + kClose;
    const Parsed parsed = Parse(body);
    // Field names sort as text, so "img10" comes before "img2", because '1' is less than '2'. The
    // two img10 files keep their arrival order, and files are listed by file name, not by field
    // name.
    EXPECT_EQ("uid|t|7;cmd|t|project;empty|t|;a.jpg|f|AAA;c.jpg|f|CCC;b.png|f|BBB", Describe(parsed.parts));
    EXPECT_EQ("project", FindCmdPart(parsed.parts));
    EXPECT_EQ("", FindPostPartText("a.jpg", parsed.parts)); // a file part has no text
    // An empty part and an absent one look the same to the caller.
    EXPECT_EQ("", FindPostPartText("empty", parsed.parts));
}

TEST(MultipartBody, PartsAreReadAsThePartHeadersSay)
{
    struct Case {
        const char* what;
        std::string body;
        std::string expected;
    };
    // A part's place in the list depends on its file name: "x.png" moves behind the text part that
    // arrived after it, while the file with an empty name stays where it arrived. Data ends only
    // at the next delimiter, so in the body without kClose "a" is closed by the start of "b", and
    // "b" is lost.
    const Case cases[] = {
        {"a value holding a blank line stays whole", TextPart("t", "a\r\n\r\nb") + kClose, "t|t|a\r\n\r\nb"},
        {"a value holding the delimiter's dashes", TextPart("t", "a\r\n--Xy") + kClose, "t|t|a\r\n--Xy"},
        {"a header named by a prefix of Content-Disposition",
         kDelimiter + "\r\nContent: form-data; name=\"short\"\r\n\r\nv\r\n" + kClose, "short|t|v"},
        {"header names ignore case",
         kDelimiter + "\r\ncontent-disposition: form-data; name=\"n\"\r\nCONTENT-TYPE: image/png\r\n\r\nv\r\n" + kClose,
         "n|f|v"},
        {"a binary transfer encoding marks a file",
         kDelimiter +
             "\r\nContent-Disposition: form-data; name=\"n\"\r\nContent-Transfer-Encoding: binary\r\n\r\nv\r\n" +
             kClose,
         "n|f|v"},
        {"only the first of Content-Type and Content-Transfer-Encoding counts",
         kDelimiter +
             "\r\nContent-Disposition: form-data; name=\"n\"\r\nContent-Type: text/plain\r\n"
             "Content-Transfer-Encoding: binary\r\n\r\nv\r\n" +
             kClose,
         "n|t|v"},
        {"a text content type keeps a file part text", FilePart("f", "a.txt", "text/plain", "x") + kClose, "a.txt|t|x"},
        // "name=" is first found inside "filename=", so the file name doubles as the field name.
        {"a file part without a name parameter",
         kDelimiter + "\r\nContent-Disposition: form-data; filename=\"x.png\"\r\nContent-Type: image/png\r\n\r\nP\r\n" +
             TextPart("a", "1") + kClose,
         "a|t|1;x.png|f|P"},
        {"a file part with an empty file name is listed by its field name",
         FilePart("f", "", "image/png", "P") + TextPart("a", "1") + kClose, "f|f|P;a|t|1"},
        {"a line without a colon is skipped",
         kDelimiter + "\r\ngarbage\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n" + kClose, "n|t|v"},
        {"headers without their empty line give empty data",
         kDelimiter + "\r\nContent-Disposition: form-data; name=\"n\"\r\n" + kClose, "n|t|"},
        {"a part with nothing after its empty line",
         kDelimiter + "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n" + kClose, "n|t|"},
        {"a part with no line break after the delimiter", kDelimiter + "X" + kClose, "|t|"},
        {"an empty part between two delimiters", kDelimiter + kClose, "|t|"},
        {"bytes before the first delimiter are ignored", "preamble\r\n" + TextPart("a", "1") + kClose, "a|t|1"},
        {"a part not closed by a delimiter is dropped", TextPart("a", "1") + TextPart("b", "2"), "a|t|1"},
        {"no delimiter at all", std::string("just some text"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, Describe(Parse(c.body).parts));
    }
}

// The first delimiter is 200 bytes against a body of 5, and the second body is empty. An empty
// delimiter, which is what MultipartDelimiter returns when there is no boundary, must give no
// parts and not match at every position.
TEST(MultipartBody, DelimitersThatCannotFitFindNoParts)
{
    EXPECT_TRUE(Parse("--a\r\n", std::string(200, 'x')).parts.empty());
    EXPECT_TRUE(Parse("", kDelimiter).parts.empty());
    EXPECT_TRUE(Parse(TextPart("a", "1") + kClose, "").parts.empty());
}

// Cuts, flips and splices at random places of a valid body. Every part must lie inside the body; the
// body is copied into a buffer of its exact size so that a read past the end would leave it.
TEST(MultipartBody, MangledBodiesNeverLeaveTheBody)
{
    // The picture data contains the delimiter itself, so even the unchanged body has a boundary in
    // the middle of a file. The explicit length keeps the zero byte in the data.
    const std::string valid = TextPart("uid", "7") + TextPart("cmd", "wdtda") +
        FilePart("img1", "\xE7\xAD\x94.jpg", "image/jpeg", std::string("\xFF\xD8\r\n--XyZ\0\x01", 10)) + kClose;
    // These are the pieces the format is made of, so a splice can create or break a line end, a
    // header, a quoted value or a delimiter.
    const std::vector<std::string> splices = {"\r\n", "\r\n\r\n", kDelimiter, "--",
                                              ":",    "\"",       "name=\"",  "filename=\""};
    // The fixed seed repeats the same sequence on each run, so the round number in a failure
    // points to a body that can be made again.
    std::mt19937 random(20240611u);
    for (int round = 0; round < 4000; ++round) {
        const std::string body = TestSupport::MutateBody(valid, splices, 4, 16, random);
        std::vector<char> exact(body.begin(), body.end());
        PostPartList parts;
        FilePartList fileParts;
        ParseMultipartBody(exact.data(), exact.size(), kDelimiter, parts, fileParts);
        const char* begin = exact.data();
        const char* end = begin + exact.size();
        // How many parts a mangled body yields is left open; only their bounds count. A part with
        // no data must still point into the buffer, and for an emptied body begin equals end, so
        // its parts could only have length 0.
        for (const auto& part : parts) {
            ASSERT_GE(part->data, begin) << "round " << round;
            ASSERT_LE(part->data + part->length, end) << "round " << round;
        }
    }
}

} // namespace
