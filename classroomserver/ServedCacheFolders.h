#pragma once

// The cache folders whose files the program hands to phones by address, and so the only folders the
// classroom server's "file" route may read from.

#include <string>
#include <vector>

// One served folder as path components below the data root; "*" stands for any single component (an
// id). The files below such a folder, at any depth, are served.
using CacheFolderPattern = std::vector<std::wstring>;

// Materials ("SC\<id>"), exercise images ("XT\<id>\images"), students' answer pictures
// ("<uid>\Student\<class>\<student>\...") and the projection picture cache ("<uid>\PicCache").
std::vector<CacheFolderPattern> ServedCacheFolders();
