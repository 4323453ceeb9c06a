/*
 * Builds the parts of a multipart post, one appended to the caller's list per call. A text part
 * carries the bytes themselves, a file part carries only the path, and the part's kind tells the
 * two apart.
 */
#include "webclient/MultipartParts.h"

#include "foundation/MimeTypes.h"

void AddTextPart(const std::string& text, PostDataList& parts, const std::string& name)
{
    auto part = std::make_shared<Utils::PostData>();
    part->name = name;
    part->contentType = "text/plain; charset=UTF-8";
    part->kind = Utils::PostData::KindData;
    part->data = text.c_str();
    part->length = static_cast<int>(text.size());
    parts.push_back(part);
}

void AddFilePart(PostDataList& parts, const std::string& name, const std::string& path)
{
    auto part = std::make_shared<Utils::PostData>();
    part->name = name;
    const std::string::size_type dot = path.rfind('.');
    // The lookup gets the last extension with its dot, so "a.b.png" asks for ".png".
    part->contentType = dot == std::string::npos ? "application/misc" : Utils::GetMimeType(path.substr(dot));
    part->kind = Utils::PostData::KindFile;
    part->data = path.c_str();
    part->length = static_cast<int>(path.size());
    parts.push_back(part);
}
