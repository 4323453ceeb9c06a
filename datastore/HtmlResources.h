#pragma once

// The HTML templates carried as resources of the program (type RT_HTML), and the writing of the pages
// made from them.

#include <windows.h>

#include <string>

constexpr int kVideoPageTemplateId = 180;
constexpr int kGroupResultTemplateId = 201;
constexpr int kExercisePageTemplateId = 203;

// Loads and locks a resource of the program's module; its bytes, with their count in `size`. Null (size
// 0) for a null handle or a resource that cannot be loaded. The bytes live as long as the module.
const char* LoadHtmlResource(HRSRC resource, DWORD& size);

// The bytes of the RT_HTML resource `id` of the program's module; false when it is missing.
bool LoadHtmlTemplate(int id, std::string& bytes);

// Writes a page (binary, replacing any older file); false when the file cannot be written whole.
bool WritePageFile(const std::wstring& path, const std::string& bytes);

// Writes a player page for the video from template 180, with "|videopath|" replaced by `videoPath` and
// "|videotype|" by the type's letters and digits (".mp4" gives "mp4"). The path stands in a script
// string: quotes, '\', '<', '>', controls and the line separators are written as escapes, so the text
// can neither end the string nor the script element.
bool WriteVideoPage(const std::wstring& videoPath, const std::wstring& videoType, const std::wstring& outputPath);
