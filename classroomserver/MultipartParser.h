#pragma once

// The multipart/form-data reader of the classroom server. Phones post answers and photos as
// multipart bodies; every function here stays inside the byte range it is given, whatever the body holds.

#include "classroomserver/PostDataItem.h"

#include <string>
#include <utility>
#include <vector>

// File parts keyed by their form field name, kept apart until they are sorted into the part list.
using FilePartList = std::vector<std::pair<std::string, std::shared_ptr<PostDataItem>>>;

// Quick Search (Boyer-Moore variant that shifts by the byte after the window): position of the first
// occurrence of `pattern` (length m) in `text` (length n), or -1. A length of -1 means "up to the
// terminating zero". An empty pattern is never found.
int QuickSearch(const char* text, int n, const char* pattern, int m);

// The part delimiter "--" plus everything after "boundary=" in a Content-Type value, unchanged;
// empty when the value names no boundary.
std::string MultipartDelimiter(const std::string& contentType);

// The value of `param` ("name=" or "filename=") in a header value: the text after the parameter and
// its opening quote up to the next '"'. Empty when the parameter or its closing quote is missing.
std::string ExtractQuotedParam(const std::string& headerValue, const std::string& param);

// Reads one part: the bytes from the end of a delimiter up to the start of the next one. A part named
// by a form field and a file name goes to `fileParts`, every other part to `parts`.
void ParseMultipartPart(const char* begin, size_t length, PostPartList& parts, FilePartList& fileParts);

// Splits `body` at `delimiter` and reads every part between two delimiters; bytes before the first and
// after the last delimiter are ignored. Afterwards `parts` holds the parts without a file field in
// arrival order, followed by the file parts sorted by field name (bytewise, stable). `fileParts` is
// working storage and is left holding the file parts.
void ParseMultipartBody(const char* body, size_t length, const std::string& delimiter, PostPartList& parts,
                        FilePartList& fileParts);
