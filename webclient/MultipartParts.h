#pragma once

// Parts of the multipart posts of open-question answers. A part points into the caller's text, which
// the caller keeps alive until the transfer has returned.

#include "foundation/HttpTransfer.h"

#include <memory>
#include <string>
#include <vector>

using PostDataList = std::vector<std::shared_ptr<Utils::PostData>>;

// A "text/plain; charset=UTF-8" part holding the text's bytes.
void AddTextPart(const std::string& text, PostDataList& parts, const std::string& name);

// A file part for a path in the ANSI code page; its content type follows the file's extension.
void AddFilePart(PostDataList& parts, const std::string& name, const std::string& path);
