#pragma once

// Reading request bodies back as a server would, so that tests can compare what arrived with what the
// client was given.

#include "tests/support/HttpTestServer.h"

#include <string>
#include <vector>

namespace TestSupport {

// "a=1&b=2" into its pairs, in order: '+' becomes a space and every %XX escape its byte.
HeaderList ParseUrlEncoded(const std::string& text);

// Percent-decoding of one name or value as ParseUrlEncoded does it.
std::string DecodeFormComponent(const std::string& text);

struct MultipartPart {
    HeaderList headers;
    std::string name; // from Content-Disposition
    std::string fileName; // from Content-Disposition, "" when it has none
    bool hasFileName = false;
    std::string contentType; // "" when the part has no Content-Type header
    std::string data;

    std::string Header(const std::string& headerName) const;
};

// The parts of a multipart/form-data body, given the request's Content-Type header (which names the
// boundary). Empty when the boundary is missing or the body is malformed.
std::vector<MultipartPart> ParseMultipart(const std::string& body, const std::string& contentType);

} // namespace TestSupport
