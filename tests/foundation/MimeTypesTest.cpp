#include "foundation/MimeTypes.h"

#include <gtest/gtest.h>

TEST(MimeTypesTest, ExtensionTable)
{
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".txt", "text/plain"},
        {".css", "text/css"},
        {".gif", "image/gif"},
        {".pdf", "application/pdf"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".shtml", "text/html"},
        {".xml", "text/xml"},
        {".ico", "image/x-icon"},
        {".js", "application/javascript"},
        {".json", "application/json"},
        // The match is exact and case-sensitive.
        {".PNG", "application/misc"},
        {".Jpg", "application/misc"},
        {".png ", "application/misc"},
        {".pngx", "application/misc"},
        {".doc", "application/misc"},
        // A '/' anywhere means the text was not an extension, even when it starts like one.
        {".png/x", "application/misc"},
        {".js/", "application/misc"},
        {"/", "application/misc"},
        // The first character is taken as the dot, whatever it is.
        {"xpng", "image/png"},
        {".", "application/misc"},
        {"", "application/misc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.type, Utils::GetMimeType(c.extension)) << "extension \"" << c.extension << "\"";
}
