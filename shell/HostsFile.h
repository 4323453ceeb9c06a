#pragma once

// The deployment's lines in the system's hosts file (the "-addhost" and "-removehost" switches). A line
// belongs to the deployment when it mentions one of its host names anywhere, a comment included.

#include <string>
#include <vector>

// The Windows folder followed by "\System32\drivers\etc\hosts", as an ANSI path; empty when the
// Windows folder cannot be found.
std::string GetHostsFilePath();

// The file's lines that mention none of the deployment's host names, in file order, each whole however
// long it is. The text after the last line break counts as a line (an empty one when the file ends with
// a line break). False when the file cannot be read.
bool ReadHostsFiltered(const std::string& path, std::vector<std::string>& lines);

// Writes the lines separated by line breaks (none after the last) into a file beside `path`, then swaps
// it in; the file is never left half-written. False, with the file as it was, when that fails.
bool WriteHostsFile(const std::string& path, const std::vector<std::string>& lines);

// The other lines followed by one line per deployment host ("address host"); adding twice leaves one set.
bool AddHostEntries();
// The other lines only.
bool RemoveHostEntries();
