#pragma once

#include <string>

namespace Utils {

// Content type for a file extension given with its leading dot (".png"). The match is exact and
// case-sensitive; an unknown extension, or one holding '/', gives "application/misc".
std::string GetMimeType(const std::string& extension);

} // namespace Utils
