#pragma once

// Query strings and urlencoded form bodies. Names and values are percent-encoded, so that a value
// holding '&', '=', '+', '#', a space or Chinese text reaches the server exactly as it was given.

#include <string>
#include <utility>
#include <vector>

namespace Utils {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Every byte except letters, digits and "-._~" as '%' and two upper-case hexadecimal digits.
std::string EscapeUrlValue(const std::string& value);

// "name=value" pairs joined by '&', in the given order, each side escaped.
std::string EncodeFormFields(const FormFields& fields);

// The URL followed by '?' and the encoded fields ('&' when the URL already has a query); the URL
// alone when there are no fields.
std::string AppendQuery(const std::string& url, const FormFields& fields);

} // namespace Utils
