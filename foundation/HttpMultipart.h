#pragma once

// The multipart body of Utils::HttpPostForm, built with libcurl's MIME interface.

#include "foundation/HttpTransfer.h"

#include <memory>
#include <vector>

typedef void CURL;
struct curl_mime;

namespace Utils {

// Owns the MIME body of one transfer. It must outlive the easy handle's use of it, so it is declared
// before the handle and freed after the handle is cleaned up.
class MultipartForm {
public:
    MultipartForm() = default;
    ~MultipartForm();
    MultipartForm(const MultipartForm&) = delete;
    MultipartForm& operator=(const MultipartForm&) = delete;

    curl_mime* Create(CURL* curl);
    curl_mime* get() const { return m_mime; }

private:
    curl_mime* m_mime = nullptr;
};

// Adds one part per entry, in order: field name, content type when one is given, then the in-memory
// contents, or for a file its contents, its file name (UTF-8, from the path's last component) and the
// header "Content-Transfer-Encoding: binary". Null entries are skipped; a part of an unknown kind
// carries its name and no contents.
// Returns CURLE_OK, or CURLE_READ_ERROR when a file cannot be opened, CURLE_OUT_OF_MEMORY when libcurl
// cannot take a part.
int BuildFormParts(MultipartForm& form, CURL* curl, const std::vector<std::shared_ptr<PostData>>& parts);

} // namespace Utils
