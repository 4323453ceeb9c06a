#pragma once

// Materials without a resource window of their own (videos, audio, archives, text) open in the
// program's browser: the cached file when it is there and plausible, else the file on the server; a
// video through a player page written beside its cached file.

#include "datastore/CourseResInfo.h"

#include <string>

// The "file:///" address of a cached file: '\' turned into '/', and the blank, '%', '#' and '?', which
// would change what the browser reads as the path, percent-encoded. Other characters stay as they are.
std::wstring BuildCachedFileUrl(const std::wstring& path);

// The address the browser is to open for the material: the cached file's address (BuildCachedFileUrl)
// when the file checks usable, else server path + save path + save name. For a video it is the player
// page instead, the cache path + ".html", written to play that address. False, and `url` empty, when the
// material is not stored or its page cannot be written.
bool MakeBrowserMaterialUrl(const CourseResInfo& res, std::wstring& url);
