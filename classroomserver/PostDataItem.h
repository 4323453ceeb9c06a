#pragma once

// One part of a multipart/form-data body received by the classroom server, and the lookups the
// request handlers make over the part list.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct PostDataItem {
    // The field name of a text part, the file name of a file part.
    std::string name;
    // Points into the server's body buffer, which the next POST overwrites: a handler copies what it
    // keeps before it returns.
    const char* data = nullptr;
    size_t length = 0;
    // True unless the part's headers announce a non-text content type or a binary transfer encoding.
    bool isText = true;

    // The data of a text part; empty for a file part.
    std::string GetText() const;

    // Writes the data of a file part byte for byte into `utf8Path` (created or truncated). A text part
    // is refused; so is a path whose folder does not exist.
    bool SaveToFile(const std::string& utf8Path) const;
};

using PostPartList = std::vector<std::shared_ptr<PostDataItem>>;

// The text of the first part whose name is `name` (bytewise); empty when there is none or it is a file part.
std::string FindPostPartText(const std::string& name, const PostPartList& parts);

// The text of the first text part named "cmd": the key that selects a POST route.
std::string FindCmdPart(const PostPartList& parts);
