#pragma once

// How the classroom server reads the request line of a GET: the route path and its decoded query.

#include <map>
#include <string>

// The decoded query of a GET request. Handlers that read a missing key may insert it with an empty value.
using QueryMap = std::map<std::string, std::string>;

// Splits a request URI. False, with path and query empty, when the URI does not begin with '/'. Without
// a '?' the path and the query stay empty. Otherwise the path is the text after the leading '/' up to
// the first '?', not decoded, and the query holds the arguments after it, values percent-decoded with
// '+' read as a blank; a repeated key keeps its last value. An argument without '=' or with an empty
// name empties the whole query.
bool SplitRequestUri(const std::string& uri, std::string& path, QueryMap& query);
