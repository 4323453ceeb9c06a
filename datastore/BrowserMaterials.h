#pragma once

// Materials without a resource window of their own (videos, audio, archives, text) open in the
// program's browser: the cached file when it is there and plausible, else the file on the server; a
// video through a player page written beside its cached file.

#include "datastore/CourseResInfo.h"

#include <string>

// The addresses below go to the browser's command line and into the player page's script, and their
// text comes from the service: every ASCII character that an address may not hold (blanks, quotes,
// '<', '>', '\', controls...) is percent-encoded, so none of them can end the quoted argument or the
// script's string.

// The "file:///" address of a cached file: BuildFileUrl's (which escapes '%', '&', '+', '#' and '?'),
// with what an address may not hold percent-encoded too.
std::wstring BuildCachedFileUrl(const std::wstring& path);

// The service's address of a file with what an address may not hold percent-encoded. The address's own
// syntax ('/', '?', '#'...) and an existing escape ("%" and two hex digits) stay: the service may send an
// address already encoded, and encoding it again would name another file. A '%' without two hex digits
// is encoded.
std::wstring EscapeServerAddress(const std::wstring& address);

// The address the browser is to open for the material: the cached file's address (BuildCachedFileUrl)
// when the file checks usable, else server path + save path + save name (EscapeServerAddress). For a video it is the player
// page instead, the cache path + ".html", written to play that address. False, and `url` empty, when the
// material is not stored or its page cannot be written.
bool MakeBrowserMaterialUrl(const CourseResInfo& res, std::wstring& url);
