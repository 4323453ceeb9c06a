/*
 * Resolves a content type by scanning a small fixed table from the top, comparing the extension
 * without its first character against each entry.
 */
#include "foundation/MimeTypes.h"

#include <cstring>

namespace Utils {

namespace {

struct MimeEntry {
    const char* extension;
    const char* type;
};

const MimeEntry kMimeTypes[] = {
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"txt", "text/plain"},
    {"css", "text/css"},
    {"gif", "image/gif"},
    {"pdf", "application/pdf"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"shtml", "text/html"},
    {"xml", "text/xml"},
    {"ico", "image/x-icon"},
    {"js", "application/javascript"},
    {"json", "application/json"},
};

const char kUnknownType[] = "application/misc";

} // namespace

std::string GetMimeType(const std::string& extension)
{
    // The empty test has to come before the substr(1) below, which throws std::out_of_range on an
    // empty string.
    if (extension.empty() || extension.find('/') != std::string::npos)
        return kUnknownType;
    // The first character is dropped unchecked: ".png" becomes "png" and matches, while "png"
    // becomes "ng" and gets the unknown type.
    const std::string name = extension.substr(1);
    for (const MimeEntry& entry : kMimeTypes) {
        if (name == entry.extension)
            return entry.type;
    }
    return kUnknownType;
}

} // namespace Utils
